// The engine's building steps, states, volume rules, end of stream, seeking and pictures,
// on the real test media with real pipelines (sound discarded at real-time pace).

#include "media.h"
#include "playback/progress_watch.h"
#include "playback/video_view.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using playback::Engine;
using playback::EngineOptions;

namespace {
struct Step { // what the watchdog sees at one tick
    int ms;
    bool playing;
    double position;
};
using Verdict = playback::ProgressWatch::Verdict;

EngineOptions null_audio() { return testmedia::with_audio(EngineOptions::Audio::Null); }
} // namespace

Q_DECLARE_METATYPE(Step)

class EngineTest : public QObject {
    Q_OBJECT
private slots:
    void graphSteps_data();
    void graphSteps();
    void kindKeptForOtherFiles_data();
    void kindKeptForOtherFiles();
    void operationsIgnoredWhilePlayStateIsMinusOne();
    void songVolume_data();
    void songVolume();
    void volumeSteps_data();
    void volumeSteps();
    void pauseResumeChannelAndStop();
    void endOfStreamSetsCompletion_data();
    void endOfStreamSetsCompletion();
    void seekMovesPosition_data();
    void seekMovesPosition();
    void framesReachTheView();
    void deviceOutputWithoutSoundServerStillPlays();
    void audioOptionFromEnvironment_data();
    void audioOptionFromEnvironment();
    void watchdogRule_data();
    void watchdogRule();
};

// Which step refuses which file, and the kind a good file is given. No step may hang.
void EngineTest::graphSteps_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("built");
    QTest::addColumn<int>("connected");
    QTest::addColumn<bool>("rendered");
    QTest::addColumn<int>("kind");
    QTest::newRow("VideoCD") << "vcd.dat" << 1 << 1 << true << 2;
    QTest::newRow("VideoCD in CDXA sectors") << "vcd_cdxa.dat" << 1 << 1 << true << 2;
    QTest::newRow("MPEG-2, two streams") << "dvd.vob" << 1 << 1 << true << 1;
    QTest::newRow("MPEG-2, one stream") << "one_audio.vob" << 1 << 1 << true << 1;
    QTest::newRow("MPEG-2, no sound") << "no_audio.vob" << 1 << 1 << true << 1;
    QTest::newRow("MPEG-2, cut off") << "truncated.vob" << 1 << 1 << true << 1;
    QTest::newRow("another format") << "other_format.mkv" << 1 << 1 << true << 0;
    QTest::newRow("MPEG-2 without streams") << "no_streams.vob" << 1 << 1 << false << 1;
    QTest::newRow("empty") << "empty.dat" << 1 << 0 << false << 0;
    QTest::newRow("random bytes") << "random.dat" << 1 << 0 << false << 0;
    QTest::newRow("text") << "text.dat" << 1 << 0 << false << 0;
    QTest::newRow("missing") << "no_such_song.dat" << 0 << 0 << false << 0;
    QTest::newRow("a folder") << "." << 0 << 0 << false << 0;
    QTest::newRow("a named pipe nobody writes") << "fifo" << 0 << 0 << false << 0;
}

void EngineTest::graphSteps() {
    QFETCH(QString, file);
    QFETCH(int, built);
    QFETCH(int, connected);
    QFETCH(bool, rendered);
    QFETCH(int, kind);
    Engine engine(null_audio());
    QTemporaryDir scratch;
    QString path = testmedia::path(file);
    if (file == QLatin1String("fifo")) { // opening it for reading would wait for a writer forever
        path = scratch.filePath(file);
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    QCOMPARE(engine.build_graph(path), built);
    if (built)
        QCOMPARE(engine.connect_source(path), connected);
    if (connected) {
        bool threw = false;
        try {
            engine.render_streams(path);
        } catch (const playback::EngineError &) {
            threw = true;
        }
        QCOMPARE(!threw, rendered);
    } else {
        QVERIFY(!engine.last_error().isEmpty());
    }
    QCOMPARE(engine.media_kind(), kind);
    if (rendered)
        QVERIFY(qAbs(engine.duration() - (file == QLatin1String("truncated.vob") ? 3.0 : 6.0)) < 1.0);
    engine.set_play_state(0);
    engine.stop_playback();
    QVERIFY(!engine.has_graph());
}

void EngineTest::kindKeptForOtherFiles_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("kind");
    QTest::newRow("after a VideoCD") << "vcd.dat" << 2;
    QTest::newRow("after an MPEG-2 file") << "dvd.vob" << 1;
}

void EngineTest::kindKeptForOtherFiles() {
    QFETCH(QString, before);
    QFETCH(int, kind);
    Engine engine(null_audio());
    QVERIFY(testmedia::load(engine, before));
    engine.stop_playback();
    QVERIFY(testmedia::load(engine, "other_format.mkv"));
    QCOMPARE(engine.media_kind(), kind);
}

void EngineTest::operationsIgnoredWhilePlayStateIsMinusOne() {
    Engine engine(null_audio());
    const QString path = testmedia::path("dvd.vob");
    QVERIFY(engine.build_graph(path) && engine.connect_source(path));
    engine.render_streams(path);
    QCOMPARE(engine.play_state(), -1);
    engine.pause_resume();
    engine.select_channel(1);
    engine.volume_up();
    engine.volume_down();
    engine.set_volume(-3000);
    engine.stop_playback();
    QCOMPARE(engine.play_state(), -1);
    QVERIFY(engine.has_graph());
    QCOMPARE(engine.volume(), 0);
    QCOMPARE(engine.read_state(), 0); // never run
}

void EngineTest::songVolume_data() {
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("volume");
    QTest::newRow("full") << 100.0 << 0;
    QTest::newRow("half") << 50.0 << -5000;
    QTest::newRow("none") << 0.0 << -9999;
    QTest::newRow("below none") << -20.0 << -9999;
    QTest::newRow("above full") << 150.0 << 0;
    QTest::newRow("fraction") << 33.333 << -6667;
}

void EngineTest::songVolume() {
    QFETCH(double, percent);
    QFETCH(int, volume);
    QCOMPARE(Engine::song_volume(percent), volume);
}

void EngineTest::volumeSteps_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("volume");
    QTest::newRow("up at full stays full") << 0 << true << 0;
    QTest::newRow("down at the lowest step stays") << -9999 << false << -9999;
    QTest::newRow("up from the lowest step") << -9999 << true << -9900;
    QTest::newRow("down from full") << 0 << false << -100;
    QTest::newRow("up snaps to a whole percent") << -5030 << true << -4900;
    QTest::newRow("half percent rounds to even, up") << -5050 << true << -4900;
    QTest::newRow("half percent rounds to even, down") << -150 << false << -300;
    QTest::newRow("down from silent") << -10000 << false << -9999;
}

void EngineTest::volumeSteps() {
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(int, volume);
    Engine engine(null_audio());
    QVERIFY(testmedia::load(engine, "vcd.dat"));
    engine.set_volume(start);
    QCOMPARE(engine.volume(), start);
    up ? engine.volume_up() : engine.volume_down();
    QCOMPARE(engine.volume(), volume);
}

void EngineTest::pauseResumeChannelAndStop() {
    Engine engine(null_audio());
    QVERIFY(testmedia::load(engine, "vcd.dat"));
    QCOMPARE(engine.read_state(), 0);
    engine.select_channel(0);
    QCOMPARE(engine.play_state(), 0); // select_channel runs the graph without reading its state
    QCOMPARE(engine.read_state(), 2);
    engine.pause_resume();
    QCOMPARE(engine.play_state(), 1);
    engine.pause_resume();
    QCOMPARE(engine.play_state(), 2);
    engine.pause_resume();
    engine.select_channel(1); // a paused song plays again after a channel change
    QCOMPARE(engine.read_state(), 2);
    engine.stop_playback();
    QCOMPARE(engine.play_state(), 0);
    QVERIFY(!engine.has_graph());
    engine.pause_resume(); // nothing to act on, and no crash
    engine.select_channel(0);
    QCOMPARE(engine.read_state(), 0);
}

void EngineTest::endOfStreamSetsCompletion_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("VideoCD") << "vcd.dat";
    QTest::newRow("cut off after half") << "truncated.vob";
    QTest::newRow("no sound") << "no_audio.vob";
}

void EngineTest::endOfStreamSetsCompletion() {
    QFETCH(QString, file);
    Engine engine(null_audio());
    QVERIFY(testmedia::load(engine, file));
    QSignalSpy completed(&engine, &Engine::completed);
    QSignalSpy failed(&engine, &Engine::failed);
    engine.seek(qMax(0.0, engine.duration() - 2.0));
    engine.select_channel(0);
    QCOMPARE(engine.completion_code(), 0);
    QVERIFY(completed.wait(20000));
    QCOMPARE(engine.completion_code(), 1);
    QCOMPARE(failed.count(), 0);
}

void EngineTest::seekMovesPosition_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("VideoCD") << "vcd.dat";
    QTest::newRow("VideoCD in CDXA sectors") << "vcd_cdxa.dat";
    QTest::newRow("MPEG-2") << "dvd.vob";
}

void EngineTest::seekMovesPosition() {
    QFETCH(QString, file);
    Engine engine(null_audio());
    QVERIFY(testmedia::load(engine, file));
    QVERIFY(engine.position() < 0.3); // measured from the first timestamp
    engine.select_channel(0);
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 0.2, 15000);
    // The preview's way: stop, set the position, run. Stopped, the position stands where
    // the seek put it (the key frame at or before it: a picture group is 0.6 s at most).
    engine.stop();
    engine.seek(3.5);
    QVERIFY(engine.position() > 2.8); // at once: a position timer must not see it jump back
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 2.8 && engine.position() <= 3.5, 15000);
    engine.run();
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 3.6, 15000);
    engine.seek(0.5); // and back while running
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() < 2.0, 15000);
    QCOMPARE(engine.completion_code(), 0);
}

void EngineTest::framesReachTheView() {
    playback::VideoView view;
    view.resize(400, 300);
    view.show();
    Engine engine(null_audio());
    engine.set_video_view(&view);
    QSignalSpy firstFrame(&engine, &Engine::firstFrame);
    QVERIFY(testmedia::load(engine, "vcd.dat"));
    QCOMPARE(engine.video_size().height(), 288);
    QVERIFY(engine.video_size().width() >= 352); // square pixels of a 4:3 picture
    engine.select_channel(0);
    QTRY_VERIFY_WITH_TIMEOUT(view.framesShown() >= 10, 15000);
    QCOMPARE(firstFrame.count(), 1);
    QCOMPARE(view.lastFrame().size(), QSize(352, 288));
    const QImage shown = view.grab().toImage();
    QCOMPARE(shown.size(), QSize(400, 300));
    QVERIFY(shown.pixelColor(200, 150) != QColor(Qt::black)); // the picture is drawn over the whole view
    QCOMPARE(view.cursor().shape(), Qt::BlankCursor);
}

// This machine has no sound device or server: the output must fall back to a null sink.
void EngineTest::deviceOutputWithoutSoundServerStillPlays() {
    Engine engine(testmedia::with_audio(EngineOptions::Audio::Device));
    QVERIFY(testmedia::load(engine, "dvd.vob"));
    engine.select_channel(1);
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 1.0, 15000);
    QCOMPARE(engine.completion_code(), 0);
}

void EngineTest::audioOptionFromEnvironment_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<EngineOptions::Audio>("audio");
    QTest::newRow("unset") << QByteArray() << EngineOptions::Audio::Device;
    QTest::newRow("device") << QByteArray("device") << EngineOptions::Audio::Device;
    QTest::newRow("null") << QByteArray("null") << EngineOptions::Audio::Null;
    QTest::newRow("tap, any case") << QByteArray("Tap") << EngineOptions::Audio::Tap;
    QTest::newRow("unknown") << QByteArray("speakers") << EngineOptions::Audio::Device;
}

void EngineTest::audioOptionFromEnvironment() {
    QFETCH(QByteArray, value);
    QFETCH(EngineOptions::Audio, audio);
    const QByteArray saved = qgetenv("SONGBOOTH_AUDIO");
    value.isNull() ? qunsetenv("SONGBOOTH_AUDIO") : qputenv("SONGBOOTH_AUDIO", value);
    const EngineOptions options = EngineOptions::fromEnvironment();
    qputenv("SONGBOOTH_AUDIO", saved);
    QCOMPARE(options.audio, audio);
}

// The watchdog's rule on a given clock: 3 s to reach playing, then never 3 s standing still.
void EngineTest::watchdogRule_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<Verdict>("verdict");
    QTest::newRow("reaches playing in time") << QList<Step>{{2900, false, 0}, {3100, true, 0.1}} << Verdict::Fine;
    QTest::newRow("never reaches playing") << QList<Step>{{1000, false, 0}, {3100, false, 0}} << Verdict::DidNotStart;
    QTest::newRow("moving") << QList<Step>{{500, true, 0.5}, {1000, true, 1.0}, {9000, true, 8.5}} << Verdict::Fine;
    QTest::newRow("standing still") << QList<Step>{{500, true, 1.0}, {2000, true, 1.0}, {3600, true, 1.0}}
                                    << Verdict::Stalled;
    QTest::newRow("moving again in time")
        << QList<Step>{{500, true, 1.0}, {3400, true, 1.0}, {3500, true, 1.1}, {6400, true, 1.1}} << Verdict::Fine;
}

void EngineTest::watchdogRule() {
    QFETCH(QList<Step>, steps);
    QFETCH(Verdict, verdict);
    playback::ProgressWatch watch(3000);
    watch.restart(0);
    for (qsizetype i = 0; i + 1 < steps.size(); ++i)
        QCOMPARE(watch.check(steps[i].ms, steps[i].playing, steps[i].position), Verdict::Fine);
    QCOMPARE(watch.check(steps.last().ms, steps.last().playing, steps.last().position), verdict);
}

QTEST_MAIN(EngineTest)
#include "tst_engine.moc"
