// bench_room_latency [INSTALLATION]: how fast the room reacts, on the real engine (sound
// decoded and discarded) and real screens offscreen.
//   order: the digit key that orders a song on the song list → the song's first video frame
//   next:  the end of a song → the first video frame of the next queued song
// INSTALLATION is a folder with setup.ini and ktv.db (the demo); without it, a catalogue of
// the test media in $SONGBOOTH_FIXTURES is made in a temporary folder.

#include "../common/fixture_installation.h"
#include "ui/notifier.h"
#include "room/play_screen.h"
#include "room/power_off.h"
#include "room/room.h"
#include "room/room_window.h"

#include "catalogue/startup.h"
#include "playback/engine.h"
#include "playback/video_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kWaitMs = 20000;

// Runs the event loop until `done` holds or the wait runs out; false on time-out.
template <class Done>
bool waitFor(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

double median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SONGBOOTH_AUDIO"))
        qputenv("SONGBOOTH_AUDIO", "null");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    catalogue::Installation inst;
    try {
        inst = argc > 1 ? catalogue::openInstallation(QString::fromLocal8Bit(argv[1]), 3) : bench::fixtureInstallation(dir);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_room_latency: %s\n", error.what());
        return 1;
    }

    playback::Engine engine(playback::EngineOptions::fromEnvironment());
    ui::RecordingNotifier notifier;
    room::RecordingPowerOff powerOff;
    std::vector<double> orderMs, nextMs;
    for (int run = 0; run < kRuns; ++run) {
        engine.release_graph();
        inst.db->execute(QStringLiteral("delete from vod"));
        room::RoomWindow window;
        room::Room room(window.canvas(), *inst.db, engine, notifier, powerOff, inst.settings);
        window.show();
        room.start();
        auto press = [&window](Qt::Key key) { QTest::keyClick(window.focusWidget(), key); };
        press(Qt::Key_Return);
        press(Qt::Key_6); // the most played songs
        auto *video = room.playScreen()->findChild<playback::VideoView *>(QStringLiteral("video"));

        QElapsedTimer clock;
        qint64 frames = video->framesShown();
        clock.start();
        press(Qt::Key(Qt::Key_1 + run % 4));
        if (!waitFor([&] { return video->framesShown() > frames; })) {
            std::fprintf(stderr, "run %d: no frame after the order\n", run + 1);
            continue;
        }
        orderMs.push_back(clock.nsecsElapsed() / 1e6);

        // Queue the next song, jump to the end of this one and time the change.
        press(Qt::Key(Qt::Key_5 + run % 4));
        waitFor([&] { return engine.duration() > 0; });
        qint64 endedAt = -1;
        QObject::connect(&engine, &playback::Engine::completed, &app, [&] { if (endedAt < 0) endedAt = clock.nsecsElapsed(); });
        engine.seek(std::max(0.0, engine.duration() - 1.5));
        const QString first = room.playScreen()->songName();
        if (!waitFor([&] { return endedAt >= 0; })) {
            std::fprintf(stderr, "run %d: the song did not end\n", run + 1);
            continue;
        }
        frames = video->framesShown();
        if (!waitFor([&] { return video->framesShown() > frames && room.playScreen()->songName() != first; })) {
            std::fprintf(stderr, "run %d: no frame of the next song\n", run + 1);
            continue;
        }
        nextMs.push_back((clock.nsecsElapsed() - endedAt) / 1e6);
        QObject::disconnect(&engine, &playback::Engine::completed, &app, nullptr);
        engine.release_graph();
        inst.db->execute(QStringLiteral("delete from vod"));
    }

    std::printf("%-44s %6s %10s %10s %8s\n", "measure", "runs", "median ms", "goal ms", "ratio");
    const double order = median(orderMs), next = median(nextMs);
    std::printf("%-44s %6zu %10.1f %10d %8.2f\n", "order key -> first video frame", orderMs.size(), order, 300, order / 300);
    std::printf("%-44s %6zu %10.1f %10d %8.2f\n", "end of song -> first frame of the next", nextMs.size(), next, 300, next / 300);
    return 0;
}
