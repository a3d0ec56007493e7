// bench_soak [SONGS] [FIXTURE_DIR]: the room plays SONGS (default 1,000) short songs back to back
// through its queue, ordered with the keys as it goes, and its memory, open files and threads
// are sampled every 50 songs.
// The room is put together as the songbooth program does it (its window, screens, engine and
// an installation folder on disk with setup.ini and ktv.db), offscreen with the sound decoded
// and discarded; message boxes are counted instead of shown. The songs are the 2 s songs of the
// test media (tools/make-fixtures; FIXTURE_DIR or $SONGBOOTH_FIXTURES). A key on the song list
// orders a song whenever fewer than two wait, and every tenth order the guest looks at the
// queue screen and comes back, so screens are made and dropped all along.
// Memory is read at every song start and reported as the largest value of each 50 songs: the
// RSS at one moment depends on which kind of song is playing (a 720 x 576 picture needs bigger
// buffers than a 352 x 288 one), the largest over 50 songs of all kinds does not.
// At the end: RSS growth from song 100 to the last, the range of open files and threads, and
// whether every ordered song started (the songs' play counts, the started queue rows and the
// songs counted here agree).

#include "room/play_screen.h"
#include "room/power_off.h"
#include "room/room.h"
#include "room/room_window.h"

#include "catalogue/startup.h"
#include "playback/engine.h"
#include "ui/fonts.h"
#include "ui/notifier.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSampleEvery = 50;
constexpr int kBaselineSong = 100;
constexpr int kWaiting = 2;          // songs kept waiting in the queue
constexpr int kStuckMs = 60000;      // no song started for this long: the room is stuck
const char *const kSongFiles[] = {"short.dat", "short.vob", "short_cdxa.dat"};

struct Sample {
    int songs = 0;
    double minutes = 0;
    double rssMb = 0;     // now
    double peakRssMb = 0; // the largest at a song start since the last sample
    int fds = 0;
    int threads = 0;
    int messages = 0;
};

// VmRSS (MB) and Threads from /proc/self/status.
void readStatus(Sample *sample) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmRSS:")
            sample->rssMb = parts[1].toDouble() / 1024.0;
        else if (parts[0] == "Threads:")
            sample->threads = parts[1].toInt();
    }
    sample->fds = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// An installation folder like a room's: setup.ini, ktv.db and a data folder of short songs.
bool writeInstallation(const QString &folder, const QDir &media) {
    const QString data = QDir(folder).filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    for (const char *name : kSongFiles) {
        if (!QFile::exists(media.filePath(QLatin1String(name))))
            return false;
        QFile::link(media.filePath(QLatin1String(name)), QDir(data).filePath(QLatin1String(name)));
    }
    QFile setup(QDir(folder).filePath(QStringLiteral("setup.ini")));
    if (!setup.open(QIODevice::WriteOnly))
        return false;
    setup.write((data + QStringLiteral("|0|\n")).toUtf8());
    setup.close();
    catalogue::createCatalogue(QDir(folder).filePath(QStringLiteral("ktv.db")));
    auto db = catalogue::Database::open(QDir(folder).filePath(QStringLiteral("ktv.db")));
    for (int i = 0; i < 12; ++i)
        db->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_language, s_type, "
                                  "s_sing_channel, s_music_channel, s_songfile) values(?, ?, '1', 1, 0, 0, 1, ?)"),
                   {QStringLiteral("短歌%1").arg(i), QStringLiteral("dg"), QLatin1String(kSongFiles[i % 3])});
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SONGBOOTH_AUDIO"))
        qputenv("SONGBOOTH_AUDIO", "null");
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    const int songs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    const QDir media(QDir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : qEnvironmentVariable("SONGBOOTH_FIXTURES"))
                         .absolutePath());
    QTemporaryDir folder;
    if (!writeInstallation(folder.path(), media)) {
        std::fprintf(stderr, "bench_soak: the short songs of the test media are not in %s\n",
                     qPrintable(media.path()));
        return 1;
    }
    catalogue::Installation inst = catalogue::openInstallation(folder.path(), 3);

    playback::Engine engine(playback::EngineOptions::fromEnvironment());
    room::RoomWindow window;
    ui::RecordingNotifier notifier;
    room::RecordingPowerOff powerOff;
    room::Room room(window.canvas(), *inst.db, engine, notifier, powerOff, inst.settings);
    room.state().working_folder = folder.path();
    window.show();
    room.start();

    auto press = [&window](Qt::Key key) {
        if (QWidget *target = window.focusWidget())
            QTest::keyClick(target, key);
    };
    // Back to the list of the most played songs from wherever the guest is.
    auto toSongList = [&] {
        for (int tries = 0; tries < 6; ++tries) {
            const QString at = window.focusWidget() ? window.focusWidget()->objectName() : QString();
            if (at == QLatin1String("f_song_list"))
                return true;
            press(at == QLatin1String("f_welcome") ? Qt::Key_Return : at == QLatin1String("f_main") ? Qt::Key_6 : Qt::Key_0);
        }
        return false;
    };

    int started = 0, ordered = 0;
    QObject::connect(&engine, &playback::Engine::rendered, &app, [&] { ++started; });
    std::vector<Sample> samples;
    QElapsedTimer clock, sinceStart;
    clock.start();
    sinceStart.start();
    int lastStarted = 0;
    bool stuck = false;
    double peak = 0;

    QTimer guest;
    guest.setInterval(100);
    QObject::connect(&guest, &QTimer::timeout, &app, [&] {
        if (started != lastStarted) {
            lastStarted = started;
            sinceStart.restart();
            Sample sample;
            sample.songs = started;
            sample.minutes = clock.elapsed() / 60000.0;
            sample.messages = int(notifier.messages.size());
            readStatus(&sample);
            peak = std::max(peak, sample.rssMb);
            if (started % kSampleEvery == 0 || started == songs) {
                sample.peakRssMb = std::exchange(peak, 0.0);
                samples.push_back(sample);
                std::fprintf(stderr, "%5d songs %6.1f min  RSS %7.1f MB (largest %7.1f)  fds %3d  threads %3d\n",
                             sample.songs, sample.minutes, sample.rssMb, sample.peakRssMb, sample.fds, sample.threads);
            }
        }
        if (started >= songs) {
            app.quit();
            return;
        }
        if (sinceStart.elapsed() > kStuckMs) {
            stuck = true;
            app.quit();
            return;
        }
        const qint64 waiting = inst.db->scalar(QStringLiteral("select count(*) from vod where v_iscompleted = 0")).toLongLong();
        if (waiting >= kWaiting || ordered >= songs)
            return;
        if (ordered % 10 == 9) { // a look at the queue and back
            press(Qt::Key_F4);
            press(Qt::Key_0);
        }
        if (!toSongList())
            return;
        press(Qt::Key(Qt::Key_1 + ordered % 8));
        ++ordered;
    });
    guest.start();
    app.exec();
    guest.stop();

    const qint64 hits = inst.db->scalar(QStringLiteral("select sum(s_hit) from song")).toLongLong();
    const qint64 startedRows = inst.db->scalar(QStringLiteral("select count(*) from vod where v_iscompleted = 1")).toLongLong();
    const qint64 rows = inst.db->scalar(QStringLiteral("select count(*) from vod")).toLongLong();

    std::printf("%6s %8s %8s %13s %5s %8s %9s\n", "songs", "minutes", "RSS MB", "largest RSS MB", "fds", "threads",
                "messages");
    for (const Sample &s : samples)
        std::printf("%6d %8.1f %8.1f %13.1f %5d %8d %9d\n", s.songs, s.minutes, s.rssMb, s.peakRssMb, s.fds, s.threads,
                    s.messages);

    const auto baseline = std::find_if(samples.begin(), samples.end(), [](const Sample &s) { return s.songs >= kBaselineSong; });
    std::printf("\n");
    if (baseline != samples.end() && baseline != samples.end() - 1) {
        const Sample &last = samples.back();
        int fdMin = 1 << 30, fdMax = 0, thMin = 1 << 30, thMax = 0;
        for (auto it = baseline; it != samples.end(); ++it) {
            fdMin = std::min(fdMin, it->fds), fdMax = std::max(fdMax, it->fds);
            thMin = std::min(thMin, it->threads), thMax = std::max(thMax, it->threads);
        }
        const double growth = (last.peakRssMb - baseline->peakRssMb) / baseline->peakRssMb * 100.0;
        std::printf("largest RSS of the 50 songs up to song %d -> up to song %d: %.1f -> %.1f MB, growth %.2f %% "
                    "(goal < 5 %%)\n",
                    baseline->songs, last.songs, baseline->peakRssMb, last.peakRssMb, growth);
        std::printf("open files %d..%d, threads %d..%d from song %d on (goal: flat)\n", fdMin, fdMax, thMin, thMax,
                    baseline->songs);
    }
    std::printf("songs ordered %d, started %d; queue rows started %lld of %lld; play counts %lld; messages %d%s\n",
                ordered, started, startedRows, rows, hits, int(notifier.messages.size()),
                stuck ? "; STUCK: no song started for 60 s" : "");
    const bool agree = !stuck && started == songs && startedRows == songs && hits == songs && rows == songs;
    std::printf("every song started, counts agree: %s\n", agree ? "yes" : "NO");
    return agree ? 0 : 1;
}
