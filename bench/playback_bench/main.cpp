// Playback figures, each beside a bare playbin on the same file in the same run:
//   start → first video frame, version-switch latency (switch → new tone dominant on the
//   sound tap), and CPU time for 30 s of an MPEG-2 file with the sound discarded.
// Then the picture on a display: 30 s of a 16:9 MPEG-2 song drawn at 800 x 600, 1280 x 720
// and 1920 x 1080 on a private X server (Xvfb), by the room's view and by playbin's own sinks,
// counting the X server's CPU time too.
// usage: playback_bench [FIXTURE_DIR]

#include "display_bench.h"
#include "reference_player.h"
#include "x_server.h"

#include "../common/engine_bench.h"
#include "playback/engine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using playback::Engine;
using playback::EngineOptions;
using bench::audio;
using bench::cpu_seconds;
using bench::median;
using bench::wait_for;
using bench::load;

namespace {

// These match the sines make_long writes: 440 Hz on the first audio input (channel 0) and 880 Hz
// on the second (channel 1).
constexpr double low = 440, high = 880; // channel 0 and channel 1 of every test file

// Milliseconds from before load to the engine's firstFrame signal, so building the graph counts;
// -1 when load fails or no frame comes within 10 s.
double engine_first_frame(const QString &path) {
    Engine engine(audio(EngineOptions::Audio::Null));
    bool seen = false;
    QObject::connect(&engine, &Engine::firstFrame, [&seen] { seen = true; });
    QElapsedTimer clock;
    clock.start();
    if (!load(engine, path))
        return -1;
    engine.select_channel(0);
    return wait_for([&] { return seen; }, 10000) < 0 ? -1 : double(clock.nsecsElapsed()) / 1e6;
}

double playbin_first_frame(const QString &path) {
    ReferencePlayer player(path, ReferencePlayer::Picture::Frames, ReferencePlayer::Sound::FakeSink);
    player.start();
    // The wait's result is ignored: on a time-out first_frame_ms is still -1, and that -1 goes
    // into the median.
    wait_for([&] { return player.first_frame_ms() >= 0; }, 10000);
    return double(player.first_frame_ms());
}

// Switches back and forth; each figure is switch → the new tone dominant in a 20 ms window.
template <typename Player, typename Select>
std::vector<double> switch_latencies(Player &player, Select select, int switches) {
    std::vector<double> latencies;
    // The first switch waits until channel 0's tone is above 0.9; if it never is within 10 s, no
    // figures are returned.
    if (wait_for([&] { return player.tone_power(low, 20) > 0.9; }, 10000) < 0)
        return latencies;
    for (int i = 0; i < switches; ++i) {
        // i = 0 selects channel 1 (880 Hz), i = 1 channel 0 (440 Hz), and so on, so every switch
        // changes the tone.
        const int channel = (i + 1) % 2;
        const double tone = channel ? high : low;
        wait_for([] { return false; }, 300); // let the song settle
        select(channel);
        // The new tone counts as dominant above 0.5, a lower bar than the 0.9 at the start. The
        // wait's result is pushed as it is, a time-out's negative value included.
        latencies.push_back(wait_for([&] { return player.tone_power(tone, 20) > 0.5; }, 5000));
    }
    return latencies;
}

double engine_switch(const QString &path) {
    Engine engine(audio(EngineOptions::Audio::Tap));
    if (!load(engine, path))
        return -1;
    engine.select_channel(0);
    // The engine gets eight switches, playbin six.
    return median(switch_latencies(engine, [&](int channel) { engine.select_channel(channel); }, 8));
}

// With sides, the two versions are the stereo channels of one track, switched by audiochannelmix
// gains; otherwise they are two audio streams, switched by current-audio.
double playbin_switch(const QString &path, bool sides) {
    ReferencePlayer player(path, ReferencePlayer::Picture::FakeSink, ReferencePlayer::Sound::Tap, sides);
    player.start();
    return median(switch_latencies(
        player, [&](int channel) { sides ? player.select_side(channel) : player.select_stream(channel); }, 6));
}

double engine_cpu(const QString &path) {
    Engine engine(audio(EngineOptions::Audio::Null));
    QEventLoop loop; // waits without polling, as the playbin's bus wait does
    QObject::connect(&engine, &Engine::completed, &loop, &QEventLoop::quit);
    QTimer::singleShot(90000, &loop, &QEventLoop::quit);
    // The clock starts before load, so building the graph counts too; a 90 s time-out still yields
    // a figure.
    const double before = cpu_seconds();
    if (!load(engine, path))
        return -1;
    engine.select_channel(0);
    loop.exec();
    return cpu_seconds() - before;
}

double playbin_cpu(const QString &path, ReferencePlayer::Picture picture) {
    // The clock starts before the player is built. wait_end's result is ignored, so a play ended
    // by an error gives a shorter figure rather than -1.
    const double before = cpu_seconds();
    ReferencePlayer player(path, picture, ReferencePlayer::Sound::FakeSink);
    player.start();
    player.wait_end(90000);
    return cpu_seconds() - before;
}

// A 30 s song of either kind: the fixtures' tones and picture, made longer; `wide`: an MPEG-2
// song shown 16:9 (long_wide.vob).
bool make_long(const QString &dir, bool videoCd, bool wide = false) {
    // drawtext needs this font file; without it ffmpeg fails, make_long returns false, and main
    // stops.
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const QString size = videoCd ? QStringLiteral("352x288") : QStringLiteral("720x576");
    QStringList args{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("testsrc2=size=%1:rate=25:duration=30,drawtext=fontfile=%2:text=long:fontsize=32")
                         .arg(size, font),
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30",
                     "-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=30"};
    // VideoCD: the two sines are joined into one stereo track, 440 Hz left and 880 Hz right.
    // MPEG-2: two audio streams, each turned to stereo by -ac 2, shown 16:9 when wide and 5:4
    // otherwise.
    if (videoCd)
        args << "-filter_complex" << "[1:a][2:a]join=inputs=2:channel_layout=stereo[a]" << "-map" << "0:v"
             << "-map" << "[a]" << "-target" << "pal-vcd" << dir + "/long.dat";
    else
        args << "-map" << "0:v" << "-map" << "1:a" << "-map" << "2:a" << "-ac" << "2" << "-aspect"
             << (wide ? "16:9" : "5:4") << "-target" << "pal-dvd" << "-c:a" << "mp2" << "-b:a" << "192k"
             << dir + (wide ? "/long_wide.vob" : "/long.vob");
    return QProcess::execute(QStringLiteral("ffmpeg"), args) == 0;
}

// The ratio is ours / theirs, and 0 when theirs is not positive; 120 ms against 80 ms prints 1.50.
void row(const char *measure, double ours, double theirs, const char *unit) {
    std::printf("| %-47s | %9.1f %-2s | %9.1f %-2s | %5.2f |\n", measure, ours, unit, theirs, unit,
                theirs > 0 ? ours / theirs : 0.0);
}

// CPU for 30 s of the 16:9 song at each display size, one run of each way.
void display_table(const QString &song, const XServer &server) {
    // The wide song's 720 x 576 picture shown at 16:9 is 1024 x 576 in square pixels.
    const QSize shape(1024, 576);
    const std::vector<std::pair<DisplayWay, const char *>> ways = {
        {DisplayWay::RoomView, "room's view"},
        {DisplayWay::GlImageSink, "glimagesink"},
        {DisplayWay::XImageSink, "ximagesink"},
        {DisplayWay::FakeSink, "fakesink"}};
    std::printf("\nCPU for 30 s of a 16:9 MPEG-2 song on an X display (program + X server, s); "
                "best sink = the cheaper of glimagesink and ximagesink\n\n");
    std::printf("| %-11s | %11s | %18s | %17s | %16s | %13s | %13s |\n", "display", "room's view",
                "playbin glimagesink", "playbin ximagesink", "playbin fakesink", "view / best", "view / floor");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", QByteArray(13, '-').constData(), QByteArray(13, '-').constData(),
                QByteArray(21, '-').constData(), QByteArray(20, '-').constData(), QByteArray(18, '-').constData(),
                QByteArray(15, '-').constData(), QByteArray(15, '-').constData());
    for (const QSize display : {QSize(800, 600), QSize(1280, 720), QSize(1920, 1080)}) {
        // A way that is not available or that fails keeps -1 and prints as -1.00.
        double cpu[4] = {-1, -1, -1, -1};
        for (size_t i = 0; i < ways.size(); ++i)
            if (display_way_available(ways[i].first))
                cpu[i] = display_cpu(ways[i].first, song, shape, display, server);
        // best is the lower positive figure of glimagesink and ximagesink; 3.2 and 2.5 give 2.5,
        // and a view figure of 3.0 then prints 1.20.
        double best = -1;
        for (double sink : {cpu[1], cpu[2]})
            if (sink > 0 && (best < 0 || sink < best))
                best = sink;
        std::printf("| %4d x %-4d | %11.2f | %19.2f | %18.2f | %16.2f | %13.2f | %13.2f |\n", display.width(),
                    display.height(), cpu[0], cpu[1], cpu[2], cpu[3], best > 0 ? cpu[0] / best : 0.0,
                    cpu[3] > 0 ? cpu[0] / cpu[3] : 0.0);
        // Flushing prints each row as soon as it is measured; one row plays the 30 s song once per
        // available way.
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv) {
    // The picture is measured on a real X display: a private Xvfb, whose CPU time is counted.
    XServer server;
    // The screen is as large as the largest display size, so every window fits on it.
    const bool display = server.start(QSize(1920, 1080));
    if (display) {
        // These are set before QApplication exists, so Qt connects to the Xvfb through xcb;
        // without a server, Qt runs offscreen and the display table is skipped.
        qputenv("DISPLAY", server.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        std::fprintf(stderr, "no Xvfb: the display figures are left out\n");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // GStreamer is set up before the reference player or the display bench makes any element.
    gst_init(nullptr, nullptr);

    QTemporaryDir scratch;
    // Naming a fixture folder skips make-fixtures; the 30 s songs are made in the scratch folder
    // in either case.
    QString fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    if (argc <= 1
        && QProcess::execute(QStringLiteral(PLAYBACK_BENCH_TOOLS "/make-fixtures"), {fixtures}) != 0) {
        std::fprintf(stderr, "cannot make the test media\n");
        return 1;
    }
    if (!make_long(scratch.path(), true) || !make_long(scratch.path(), false)
        || !make_long(scratch.path(), false, true)) {
        std::fprintf(stderr, "cannot make the 30 s songs (ffmpeg)\n");
        return 1;
    }
    const QString vcd = fixtures + "/vcd.dat", vob = fixtures + "/dvd.vob";
    const QString longVcd = scratch.path() + "/long.dat", longVob = scratch.path() + "/long.vob";

    std::printf("| %-47s | %12s | %12s | ratio |\n", "measure (median)", "engine", "playbin");
    std::printf("|%s|%s|%s|%s|\n", QByteArray(49, '-').constData(), QByteArray(14, '-').constData(),
                QByteArray(14, '-').constData(), QByteArray(7, '-').constData());
    // Five alternating runs per file, each side's median reported; a failed run's -1 enters its
    // median.
    for (const QString &file : {vcd, vob}) {
        std::vector<double> ours, theirs;
        for (int i = 0; i < 5; ++i) {
            ours.push_back(engine_first_frame(file));
            theirs.push_back(playbin_first_frame(file));
        }
        row(qPrintable(QStringLiteral("start -> first frame, %1").arg(file.section('/', -1))), median(ours),
            median(theirs), "ms");
    }
    // Both players switch on the same 30 s file, so their figures compare the same songs.
    row("switch, VideoCD sides (playbin: audio-filter)", engine_switch(longVcd), playbin_switch(longVcd, true),
        "ms");
    row("switch, MPEG-2 streams (playbin: current-audio)", engine_switch(longVob), playbin_switch(longVob, false),
        "ms");
    // Each side's median is taken from three runs.
    std::vector<double> ourRuns, theirRuns; // alternated, so both see the same machine load
    for (int i = 0; i < 3; ++i) {
        ourRuns.push_back(engine_cpu(longVob));
        theirRuns.push_back(playbin_cpu(longVob, ReferencePlayer::Picture::Frames));
    }
    const double ours = median(ourRuns);
    row("CPU 30 s MPEG-2 (playbin: BGRx appsink)", ours, median(theirRuns), "s");
    // This playbin figure comes from one run, not a median; the engine's figure is the median
    // above.
    row("CPU 30 s MPEG-2 (playbin: fakesink picture)", ours,
        playbin_cpu(longVob, ReferencePlayer::Picture::FakeSink), "s");
    if (display)
        display_table(scratch.path() + "/long_wide.vob", server);
    return 0;
}
