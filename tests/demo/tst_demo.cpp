// The demo installation: its catalogue offers something in every list, a re-run replaces it
// whole, and its song files carry the two versions where the catalogue says they are.

#include "demo_catalogue.h"
#include "demo_plan.h"
#include "encoder_queue.h"
#include "installation.h"
#include "letter_pages.h"
#include "song_video.h"

#include "catalogue/database.h"
#include "catalogue/startup.h"
#include "room/phone/phone_settings.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using catalogue::Database;

namespace {

// Collects the first column of every row as 64-bit integers. Duplicates collapse and order is
// lost; a value that is not a number goes in as 0.
QSet<qint64> column(Database &db, const QString &sql)
{
    QSet<qint64> values;
    for (const auto &row : db.query(sql))
        values.insert(row.value(0).toLongLong());
    return values;
}

// Root-mean-square of one audio stream's two sides and of their difference, decoded by ffmpeg.
struct Levels {
    // All zero by default, which is also what a failed decode returns, so the loudness checks then
    // fail.
    double left = 0, right = 0, difference = 0;
};

// ffmpeg writes the chosen audio stream as two-channel raw 32-bit floats, little-endian and
// interleaved left then right. The stream index counts audio streams only, from 0.
Levels levelsOf(const QString &file, int stream)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-i", file, "-map",
                                            QStringLiteral("0:a:%1").arg(stream), "-ac", "2", "-f", "f32le", "-"});
    // A decode that runs past 60 s or exits with an error gives all-zero levels.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    const auto *samples = reinterpret_cast<const float *>(bytes.constData());
    // Each frame holds two 4-byte samples. For example, 96000 bytes give 12000 frames, and a
    // trailing partial frame is dropped.
    const qsizetype frames = bytes.size() / 8;
    Levels levels;
    for (qsizetype i = 0; i < frames; ++i) {
        const double l = samples[2 * i], r = samples[2 * i + 1];
        levels.left += l * l;
        levels.right += r * r;
        levels.difference += (l - r) * (l - r);
    }
    // Guards against dividing by zero when nothing was decoded. The sums then stay 0.
    if (frames > 0) {
        levels.left = std::sqrt(levels.left / frames);
        levels.right = std::sqrt(levels.right / frames);
        levels.difference = std::sqrt(levels.difference / frames);
    }
    return levels;
}

// Prints one line per stream with the codec, width, height and channel count as bare values
// separated by '|'. Fields with no value stay empty, and simplified() joins the lines with single
// spaces.
QString probe(const QString &file)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name,width,height,channels",
                                              "-of", "compact=p=0:nk=1", file});
    // Waits at most 60 s and returns whatever output came, possibly none.
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).simplified();
}

} // namespace

class DemoTest : public QObject {
    Q_OBJECT

private slots:
    // Writes the full demo plan and checks it. There must be every language from 1 to 6, every
    // song type from 0 to 5, each visible singer kind from 1 to 3, and every title length from 1
    // to 10 characters.
    void catalogueOffersEveryList()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("ktv.db");
        demo::writeCatalogue(demo::fullPlan(), file);
        auto db = Database::open(file);

        QVERIFY(db->scalar("select count(*) from song").toInt() >= 120);
        QCOMPARE(column(*db, "select distinct s_language from song"), (QSet<qint64>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(column(*db, "select distinct s_type from song"), (QSet<qint64>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(column(*db, "select distinct sg_kind from singer where sg_hide = 0"), (QSet<qint64>{1, 2, 3}));
        QCOMPARE(column(*db, "select distinct length(s_name) from song"),
                 (QSet<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QVERIFY(db->scalar("select count(*) from singer").toInt() >= 24);
        // Both file kinds must be common: more than 50 songs each end in .dat and in .vob.
        QCOMPARE(db->scalar("select count(*) from song where s_songfile like '%.dat'").toInt() > 50, true);
        QCOMPARE(db->scalar("select count(*) from song where s_songfile like '%.vob'").toInt() > 50, true);

        // Duets: exactly the love-duet category, each naming two singers that exist.
        const QSet<qint64> singerIds = column(*db, "select sg_id from singer");
        // A duet names two ids with a comma and no spaces, such as "12,34". Anything else counts
        // as one singer id.
        const QRegularExpression pair(QStringLiteral("^(\\d+),(\\d+)$"));
        for (const auto &song : db->query("select s_type, s_singer from song")) {
            const auto match = pair.match(song.text("s_singer"));
            QCOMPARE(match.hasMatch(), song.integer("s_type") == 1);
            const QStringList ids = match.hasMatch() ? QStringList{match.captured(1), match.captured(2)}
                                                     : QStringList{song.text("s_singer")};
            for (const QString &id : ids)
                QVERIFY2(singerIds.contains(id.toLongLong()), qPrintable(song.text("s_singer")));
        }

        // Keys: a Chinese title's key has one initial per character; an English one is lower case.
        for (const auto &song : db->query("select s_name, s_name_short, s_language from song")) {
            const QString key = song.text("s_name_short");
            QVERIFY2(!key.isEmpty() && !key.contains(' '), qPrintable(song.text("s_name")));
            // Language 4 keys are only checked for case. Any other title needs one key letter per
            // title character, so a four-character title has a four-letter key.
            if (song.integer("s_language") == 4)
                QCOMPARE(key, key.toLower());
            else
                QCOMPARE(key.size(), song.text("s_name").size());
            // Every key must start with an ASCII letter, as pressed on a letter page.
            QVERIFY2(key.at(0).isLetter() && key.at(0).unicode() < 128, qPrintable(key));
        }
        QCOMPARE(db->scalar("select count(*) from singer where sg_name_short = ''").toInt(), 0);

        // Hidden singers sing nothing; every offered singer can be picked and finds songs.
        for (const auto &singer : db->query("select sg_id, sg_hide from singer")) {
            const QString id = singer.text("sg_id");
            // The three patterns find the id sung alone, as a duet's first, or as a duet's second.
            // Id 1 matches "1,5" and "5,1" but not "12,5" or "5,21".
            const int songs = db->scalar("select count(*) from song where s_singer = ? or s_singer like ? or s_singer like ?",
                                         {id, id + ",%", "%," + id})
                                  .toInt();
            QCOMPARE(songs > 0, singer.integer("sg_hide") == 0);
        }
        // Most played means something: a clear top, a long tail, few ties among the top 24.
        QVERIFY(db->scalar("select max(s_hit) from song").toInt() > 100);
        QVERIFY(db->scalar("select count(*) from song where s_hit = 0").toInt() > 10);
        QVERIFY(db->scalar("select count(distinct s_hit) from (select s_hit from song order by s_hit desc limit 24)").toInt() > 16);
    }

    // The first run's catalogue is emptied of songs and given a vod row. Only a rebuild from
    // scratch gives back exactly the plan's song count and an empty vod table.
    void rerunReplacesLeftoversWhole()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("ktv.db");
        demo::writeCatalogue(demo::fullPlan(), file);
        {
            auto db = Database::open(file);
            db->execute("delete from song");
            db->execute("insert into vod (v_song) values (1)");
        }
        // What an interrupted run and a crashed program leave behind.
        for (const QString &junk : {file + ".building", file + "-wal", file + "-journal"}) {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database");
        }
        demo::writeCatalogue(demo::fullPlan(), file);
        auto db = Database::open(file);
        QCOMPARE(db->scalar("select count(*) from song").toInt(), int(demo::fullPlan().songs.size()));
        QCOMPARE(db->scalar("select count(*) from vod").toInt(), 0);
        QVERIFY(!QFile::exists(file + ".building"));
        QVERIFY(!QFile::exists(file + "-journal"));
    }

    void songFileCarriesBothVersions_data()
    {
        QTest::addColumn<int>("songIndex");
        QTest::addColumn<QString>("streams");
        const demo::DemoPlan plan = demo::fullPlan();
        // One of each kind and each way round of the vocal.
        auto first = [&](demo::MediaKind media, int vocal) {
            for (std::size_t i = 0; i < plan.songs.size(); ++i) {
                if (plan.songs[i].media == media && plan.songs[i].sing_channel == vocal)
                    return int(i);
            }
            return -1;
        };
        // A VideoCD file carries one 352x288 video stream and one stereo mp2 stream whose two
        // sides hold the two versions. A DVD file carries a 720x576 video stream and two stereo
        // mp2 streams.
        QTest::newRow("videocd, vocal left") << first(demo::MediaKind::VideoCd, 0) << "mpeg1video|352|288 mp2|2";
        QTest::newRow("videocd, vocal right") << first(demo::MediaKind::VideoCd, 1) << "mpeg1video|352|288 mp2|2";
        QTest::newRow("dvd, vocal first") << first(demo::MediaKind::Dvd, 0) << "mpeg2video|720|576 mp2|2 mp2|2";
        QTest::newRow("dvd, vocal second") << first(demo::MediaKind::Dvd, 1) << "mpeg2video|720|576 mp2|2 mp2|2";
    }

    void songFileCarriesBothVersions()
    {
        QFETCH(int, songIndex);
        QFETCH(QString, streams);
        QVERIFY(songIndex >= 0);
        const demo::DemoPlan plan = demo::fullPlan();
        const demo::DemoSong &song = plan.songs[std::size_t(songIndex)];
        QTemporaryDir data, work;
        demo::VideoOptions options;
        // Three seconds of video keep the encode short.
        options.seconds = 3;
        const QString singers = demo::singerLine(plan, song);
        // Songs are numbered from 1, so index 0 is song 1.
        const demo::EncodeJob job = demo::describeSong(song, songIndex + 1, singers, QDir(data.path()),
                                                       QDir(work.path()), options);
        // The input callback writes this song's inputs before its encode starts, and the finish
        // callback does nothing.
        const demo::EncodeResult result = demo::runEncodes(
            {job}, 1, QStringLiteral("ffmpeg"),
            [&](std::size_t) { demo::writeSongInputs(song, songIndex + 1, singers, QDir(work.path()), options); },
            [](const demo::EncodeJob &, bool) {});
        QVERIFY2(result.failures.isEmpty(), qPrintable(result.failures.join('\n')));
        // No partial output may remain beside the finished file.
        QVERIFY(!QFile::exists(job.partial));
        QVERIFY(QDir(work.path()).entryList(QDir::Files).isEmpty()); // inputs cleaned up

        // The DVD navigation stream is dropped, and empty fields are folded away. For example,
        // "mp2|||2" becomes "mp2|2", and "mpeg1video|352|288|" loses its trailing pipe, leaving
        // only the values the rows expect.
        QString probed = probe(job.output).remove(QStringLiteral("dvd_nav_packet")).simplified();
        probed.replace(QRegularExpression(QStringLiteral("\\|\\|+")), QStringLiteral("|"));
        probed.replace(QRegularExpression(QStringLiteral("(^|\\s)\\|")), QStringLiteral("\\1"));
        probed.replace(QRegularExpression(QStringLiteral("\\|(\\s|$)")), QStringLiteral("\\1"));
        QCOMPARE(probed.simplified(), streams);

        // The vocal version is the band plus a lead voice: louder, and clearly not the same.
        double vocal = 0, music = 0;
        // A VideoCD keeps both versions in one stream, one per side, so the sides must differ by
        // at least 30% of the accompaniment's level. On a DVD each version is its own stream, and
        // the channels pick the stream indexes.
        if (song.media == demo::MediaKind::VideoCd) {
            const Levels sides = levelsOf(job.output, 0);
            vocal = song.sing_channel == 0 ? sides.left : sides.right;
            music = song.music_channel == 0 ? sides.left : sides.right;
            QVERIFY(sides.difference > 0.3 * music); // the sides are two different mixes
        } else {
            vocal = levelsOf(job.output, song.sing_channel).left;
            music = levelsOf(job.output, song.music_channel).left;
        }
        QVERIFY2(music > 0.01, "the accompaniment is silent");
        // The vocal version must be over 15% louder in RMS. For example, an accompaniment of 0.1
        // needs a vocal above 0.115.
        QVERIFY2(vocal > 1.15 * music, qPrintable(QStringLiteral("vocal %1, accompaniment %2").arg(vocal).arg(music)));
    }

    // Nine keys to a page split the 26 letters 9, 9 and 8. Page 3 ends at Z on key 8, and key 9 is
    // left empty.
    void letterPagesShowTheirKeys_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("letter");
        QTest::newRow("page 1 first") << 1 << 1 << "A";
        QTest::newRow("page 1 last") << 1 << 9 << "I";
        QTest::newRow("page 2 first") << 2 << 1 << "J";
        QTest::newRow("page 2 last") << 2 << 9 << "R";
        QTest::newRow("page 3 first") << 3 << 1 << "S";
        QTest::newRow("page 3 key 8") << 3 << 8 << "Z";
        QTest::newRow("page 3 key 9 empty") << 3 << 9 << "";
    }

    void letterPagesShowTheirKeys()
    {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(QString, letter);
        QCOMPARE(demo::letterOnKey(page, key), letter);
        for (auto search : {demo::LetterSearch::Song, demo::LetterSearch::Singer}) {
            const QImage image = demo::renderLetterPage(search, page);
            // The point (636, 112) is the middle of the 249 x 65 box at (512, 80): 512 + 124 and
            // 80 + 32. A gray level above 180 means light.
            QCOMPARE(image.size(), QSize(800, 600));
            // The entered letters are drawn blue at (512, 80, 249 x 65): the page is light there.
            QVERIFY(qGray(image.pixel(636, 112)) > 180);
        }
    }

    // A '|' in the folder could not be written to setup.ini, where it separates fields. The build
    // must return 1, say so naming setup.ini, and create nothing.
    void folderThatSetupCannotCarryIsRefused()
    {
        QTemporaryDir dir;
        demo::InstallOptions options;
        options.folder = dir.filePath("a|b");
        QString said;
        // Both streams write into one string, so the check finds the message whichever stream
        // carried it.
        QTextStream out(&said), errors(&said);
        QCOMPARE(demo::buildInstallation(options, out, errors), 1);
        QVERIFY2(said.contains("setup.ini"), qPrintable(said));
        QVERIFY(!QFile::exists(options.folder));
    }

    void installationOpensAsTheRoomOpensIt()
    {
        QTemporaryDir dir;
        demo::writeSettingsFile(dir.path());
        demo::writeCatalogue(demo::fullPlan(), QDir(dir.path()).filePath("ktv.db"));
        // Opened with three fields required, just as a room opens an installation. The demo
        // settings give the data folder inside the installation, channel mode "0" and no shutdown
        // word.
        const catalogue::Installation installation = catalogue::openInstallation(dir.path(), 3);
        QCOMPARE(installation.settings.data_folder, QDir(dir.path()).filePath("data"));
        QCOMPARE(installation.settings.channel_mode, QStringLiteral("0"));
        QCOMPARE(installation.settings.shutdown_word, QString());
        QVERIFY(installation.db->scalar("select count(*) from song").toInt() >= 120);
    }

    void demoServesThePhonePage()
    {
        QTemporaryDir dir;
        demo::writeHouseFile(dir.path());
        // The demo's house file must turn the phone page on, served on port 8080.
        const phone::PhoneSettings settings = phone::readPhoneSettings(QDir(dir.path()).filePath(phone::kHouseFile));
        QVERIFY(settings.enabled());
        QCOMPARE(settings.port, quint16(8080));
    }
};

// Creates a GUI application object, where the startup test's main used a GUI-less one.
QTEST_MAIN(DemoTest)
#include "tst_demo.moc"
