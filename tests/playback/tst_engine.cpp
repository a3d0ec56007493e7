// The engine's building steps, states, volume rules, end of stream, seeking and pictures,
// on the real test media with real pipelines (sound discarded at real-time pace).

#include "media.h"
#include "playback/audio_branch.h"
#include "playback/pipeline.h"
#include "playback/progress_watch.h"
#include "playback/video_branch.h"
#include "playback/video_view.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using playback::Engine;
using playback::EngineOptions;

namespace {
using Phase = playback::ProgressWatch::Phase;
using Verdict = playback::ProgressWatch::Verdict;
struct Step { // what the watchdog sees at one tick
    int ms;
    Phase phase;
    unsigned long long buffers; // that have reached the outputs so far
    long long dueAheadMs = 0;   // how far ahead of the clock a buffer held at an output is due
};

EngineOptions null_audio() { return testmedia::with_audio(EngineOptions::Audio::Null); }

// Sets environment variables for its lifetime.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char *, QByteArray>> values) {
        for (const auto &[name, value] : values) {
            saved_.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
            qputenv(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (const auto &[name, value] : saved_)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

private:
    QList<std::pair<const char *, QByteArray>> saved_;
};

// Holds every buffer at the sound and picture outputs of an engine's pipeline (a blocking
// pad probe, as a machine that gives the song no time at all would) until let go.
class OutputHold {
public:
    explicit OutputHold(const Engine &engine) {
        GstElement *pipeline = playback::current_pipeline(engine)->element();
        for (const char *name : {"sound-out", "picture-out"}) {
            playback::ElementHandle sink(gst_bin_get_by_name(GST_BIN(pipeline), name));
            if (!sink)
                continue;
            playback::PadHandle pad(gst_element_get_static_pad(sink.get(), "sink"));
            const gulong id = gst_pad_add_probe(
                pad.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER),
                [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
            held_.push_back({std::move(pad), id});
        }
    }
    ~OutputHold() { let_go(); }
    bool holds() const { return !held_.empty(); }
    void let_go() {
        for (const auto &[pad, id] : held_)
            gst_pad_remove_probe(pad.get(), id);
        held_.clear();
    }

private:
    std::vector<std::pair<playback::PadHandle, gulong>> held_;
};

int children_of(GstElement *bin) { return int(GST_BIN(bin)->numchildren); }
} // namespace

Q_DECLARE_METATYPE(Step)

class EngineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gst_init(nullptr, nullptr); } // some tests use GStreamer before any engine
    void graphSteps_data();
    void graphSteps();
    void requestsWhileRenderingApplyOnceReady_data();
    void requestsWhileRenderingApplyOnceReady();
    void kindKeptForOtherFiles_data();
    void kindKeptForOtherFiles();
    void operationsIgnoredWhilePlayStateIsMinusOne();
    void songVolume_data();
    void songVolume();
    void volumeSteps_data();
    void volumeSteps();
    void pauseResumeChannelAndStop();
    void keyShiftJoinsTheChainOnlyWhenTheSongIsShifted();
    void endOfStreamSetsCompletion_data();
    void endOfStreamSetsCompletion();
    void seekMovesPosition_data();
    void seekMovesPosition();
    void framesReachTheView();
    void framesComeAtTheSizeTheyAreDrawnAt_data();
    void framesComeAtTheSizeTheyAreDrawnAt();
    void deviceOutputWithoutSoundServerStillPlays();
    void audioOptionFromEnvironment_data();
    void audioOptionFromEnvironment();
    void watchdogRule_data();
    void watchdogRule();
    void heldOutputs_data();
    void heldOutputs();
    void pictureDueFarAheadEndsTheSong();
    void chainThatCannotLinkLeavesNothingBehind_data();
    void chainThatCannotLinkLeavesNothingBehind();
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

    // Rendering without waiting comes to the same end, later.
    if (!connected)
        return;
    Engine opener(null_audio());
    QSignalSpy ready(&opener, &Engine::rendered);
    QSignalSpy refused(&opener, &Engine::renderFailed);
    QVERIFY(opener.build_graph(path) && opener.connect_source(path));
    opener.start_render(path);
    QCOMPARE(opener.media_kind(), kind);
    QCOMPARE(ready.count() + refused.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ready.count() + refused.count(), 1, 20000);
    QCOMPARE(ready.count(), rendered ? 1 : 0);
    QVERIFY(!opener.rendering());
    if (!rendered)
        QCOMPARE(refused.first().first().toString(), opener.last_error());
}

// What is asked of a song while it gets ready is what it does once ready: R asks it to run
// (select_channel), P is the pause key.
void EngineTest::requestsWhileRenderingApplyOnceReady_data() {
    QTest::addColumn<QString>("requests");
    QTest::addColumn<int>("state");
    QTest::newRow("nothing asked: ready, not running") << "" << 0;
    QTest::newRow("run") << "R" << 2;
    QTest::newRow("run, then pause") << "RP" << 1;
    QTest::newRow("run, pause, resume") << "RPP" << 2;
    QTest::newRow("pause key alone runs it") << "P" << 2;
}

void EngineTest::requestsWhileRenderingApplyOnceReady() {
    QFETCH(QString, requests);
    QFETCH(int, state);
    Engine engine(null_audio());
    engine.set_play_state(0);
    const QString path = testmedia::path("dvd.vob");
    QVERIFY(engine.build_graph(path) && engine.connect_source(path));
    QSignalSpy ready(&engine, &Engine::rendered);
    engine.start_render(path);
    QVERIFY(engine.rendering());
    for (QChar request : requests)
        request == QLatin1Char('R') ? engine.select_channel(1) : engine.pause_resume();
    QCOMPARE(engine.position(), 0.0);
    QVERIFY(ready.wait(20000));
    QCOMPARE(engine.read_state(), state);
    if (state == 2)
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 0.5, 15000);
    QCOMPARE(engine.completion_code(), 0);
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
    engine.key_up();
    engine.stop_playback();
    QCOMPARE(engine.play_state(), -1);
    QVERIFY(engine.has_graph());
    QCOMPARE(engine.volume(), 0);
    QCOMPARE(engine.key(), 0);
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

// A song in its own key has the sound chain it had before keys could change. The first shift
// links the key shift in while the song plays, or once it runs again after a pause, or once
// it is ready when asked while it opens; back in its own key the song keeps the shift (at
// pitch 1.0) to its end; the next song starts without it.
void EngineTest::keyShiftJoinsTheChainOnlyWhenTheSongIsShifted() {
    Engine engine(null_audio());
    QVERIFY(testmedia::load(engine, "dvd.vob"));
    engine.select_channel(0);
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 0.5, 15000);
    QVERIFY(!playback::current_pipeline(engine)->key_shifting());
    engine.set_key(0);
    QVERIFY(!playback::current_pipeline(engine)->key_shifting());

    engine.pause_resume();
    engine.set_key(-2);
    QCOMPARE(engine.key(), -2);
    engine.pause_resume();
    QTRY_VERIFY_WITH_TIMEOUT(playback::current_pipeline(engine)->key_shifting(), 15000);
    engine.key_up();
    engine.key_up();
    QCOMPARE(engine.key(), 0);
    QVERIFY(playback::current_pipeline(engine)->key_shifting());
    const double at = engine.position();
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() > at + 1.0, 15000); // the song goes on
    QCOMPARE(engine.completion_code(), 0);

    engine.stop_playback();
    const QString path = testmedia::path("dvd.vob");
    QVERIFY(engine.build_graph(path) && engine.connect_source(path));
    QCOMPARE(engine.key(), 0);
    QSignalSpy ready(&engine, &Engine::rendered);
    engine.start_render(path);
    engine.key_up(); // while the song opens
    engine.select_channel(0);
    QVERIFY(ready.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(playback::current_pipeline(engine)->key_shifting(), 15000);
    QCOMPARE(engine.key(), 1);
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
    QCOMPARE(view.lastFrame().size(), QSize(400, 300)); // made at the size it is drawn at
    const QImage shown = view.grab().toImage();
    QCOMPARE(shown.size(), QSize(400, 300));
    QVERIFY(shown.pixelColor(200, 150) != QColor(Qt::black)); // the picture is drawn over the whole view
    QCOMPARE(view.cursor().shape(), Qt::BlankCursor);
}

// The picture is scaled in the pipeline to the size the view draws it at, from the shape the
// stream says it has (not its coded size), so drawing a frame is a plain copy; a view that
// changes size gets frames of its new size.
void EngineTest::framesComeAtTheSizeTheyAreDrawnAt_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("shape");  // the stream's picture in square pixels
    QTest::addColumn<bool>("centred"); // false: the picture fills the view
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QSize>("resized");
    QTest::addColumn<QRect>("pictureResized");
    QTest::newRow("VideoCD filling its view") << "vcd.dat" << QSize(352, 288) << false << QSize(400, 300)
                                              << QRect(0, 0, 400, 300) << QSize(244, 200) << QRect(0, 0, 244, 200);
    QTest::newRow("16:9 stream centred in a 4:3 view") << "wide.vob" << QSize(1024, 576) << true << QSize(640, 480)
                                                       << QRect(0, 60, 640, 360) << QSize(480, 270)
                                                       << QRect(0, 0, 480, 270);
    QTest::newRow("4:3 stream centred in a 16:9 view") << "four_three.vob" << QSize(768, 576) << true
                                                       << QSize(640, 360) << QRect(80, 0, 480, 360) << QSize(400, 400)
                                                       << QRect(0, 50, 400, 300);
}

void EngineTest::framesComeAtTheSizeTheyAreDrawnAt() {
    QFETCH(QString, file);
    QFETCH(QSize, shape);
    QFETCH(bool, centred);
    QFETCH(QSize, view);
    QFETCH(QRect, picture);
    QFETCH(QSize, resized);
    QFETCH(QRect, pictureResized);
    playback::VideoView videoView;
    if (centred) {
        videoView.setPlacement([](QSize picture, QSize box) {
            const QSize size = picture.scaled(box, Qt::KeepAspectRatio);
            return QRect(QPoint((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
        });
    }
    videoView.resize(view);
    videoView.show();
    Engine engine(null_audio());
    engine.set_video_view(&videoView);
    QVERIFY(testmedia::load(engine, file));
    QCOMPARE(engine.video_size(), shape);
    engine.select_channel(0);
    QTRY_VERIFY_WITH_TIMEOUT(videoView.framesShown() > 0, 15000);
    QCOMPARE(videoView.lastFrame().size(), picture.size());
    QCOMPARE(videoView.pictureRect(), picture);
    const QImage shown = videoView.grab().toImage();
    QVERIFY(shown.pixelColor(picture.center()) != QColor(Qt::black));
    if (picture.left() > 0)
        QCOMPARE(shown.pixelColor(picture.left() - 1, picture.center().y()), QColor(Qt::black));
    if (picture.top() > 0)
        QCOMPARE(shown.pixelColor(picture.center().x(), picture.top() - 1), QColor(Qt::black));

    videoView.resize(resized);
    QTRY_COMPARE_WITH_TIMEOUT(videoView.lastFrame().size(), pictureResized.size(), 15000);
    QCOMPARE(videoView.pictureRect(), pictureResized);
    QCOMPARE(engine.video_size(), shape);
}

// No sound output opens (the sound server and the sound card made unreachable on purpose):
// the engine says it fell back to discarding the sound, and the song still plays.
void EngineTest::deviceOutputWithoutSoundServerStillPlays() {
    QTemporaryDir scratch;
    const QString noDevices = scratch.filePath(QStringLiteral("asound.conf"));
    QFile conf(noDevices);
    QVERIFY(conf.open(QIODevice::WriteOnly)); // an ALSA configuration that defines no device
    conf.close();
    const ScopedEnvironment unreachable{
        {"PULSE_SERVER", QFile::encodeName(scratch.filePath(QStringLiteral("no-such-socket"))).prepend("unix:")},
        {"ALSA_CONFIG_PATH", QFile::encodeName(noDevices)},
        {"JACK_NO_START_SERVER", "1"},
        {"ALSOFT_DRIVERS", "pulse,alsa"}};
    Engine engine(testmedia::with_audio(EngineOptions::Audio::Device));
    QCOMPARE(engine.sound_output(), EngineOptions::Audio::Device); // asked for, not tried yet
    QVERIFY(testmedia::load(engine, "dvd.vob"));
    QCOMPARE(engine.sound_output(), EngineOptions::Audio::Null);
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

// The watchdog's rule on a given clock: a song is dead only when no buffer reaches the
// outputs for longer than the limit, whether it is getting ready or playing; never while paused.
void EngineTest::watchdogRule_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<Verdict>("verdict");
    const int limit = int(playback::ProgressWatch::defaultLimitMs);
    QTest::newRow("getting ready slowly, data moving")
        << QList<Step>{{3000, Phase::Starting, 0}, {6000, Phase::Starting, 2}, {12000, Phase::Starting, 3}}
        << Verdict::Fine;
    QTest::newRow("nothing moves while getting ready")
        << QList<Step>{{1000, Phase::Starting, 0}, {limit + 100, Phase::Starting, 0}} << Verdict::DidNotStart;
    QTest::newRow("first buffers, then nothing while getting ready")
        << QList<Step>{{500, Phase::Starting, 2}, {1000, Phase::Starting, 2}, {limit + 1100, Phase::Starting, 2}}
        << Verdict::DidNotStart;
    QTest::newRow("playing")
        << QList<Step>{{500, Phase::Playing, 10}, {1000, Phase::Playing, 30}, {9000, Phase::Playing, 400}}
        << Verdict::Fine;
    QTest::newRow("starved: a buffer every 4 s, the position standing still")
        << QList<Step>{{500, Phase::Playing, 10}, {4500, Phase::Playing, 11}, {8500, Phase::Playing, 12},
                       {12500, Phase::Playing, 13}}
        << Verdict::Fine;
    QTest::newRow("starved: nothing for just under the limit")
        << QList<Step>{{500, Phase::Playing, 10}, {1000, Phase::Playing, 11}, {limit + 900, Phase::Playing, 11},
                       {limit + 1000, Phase::Playing, 12}}
        << Verdict::Fine;
    QTest::newRow("dead while playing")
        << QList<Step>{{500, Phase::Playing, 10}, {2000, Phase::Playing, 10}, {limit + 600, Phase::Playing, 10}}
        << Verdict::Stalled;
    QTest::newRow("paused far longer than the limit")
        << QList<Step>{{500, Phase::Playing, 10}, {1000, Phase::Paused, 10}, {5 * limit, Phase::Paused, 10}}
        << Verdict::Fine;
    QTest::newRow("dead after a long pause")
        << QList<Step>{{500, Phase::Playing, 10}, {5 * limit, Phase::Paused, 10},
                       {5 * limit + 250, Phase::Playing, 10}, {6 * limit + 300, Phase::Playing, 10}}
        << Verdict::Stalled;
    // A broken time stamp: an output holds a buffer due an hour ahead and waits for it.
    const long long hour = 3600 * 1000;
    QTest::newRow("waiting for a buffer due an hour ahead")
        << QList<Step>{{500, Phase::Playing, 10}, {1000, Phase::Playing, 11, hour}, {2250, Phase::Playing, 11, hour}}
        << Verdict::DueTooFarAhead;
    QTest::newRow("a buffer due an hour ahead, the other output still draining")
        << QList<Step>{{500, Phase::Playing, 10}, {1000, Phase::Playing, 11, hour}, {1750, Phase::Playing, 12, hour},
                       {2500, Phase::Playing, 13, hour}}
        << Verdict::Fine;
    QTest::newRow("waiting for a buffer due a few seconds ahead (a gap in the stream)")
        << QList<Step>{{500, Phase::Playing, 10}, {1000, Phase::Playing, 11, 5000}, {4000, Phase::Playing, 11, 2000},
                       {5500, Phase::Playing, 12, 0}}
        << Verdict::Fine;
    QTest::newRow("paused with a buffer due an hour ahead")
        << QList<Step>{{500, Phase::Playing, 10}, {1000, Phase::Paused, 10, hour}, {5000, Phase::Paused, 10, hour}}
        << Verdict::Fine;
}

void EngineTest::watchdogRule() {
    QFETCH(QList<Step>, steps);
    QFETCH(Verdict, verdict);
    playback::ProgressWatch watch;
    watch.restart(0);
    for (qsizetype i = 0; i + 1 < steps.size(); ++i)
        QCOMPARE(watch.check(steps[i].ms, steps[i].phase, steps[i].buffers, steps[i].dueAheadMs), Verdict::Fine);
    QCOMPARE(watch.check(steps.last().ms, steps.last().phase, steps.last().buffers, steps.last().dueAheadMs), verdict);
}

// A song whose outputs take nothing for a few seconds (longer than a position standing still
// used to be allowed) plays on to its end; one whose outputs take nothing for good fails.
void EngineTest::heldOutputs_data() {
    QTest::addColumn<int>("holdMs"); // -1: never let go
    QTest::newRow("starved for 5 s") << 5000;
    QTest::newRow("stuck") << -1;
}

void EngineTest::heldOutputs() {
    QFETCH(int, holdMs);
    Engine engine(null_audio());
    QSignalSpy completed(&engine, &Engine::completed);
    QSignalSpy failed(&engine, &Engine::failed);
    QVERIFY(testmedia::load(engine, "vcd.dat"));
    engine.select_channel(0);
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 0.3, 15000);
    OutputHold hold(engine);
    QVERIFY(hold.holds());
    if (holdMs >= 0)
        QTimer::singleShot(holdMs, &engine, [&hold] { hold.let_go(); });
    QVERIFY(completed.wait(int(playback::ProgressWatch::defaultLimitMs) + 20000));
    QCOMPARE(failed.count(), holdMs >= 0 ? 0 : 1);
    QCOMPARE(engine.completion_code(), 1);
    if (holdMs >= 0)
        QVERIFY(engine.position() > 5.0); // played to its end
}

// A song whose pictures are stamped far later than its sound from its middle on (a broken copy
// of a disc): the picture output would wait for them for minutes. The song is ended for that
// reason, not left frozen until the no-data limit.
void EngineTest::pictureDueFarAheadEndsTheSong() {
    Engine engine(null_audio());
    QSignalSpy failed(&engine, &Engine::failed);
    QSignalSpy completed(&engine, &Engine::completed);
    QVERIFY(testmedia::load(engine, "late_pictures.dat"));
    engine.select_channel(0);
    QVERIFY(completed.wait(int(playback::ProgressWatch::defaultLimitMs) + 30000));
    QCOMPARE(failed.count(), 1);
    const QString reason = failed.first().first().toString();
    QVERIFY2(reason.contains(QLatin1String("broken time stamp")), qPrintable(reason));
    QCOMPARE(engine.completion_code(), 1);
}

// A sound or picture chain that cannot be linked is taken out of the pipeline again, so it
// neither waits there for data nor takes the names the next try needs.
void EngineTest::chainThatCannotLinkLeavesNothingBehind_data() {
    QTest::addColumn<bool>("sound");
    QTest::newRow("sound: a sink that takes no sound") << true;
    QTest::newRow("picture: a stream already linked elsewhere") << false;
}

void EngineTest::chainThatCannotLinkLeavesNothingBehind() {
    QFETCH(bool, sound);
    playback::ElementHandle pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
    playback::ElementHandle source = playback::make_element(sound ? "audiotestsrc" : "videotestsrc");
    gst_bin_add(GST_BIN(pipeline.get()), source.get());
    playback::PadHandle stream(gst_element_get_static_pad(source.get(), "src"));
    if (sound) {
        playback::ElementHandle pictureSink = playback::make_element("appsink", "sound-out");
        playback::CapsHandle pictures(gst_caps_from_string("video/x-raw"));
        g_object_set(pictureSink.get(), "caps", pictures.get(), nullptr);
        playback::AudioBranch branch(GST_BIN(pipeline.get()), std::move(pictureSink), playback::FlowMeter());
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!branch.add_stream(stream.get()));
            QCOMPARE(children_of(pipeline.get()), 1);
            QVERIFY(!branch.present());
        }
    } else {
        playback::ElementHandle elsewhere = playback::make_element("fakesink");
        gst_bin_add(GST_BIN(pipeline.get()), elsewhere.get());
        QVERIFY(gst_element_link(source.get(), elsewhere.get()));
        playback::VideoBranch branch(GST_BIN(pipeline.get()), std::make_shared<playback::FrameSlot>(), nullptr,
                                     playback::FlowMeter());
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!branch.add_stream(stream.get()));
            QCOMPARE(children_of(pipeline.get()), 2);
            QVERIFY(!branch.present());
        }
    }
}

QTEST_MAIN(EngineTest)
#include "tst_engine.moc"
