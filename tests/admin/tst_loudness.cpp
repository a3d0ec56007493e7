// One loudness for all songs: the catalogue-wide window measures every song not measured yet,
// sets its relative volume for the target and lists the files it cannot read; a cancelled
// run keeps what it measured and the next run skips it; the song window's button fills the
// volume field. Two songs 12 dB apart are heard at one loudness afterwards.
#include "admin_fixture.h"

#include "admin/loudness_run.h"
#include "admin/loudness_window.h"
#include "admin/singer_form.h"
#include "admin/song_form.h"

#include "catalogue/loudness_store.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <cmath>

namespace {

// Milliseconds to wait for a loudness run or a single measurement.
constexpr int kRunWait = 60000;

// Used only by the test that reads heard levels through heardLevel.
playback::EngineOptions tappedSound() {
    playback::EngineOptions options;
    options.audio = playback::EngineOptions::Audio::Tap;
    return options;
}

// The song's stored relative volume; a missing song gives 0.
int volumeOf(AdminFixture &fx, qint64 song) {
    return fx.db().scalar(QStringLiteral("select s_volume from song where s_id = ?"), {song}).toInt();
}

// Plays `file` of the data folder on its vocal version at the song volume rule's level for
// `volume` and returns the level heard, dB below full scale.
double heardLevel(AdminFixture &fx, const QString &file, int volume) {
    playback::Engine &engine = fx.context().engine;
    const QString path = fx.dataFolder() + QLatin1Char('/') + file;
    // Play state 0 is set before a graph is built for the file.
    engine.set_play_state(0);
    // failTest records the failure and 0 is returned, so the caller goes on to its own checks.
    if (!engine.build_graph(path) || !engine.connect_source(path)) {
        failTest(QStringLiteral("cannot open %1").arg(path));
        return 0;
    }
    engine.render_streams(path);
    // The stored volume goes through the same song-volume rule playback applies.
    engine.set_volume(playback::Engine::song_volume(volume));
    engine.select_channel(0);
    // The level is read only after more than two seconds have played; on timeout the test fails
    // but still reads a level.
    if (!QTest::qWaitFor([&] { return engine.position() > 2.0; }, 20000))
        failTest(QStringLiteral("%1 does not play").arg(file));
    const double level = engine.sound_level(1000);
    engine.stop_playback();
    return level;
}

// The spy is made before the click, so a finished signal sent right away is still caught; false
// means the run did not finish within kRunWait.
bool runAndWait(admin::LoudnessWindow &window) {
    QSignalSpy finished(&window.run(), &admin::LoudnessRun::finished);
    child<QPushButton>(&window, QStringLiteral("Command_start"))->click();
    return finished.wait(kRunWait);
}

} // namespace

class LoudnessTest : public QObject {
    Q_OBJECT
private slots:
    void twoSongs12dBApartAreHeardAtOneLoudness() {
        ADMIN_FIXTURE(fx, tappedSound());
        const qint64 singer = fx.addSinger(QStringLiteral("歌手"));
        // The quiet song is a copy of vcd.dat; the two files start about 12 dB apart.
        fx.copyMedia(QStringLiteral("vcd.dat"), QStringLiteral("quiet.dat"));
        fx.copyMedia(QStringLiteral("loud.dat"), QStringLiteral("loud.dat"));
        const qint64 quiet = fx.addSong(QString::number(singer), QStringLiteral("轻"), 0, QStringLiteral("quiet.dat"));
        const qint64 loud = fx.addSong(QString::number(singer), QStringLiteral("响"), 0, QStringLiteral("loud.dat"));
        const double before = heardLevel(fx, QStringLiteral("loud.dat"), volumeOf(fx, loud))
                              - heardLevel(fx, QStringLiteral("quiet.dat"), volumeOf(fx, quiet));
        QVERIFY2(std::abs(before - 12.0) < 0.5, qPrintable(QStringLiteral("%1 dB apart before").arg(before)));

        admin::LoudnessWindow window(fx.context());
        // Below both songs: the quieter one (-18.75 LUFS) is turned down too, not left at 100.
        child<QDoubleSpinBox>(&window, QStringLiteral("Text_target"))->setValue(-20.0);
        QVERIFY(runAndWait(window));
        // With a target of -20, the quiet song comes down by 1.25 dB to 99 and the loud one by
        // 13.25 dB to 87.
        QCOMPARE(volumeOf(fx, quiet), 99);
        QCOMPARE(volumeOf(fx, loud), 87);
        const double gap = heardLevel(fx, QStringLiteral("loud.dat"), volumeOf(fx, loud))
                           - heardLevel(fx, QStringLiteral("quiet.dat"), volumeOf(fx, quiet));
        QVERIFY2(std::abs(gap) < 1.0, qPrintable(QStringLiteral("%1 dB apart").arg(gap)));
        QVERIFY(child<QLabel>(&window, QStringLiteral("Label_status"))->text().startsWith(QStringLiteral("测量完毕")));
        QVERIFY(fx.messages().isEmpty());
    }

    // Six songs: three readable files, one unreadable file, one missing and one whose path leads
    // out of the data folder.
    void cancelledRunKeepsWhatItMeasuredAndTheNextRunSkipsIt() {
        ADMIN_FIXTURE(fx);
        const qint64 singer = fx.addSinger(QStringLiteral("歌手"));
        const QString id = QString::number(singer);
        for (const QString &media : {QStringLiteral("vcd.dat"), QStringLiteral("dvd.vob"), QStringLiteral("one_audio.vob")}) {
            fx.copyMedia(media, media);
            fx.addSong(id, media, 0, media);
        }
        fx.copyMedia(QStringLiteral("random.dat"), QStringLiteral("random.dat"));
        const qint64 broken = fx.addSong(id, QStringLiteral("坏"), 0, QStringLiteral("random.dat"));
        const qint64 missing = fx.addSong(id, QStringLiteral("缺"), 0, QStringLiteral("nothere.dat"));
        const qint64 outside = fx.addSong(id, QStringLiteral("外"), 0, QStringLiteral("../../etc/passwd"));

        admin::LoudnessWindow window(fx.context());
        admin::LoudnessRun &run = window.run();
        int measured = 0;
        QObject watch; // ends the connection before `measured` goes (the window outlives it)
        // The first result presses Cancel, so at least one song is measured before the run stops.
        connect(&run, &admin::LoudnessRun::measured, &watch, [&] {
            if (++measured == 1)
                child<QPushButton>(&window, QStringLiteral("Command_cancel"))->click();
        });
        QSignalSpy finished(&run, &admin::LoudnessRun::finished);
        QVERIFY(runAndWait(window));
        // The finished argument is true for a cancelled run and false for one that ran to the end.
        QCOMPARE(finished.last().at(0).toBool(), true);
        QVERIFY(child<QLabel>(&window, QStringLiteral("Label_status"))->text().startsWith(QStringLiteral("测量已取消")));
        catalogue::LoudnessStore store(fx.db());
        const int measuredBeforeCancel = measured;
        QVERIFY(measuredBeforeCancel >= 1);
        QCOMPARE(store.measuredCount(), qint64(measuredBeforeCancel)); // each result was written as it came

        QVERIFY(runAndWait(window));
        QCOMPARE(finished.last().at(0).toBool(), false);
        // The second run is given only the songs not yet measured.
        QCOMPARE(run.total(), 6 - measuredBeforeCancel);
        // Three measured: the readable files; the other three fail.
        QCOMPARE(store.measuredCount(), qint64(3));
        auto *failures = child<QTableWidget>(&window, QStringLiteral("Grid_failures"));
        // One row for each song that failed, its id in column 0 and a reason in column 3.
        QCOMPARE(failures->rowCount(), 3);
        QList<qint64> listed;
        for (int row = 0; row < failures->rowCount(); ++row) {
            listed << failures->item(row, 0)->data(Qt::DisplayRole).toLongLong();
            QVERIFY(!failures->item(row, 3)->text().isEmpty());
        }
        QCOMPARE(listed, (QList<qint64>{broken, missing, outside}));

        QVERIFY(runAndWait(window)); // only the files that could not be read are tried again
        // Failures are not stored as measured, so the third run tries all three again.
        QCOMPARE(run.total(), 3);
        QVERIFY(fx.messages().isEmpty());
    }

    // The song window's measure button fills the volume field without saving it; a missing file
    // gives a message and leaves the field as it was.
    void songWindowButtonFillsTheVolumeField() {
        ADMIN_FIXTURE(fx);
        const qint64 singer = fx.addSinger(QStringLiteral("歌手"));
        fx.copyMedia(QStringLiteral("loud.dat"), QStringLiteral("loud.dat"));
        const qint64 song = fx.addSong(QString::number(singer), QStringLiteral("响"), 0, QStringLiteral("loud.dat"));
        admin::SingerForm singers(fx.context());
        singers.Command_song_Click();
        admin::SongForm *form = singers.songForm();
        QVERIFY(form);
        auto *volume = child<QLineEdit>(form, QStringLiteral("Text_volume"));
        // A song not yet measured shows the default volume 100.
        QCOMPARE(volume->text(), QStringLiteral("100"));

        child<QPushButton>(form, QStringLiteral("Command_measure"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(volume->text(), QStringLiteral("89"), kRunWait); // -6.75 LUFS to -18
        QCOMPARE(volumeOf(fx, song), 100); // not saved yet
        // The measurement itself is stored at once, even before the form is saved.
        QVERIFY(catalogue::LoudnessStore(fx.db()).measurement(song).has_value());
        form->Command_cor_Click();
        QCOMPARE(volumeOf(fx, song), 89);

        child<QLineEdit>(form, QStringLiteral("Text_file"))->setText(QStringLiteral("nothere.dat"));
        // The button is enabled again once the earlier measurement has ended.
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(form, QStringLiteral("Command_measure"))->isEnabled(), kRunWait);
        child<QPushButton>(form, QStringLiteral("Command_measure"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(fx.messages().value(0), QStringLiteral("无法测量音量: the file does not exist"), kRunWait);
        QCOMPARE(volume->text(), QStringLiteral("89"));
    }

    // The fourth |-separated field of the settings line sets the target; missing, empty, not a
    // number or above 0 all give -18.
    void targetComesFromTheFourthSettingsField_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("target");
        QTest::newRow("no fourth field") << "/d|0|XY" << -18.0;
        QTest::newRow("empty") << "/d|0|XY|" << -18.0;
        QTest::newRow("a target") << "/d|0|XY|-20" << -20.0;
        QTest::newRow("with a fraction and blanks") << "/d|0|XY| -23.5 " << -23.5;
        QTest::newRow("not a number") << "/d|0|XY|loud" << -18.0;
        QTest::newRow("above full scale") << "/d|0|XY|5" << -18.0;
    }
    void targetComesFromTheFourthSettingsField() {
        QFETCH(QString, line);
        QFETCH(double, target);
        QCOMPARE(admin::targetLoudness(catalogue::parseSettings(line, 3)), target);
    }
};

QTEST_MAIN(LoudnessTest)
#include "tst_loudness.moc"
