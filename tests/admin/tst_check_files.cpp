// The check of the song files on real media: every kind of broken file reported with its
// problem and nothing else, a probe that hangs or crashes costing only its file, the
// command's report and exit code, and the window's list, Cancel and way to the song.
#include "admin_fixture.h"
#include "slow_share.h"

#include "admin/check_window.h"
#include "admin/commands.h"
#include "admin/singer_form.h"
#include "admin/song_form.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>

#include <map>
#include <memory>

#include <sys/stat.h>

namespace {

// Fixtures are a few seconds long: the too-short rule is checked against 4.5 s.
constexpr double kMinimumSeconds = 4.5;

// The time limit is generous: these tests check what is reported, not how fast; the hang
// test sets its own.
admin::SongFileCheck::Options checkOptions(const QString &helper, int timeLimitMs = 10000, int helpers = 2) {
    admin::SongFileCheck::Options options;
    options.probe.program = helper;
    options.probe.arguments = {QStringLiteral("--probe-files")};
    options.probe.time_limit_ms = timeLimitMs;
    options.probe.helpers = helpers;
    options.rules.minimum_seconds = kMinimumSeconds;
    return options;
}

// Runs a check to its end; the problems by song id.
std::map<qint64, QList<admin::SongFileProblem>> runCheck(admin::SongFileCheck &check) {
    // The spy is made before start() so a finished signal sent during start() itself is still
    // caught; the isEmpty test then skips waiting for a signal that has already come.
    QSignalSpy finished(&check, &admin::SongFileCheck::finished);
    check.start();
    // On timeout only a warning is given and the problems found so far are still grouped, so the
    // calling test fails on its own comparisons rather than here.
    if (finished.isEmpty() && !finished.wait(120000))
        qWarning("the check did not finish");
    // std::map keys by song id, and each song's list keeps the order in which check.problems()
    // reported them.
    std::map<qint64, QList<admin::SongFileProblem>> bySong;
    for (const admin::SongFileProblem &p : check.problems())
        bySong[p.song_id].append(p);
    return bySong;
}

// Turns each problem into its key through admin::problemKey, e.g. the "missing" or "too-short"
// strings that the data rows compare against.
QStringList keysOf(const QList<admin::SongFileProblem> &problems) {
    QStringList keys;
    for (const auto &p : problems)
        keys << admin::problemKey(p.problem);
    return keys;
}

// Inserts a song with singer '1', language 1, type 0 and volume 100, and returns the new id from
// the insert. sing and music fill s_sing_channel and s_music_channel; an empty QVariant stores
// NULL, which the "no channel" case uses.
qint64 addSong(AdminFixture &fx, const QString &title, const QString &file, const QVariant &sing = 0,
               const QVariant &music = 1) {
    return fx.db().insert(QStringLiteral("insert into song(s_singer, s_name, s_name_short, s_language, s_type, "
                                         "s_sing_channel, s_music_channel, s_volume, s_songfile) "
                                         "values('1', ?, '', 1, 0, ?, ?, 100, ?)"),
                          {title, sing, music, file});
}

} // namespace

// Runs one check over a catalogue holding every kind of file in initTestCase and compares each
// song's result in a data-driven test; the other tests build their own fixtures.
class CheckFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AdminFixture> house_;
    // Lets data rows name songs by title; it is filled for every song added in initTestCase, so
    // its size is also the number of songs the check must count.
    std::map<QString, qint64> songOf_; // title -> id
    // Filled once by the shared check; songs without problems have no entry.
    std::map<qint64, QList<admin::SongFileProblem>> found_;
    int checked_ = 0;

private slots:
    // The whole catalogue is built and checked once here, so every row of the data test reads the
    // same run's results instead of starting its own check.
    void initTestCase() {
        house_ = std::make_unique<AdminFixture>();
        AdminFixture &fx = *house_;
        // Copies a fixture to a name under the data folder and adds a song for it; the stored name
        // may differ from the fixture, so content and extension can disagree, as with text or a
        // .mkv saved as .vob.
        const auto media = [&](const QString &title, const QString &fixture, const QString &file) {
            fx.copyMedia(fixture, file);
            songOf_[title] = addSong(fx, title, file);
        };
        media(QStringLiteral("good dvd"), QStringLiteral("dvd.vob"), QStringLiteral("songs/dvd.vob"));
        media(QStringLiteral("good vcd"), QStringLiteral("vcd.dat"), QStringLiteral("songs/vcd.dat"));
        media(QStringLiteral("good vcd in sectors"), QStringLiteral("vcd_cdxa.dat"), QStringLiteral("songs/cdxa.dat"));
        media(QStringLiteral("empty"), QStringLiteral("empty.dat"), QStringLiteral("songs/empty.dat"));
        media(QStringLiteral("random bytes"), QStringLiteral("random.dat"), QStringLiteral("songs/random.dat"));
        media(QStringLiteral("text named .vob"), QStringLiteral("text.dat"), QStringLiteral("songs/text.vob"));
        media(QStringLiteral("truncated"), QStringLiteral("truncated.vob"), QStringLiteral("songs/truncated.vob"));
        media(QStringLiteral("no audio"), QStringLiteral("no_audio.vob"), QStringLiteral("songs/no_audio.vob"));
        media(QStringLiteral("no video"), QStringLiteral("no_video.mpg"), QStringLiteral("songs/no_video.mpg"));
        media(QStringLiteral("one audio stream"), QStringLiteral("one_audio.vob"), QStringLiteral("songs/one_audio.vob"));
        media(QStringLiteral("mono VideoCD"), QStringLiteral("mono.dat"), QStringLiteral("songs/mono.dat"));
        media(QStringLiteral("another format"), QStringLiteral("other_format.mkv"), QStringLiteral("songs/other.vob"));
        media(QStringLiteral("no readable stream"), QStringLiteral("no_streams.vob"), QStringLiteral("songs/no_streams.vob"));
        // Three songs with no usable file on disk: a name that does not exist, an empty name, and
        // a backslash name that leads out of the data folder. All three are expected to be
        // reported missing.
        songOf_[QStringLiteral("missing")] = addSong(fx, QStringLiteral("missing"), QStringLiteral("songs/gone.vob"));
        songOf_[QStringLiteral("no file name")] = addSong(fx, QStringLiteral("no file name"), QString());
        songOf_[QStringLiteral("name leading out")] = addSong(fx, QStringLiteral("name leading out"), QStringLiteral("..\\dvd.vob"));
        // A good file is placed outside the data folder and linked from inside it, so the link's
        // target is valid media but lies outside; the data row expects it reported missing.
        QVERIFY(QFile::copy(fixtureMedia(QStringLiteral("dvd.vob")), fx.folder() + QStringLiteral("/dvd.vob")));
        QVERIFY(QFile::link(fx.folder() + QStringLiteral("/dvd.vob"), fx.dataFolder() + QStringLiteral("/songs/link.vob")));
        songOf_[QStringLiteral("link leading out")] = addSong(fx, QStringLiteral("link leading out"), QStringLiteral("songs/link.vob"));
        // A directory with a song file's name: expected unreadable, not missing.
        QVERIFY(QDir(fx.dataFolder()).mkpath(QStringLiteral("songs/folder.vob")));
        songOf_[QStringLiteral("a folder")] = addSong(fx, QStringLiteral("a folder"), QStringLiteral("songs/folder.vob"));
        // A FIFO with no writer, expected to be reported unreadable; mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(fx.dataFolder() + QStringLiteral("/songs/pipe.vob")).constData(), 0600), 0);
        songOf_[QStringLiteral("a pipe")] = addSong(fx, QStringLiteral("a pipe"), QStringLiteral("songs/pipe.vob"));
        // Good files with bad channel values: sing channel 2 on the two-stream DVD, and a NULL
        // music channel on the VideoCD; both are expected as channels-point-nowhere and nothing
        // else.
        songOf_[QStringLiteral("channel 2")] = addSong(fx, QStringLiteral("channel 2"), QStringLiteral("songs/dvd.vob"), 2, 1);
        songOf_[QStringLiteral("no channel")] =
            addSong(fx, QStringLiteral("no channel"), QStringLiteral("songs/vcd.dat"), 0, QVariant());

        // The real program runs as the probe helper with the 4.5 s rule and two helpers.
        admin::SongFileCheck check(fx.db(), fx.dataFolder(), checkOptions(QStringLiteral(SONGADMIN_PROGRAM)));
        // The last progress signal's first argument must equal done(), so progress reaches the
        // full count.
        QSignalSpy progress(&check, &admin::SongFileCheck::progress);
        found_ = runCheck(check);
        checked_ = check.done();
        // Every song counts as checked, including those with no file to probe.
        QCOMPARE(checked_, int(songOf_.size()));
        QCOMPARE(progress.last().at(0).toInt(), checked_);
    }
    void cleanupTestCase() { house_.reset(); }

    // Each row names a song by title and lists the keys expected for it in order; an empty list
    // means the song must not appear in the report at all.
    void eachSongIsReportedWithItsProblemsAndNothingElse_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("problems");
        const QStringList none;
        QTest::newRow("MPEG-2 with two streams") << "good dvd" << none;
        QTest::newRow("VideoCD") << "good vcd" << none;
        QTest::newRow("VideoCD in sectors") << "good vcd in sectors" << none;
        QTest::newRow("missing") << "missing" << QStringList{"missing"};
        QTest::newRow("no file name") << "no file name" << QStringList{"missing"};
        QTest::newRow("name leading out") << "name leading out" << QStringList{"missing"};
        QTest::newRow("link leading out") << "link leading out" << QStringList{"missing"};
        QTest::newRow("a folder") << "a folder" << QStringList{"unreadable"};
        QTest::newRow("a pipe") << "a pipe" << QStringList{"unreadable"};
        QTest::newRow("empty") << "empty" << QStringList{"not-a-song-file"};
        QTest::newRow("random bytes") << "random bytes" << QStringList{"not-a-song-file"};
        QTest::newRow("text named .vob") << "text named .vob" << QStringList{"not-a-song-file"};
        QTest::newRow("another format") << "another format" << QStringList{"not-a-song-file"};
        QTest::newRow("no readable stream") << "no readable stream" << QStringList{"not-a-song-file"};
        QTest::newRow("truncated") << "truncated" << QStringList{"too-short"};
        QTest::newRow("no audio") << "no audio" << QStringList{"no-sound"};
        QTest::newRow("no video") << "no video" << QStringList{"no-picture"};
        QTest::newRow("one audio stream") << "one audio stream" << QStringList{"one-version-only"};
        QTest::newRow("mono VideoCD") << "mono VideoCD" << QStringList{"one-version-only"};
        QTest::newRow("channel 2") << "channel 2" << QStringList{"channels-point-nowhere"};
        QTest::newRow("no channel") << "no channel" << QStringList{"channels-point-nowhere"};
    }
    // A song with no entry in found_ is compared as an empty list, so any unexpected problem, or a
    // missing expected one, fails the row.
    void eachSongIsReportedWithItsProblemsAndNothingElse() {
        QFETCH(QString, title);
        QFETCH(QStringList, problems);
        QVERIFY(songOf_.count(title));
        const qint64 id = songOf_.at(title);
        const auto found = found_.count(id) ? found_.at(id) : QList<admin::SongFileProblem>();
        QStringList details;
        for (const auto &p : found)
            details << p.detail;
        // On failure the message shows the keys found and each problem's detail text.
        QVERIFY2(keysOf(found) == problems, qPrintable(keysOf(found).join(',') + QStringLiteral(": ") + details.join(" | ")));
        // Each problem must carry the song's own title, not the file name.
        for (const auto &p : found)
            QCOMPARE(p.title, title);
    }

    // Five copies of a good VideoCD where the helper named by PROBE_STAND_IN is expected to hang
    // on hang.dat and crash on crash.dat; the other three must pass.
    void aHungOrCrashedProbeCostsOnlyItsFile() {
        AdminFixture fx;
        QStringList files{QStringLiteral("a.dat"), QStringLiteral("hang.dat"), QStringLiteral("b.dat"),
                          QStringLiteral("crash.dat"), QStringLiteral("c.dat")};
        for (const QString &file : files) {
            fx.copyMedia(QStringLiteral("vcd.dat"), file);
            addSong(fx, file, file);
        }
        // One helper: the files after the hang and the crash need the helper started again.
        admin::SongFileCheck check(fx.db(), fx.dataFolder(), checkOptions(QStringLiteral(PROBE_STAND_IN), 3000, 1));
        // With one helper and a 3000 ms limit every file is still checked, and only two songs are
        // reported.
        const auto found = runCheck(check);
        QCOMPARE(check.done(), 5);
        QCOMPARE(found.size(), size_t(2));
        // With one helper, problems come in file order: the hang before the crash.
        const auto hung = check.problems().at(0);
        QCOMPARE(hung.file, QStringLiteral("hang.dat"));
        QCOMPARE(hung.problem, admin::FileProblem::Unreadable);
        // The detail gives the limit in whole seconds: 3000 ms appears as "3 s".
        QVERIFY2(hung.detail.contains(QStringLiteral("no answer within 3 s")), qPrintable(hung.detail));
        const auto crashed = check.problems().at(1);
        QCOMPARE(crashed.file, QStringLiteral("crash.dat"));
        QCOMPARE(crashed.problem, admin::FileProblem::Unreadable);
        QVERIFY2(crashed.detail.contains(QStringLiteral("crashed")), qPrintable(crashed.detail));
    }

    // The real probe helper on a file whose share does not answer: the helper is stopped at the
    // time limit, the file reported unreadable with the reason, the next file checked; the
    // window's event loop never waits for the share.
    void aFileOnAShareThatHangsIsReportedAndTheCheckGoesOn() {
        // A share under the data folder serves hang.dat with the VideoCD's bytes through
        // SLOW_SHARE, whose reads do not answer in time.
        AdminFixture fx;
        SLOW_SHARE(share, fx.dataFolder() + QStringLiteral("/share"),
                   {{QStringLiteral("hang.dat"), fixtureMedia(QStringLiteral("vcd.dat")), 20}});
        addSong(fx, QStringLiteral("hung"), QStringLiteral("share/hang.dat"));
        fx.copyMedia(QStringLiteral("vcd.dat"), QStringLiteral("good.dat"));
        addSong(fx, QStringLiteral("good"), QStringLiteral("good.dat"));
        // Records the longest stretch the event loop went without turning while the check runs.
        EventLoopGaps gaps;
        // One helper and 6000 ms, so the detail must say "6 s" and the good file must still be
        // checked after the stop.
        admin::SongFileCheck check(fx.db(), fx.dataFolder(), checkOptions(QStringLiteral(SONGADMIN_PROGRAM), 6000, 1));
        runCheck(check);
        QCOMPARE(check.done(), 2);
        QCOMPARE(check.problems().size(), 1);
        const admin::SongFileProblem hung = check.problems().first();
        QCOMPARE(hung.file, QStringLiteral("share/hang.dat"));
        QCOMPARE(hung.problem, admin::FileProblem::Unreadable);
        QVERIFY2(hung.detail.contains(QStringLiteral("no answer within 6 s")), qPrintable(hung.detail));
        // The 3000 ms bound is half the time limit, so a check that blocked while waiting on the
        // helper would fail here.
        QVERIFY2(gaps.longestMs() < 3000, qPrintable(QStringLiteral("the check stood still for %1 ms").arg(gaps.longestMs())));
    }

    // Runs the program as a process and checkFilesCommand in-process, comparing exit codes and
    // tab-separated lines.
    void commandReportsOneLinePerProblem() {
        AdminFixture fx;
        // First run on the fixture's empty catalogue: status 0 and no output.
        QProcess songadmin;
        songadmin.setWorkingDirectory(fx.folder());
        songadmin.start(QStringLiteral(SONGADMIN_PROGRAM), {QStringLiteral("--check-files")});
        QVERIFY(songadmin.waitForFinished(60000));
        QCOMPARE(songadmin.exitCode(), 0); // an empty catalogue is sound
        QCOMPARE(songadmin.readAllStandardOutput(), QByteArray());

        // Chinese titles and file names check that names pass through the report as UTF-8.
        fx.copyMedia(QStringLiteral("dvd.vob"), QStringLiteral("月亮.vob"));
        const qint64 good = addSong(fx, QStringLiteral("月亮代表我的心"), QStringLiteral("月亮.vob"));
        // The title holds a tab; the expected line shows it as a space, so the report's
        // tab-separated fields stay aligned.
        const qint64 gone = addSong(fx, QStringLiteral("忘情\t水"), QStringLiteral("gone.vob"));
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // In-process with the 4.5 s rule, the DVD passes and only the missing file is reported,
        // one line, and the call returns 3 as with any problem.
        QCOMPARE(admin::checkFilesCommand(fx.folder(), checkOptions(QStringLiteral(SONGADMIN_PROGRAM)), outStream, errStream), 3);
        QCOMPARE(out.count(QLatin1Char('\n')), 1);
        QVERIFY2(out.startsWith(QStringLiteral("%1\t忘情 水\tgone.vob\tmissing\t").arg(gone)), qPrintable(out));

        // The program's own rule: 30 s; the six-second fixture is too short for it.
        songadmin.start(QStringLiteral(SONGADMIN_PROGRAM), {QStringLiteral("--check-files")});
        QVERIFY(songadmin.waitForFinished(60000));
        QCOMPARE(songadmin.exitCode(), 3);
        // Empty pieces are dropped, so a final newline adds no line.
        const QStringList lines = QString::fromUtf8(songadmin.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("%1\t月亮代表我的心\t月亮.vob\ttoo-short\t").arg(good)), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QStringLiteral("%1\t忘情 水\tgone.vob\tmissing\t").arg(gone)), qPrintable(lines[1]));
    }

    // Cancels a run, runs again to the end, then opens the missing song's record from the problem
    // list.
    void windowListsProblemsCancelsAndOpensTheSong() {
        AdminFixture fx;
        const qint64 singer = fx.addSinger(QStringLiteral("邓丽君"));
        fx.addSinger(QStringLiteral("刘德华"));
        fx.copyMedia(QStringLiteral("vcd.dat"), QStringLiteral("a.dat"));
        // fx.addSong is the fixture's own helper, not this file's addSong, and takes the singer id
        // as text.
        fx.addSong(QString::number(singer), QStringLiteral("好歌"), 0, QStringLiteral("a.dat"));
        const qint64 gone = fx.addSong(QString::number(singer), QStringLiteral("没有文件"), 0, QStringLiteral("gone.dat"));
        admin::SingerForm form(fx.context());
        // The window's open action is handed a callback that opens the song through the singer
        // form.
        admin::CheckWindow window(fx.context(), checkOptions(QStringLiteral(SONGADMIN_PROGRAM)),
                                  [&](qint64 id) { form.openSong(id); });
        window.show();
        QSignalSpy finished(&window.check(), &admin::SongFileCheck::finished);

        // Cancel right after Start: finished has already arrived with true, with no wait, and
        // Start is enabled again.
        child<QPushButton>(&window, QStringLiteral("Command_start"))->click();
        child<QPushButton>(&window, QStringLiteral("Command_cancel"))->click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // The status label must show the cancelled text.
        QVERIFY(child<QLabel>(&window, QStringLiteral("Label_status"))->text().contains(QStringLiteral("取消")));
        QVERIFY(child<QPushButton>(&window, QStringLiteral("Command_start"))->isEnabled());

        // The second run goes to its end, so finished's argument is false.
        child<QPushButton>(&window, QStringLiteral("Command_start"))->click();
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(1).at(0).toBool(), false);
        auto *grid = child<QTableWidget>(&window, QStringLiteral("Grid_problems"));
        QCOMPARE(grid->rowCount(), 1);
        // Column 0 holds the song id as a number and column 3 the problem in words; the good song
        // has no row.
        QCOMPARE(grid->item(0, 0)->data(Qt::DisplayRole).toLongLong(), gone);
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("文件不存在"));

        // Open acts on the selected row, so a cell is made current first; on failure the fixture's
        // messages are shown.
        grid->setCurrentCell(0, 0);
        child<QPushButton>(&window, QStringLiteral("Command_open"))->click();
        QVERIFY2(form.songForm(), qPrintable(fx.messages().join('\n')));
        QVERIFY(form.songForm()->isVisible());
        auto *songs = child<QTableView>(form.songForm(), QStringLiteral("DataGrid1"));
        // The song form must open with its grid's current row on the missing song.
        QCOMPARE(songs->model()->index(songs->currentIndex().row(), 0).data().toLongLong(), gone);
        // Opening the song must show no message.
        QVERIFY(fx.messages().isEmpty());
    }

    // A song with an empty singer: openSong shows exactly one message and opens no song form.
    void openingASongWithoutASingerSaysSo() {
        AdminFixture fx;
        const qint64 song = fx.addSong(QString(), QStringLiteral("无名"), 0, QStringLiteral("x.dat"));
        admin::SingerForm form(fx.context());
        form.openSong(song);
        QCOMPARE(fx.messages().size(), 1);
        QVERIFY(!form.songForm());
    }
};

QTEST_MAIN(CheckFilesTest)
#include "tst_check_files.moc"
