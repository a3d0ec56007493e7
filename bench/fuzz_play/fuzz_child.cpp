/*
 * Plays one file through the engine and prints a single verdict line. A 20 ms timer samples the
 * engine into an Observation and, once the position reaches half a second, selects channel 1. An
 * open or render failure decides "failed" at once, and completion decides "played" unless a
 * failure has left a reason. The decide lambda acts only on its first call: it samples one last
 * time, prints, and leaves the event loop, after which the graph is released.
 */
#include "fuzz_child.h"

#include "playback/engine.h"
#include "playback/pipeline.h"
#include "playback/video_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace fuzz {

namespace {

// The position, in seconds, at which the timer switches to channel 1.
constexpr double kSwitchAtSeconds = 0.5;

// What the child saw of its song: when data last moved, how far it got.
struct Observation {
    QElapsedTimer clock;
    qint64 lastMovedMs = 0;
    unsigned long long buffers = 0;
    double position = 0;
    double duration = 0;
    bool running = false;  // the song is ready and runs
    qint64 longestGapMs = 0; // between two movements of data while it ran

    // Only a change in the pipeline's buffers_moved count is a movement. Gaps are measured between
    // two observed movements, so they are as coarse as the 20 ms sampling, and gaps before running
    // is set are ignored. Position and duration only ever grow.
    void sample(const playback::Engine &engine) {
        if (const playback::Pipeline *pipeline = playback::current_pipeline(engine)) {
            if (pipeline->buffers_moved() != buffers) {
                buffers = pipeline->buffers_moved();
                const qint64 now = clock.elapsed();
                if (running)
                    longestGapMs = std::max(longestGapMs, now - lastMovedMs);
                lastMovedMs = now;
            }
        }
        position = std::max(position, engine.position());
        duration = std::max(duration, engine.duration());
    }
};

void printVerdict(bool played, const Observation &seen, qint64 frames, QString reason) {
    // Tabs and newlines in the reason become spaces, so the output stays one line of tab-separated
    // fields that the runner can split.
    reason.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qint64 now = seen.clock.elapsed();
    std::printf("%s\t%s\t%lld\t%lld\t%lld\t%.2f\t%.2f\t%lld\t%s\n", kVerdictTag, played ? "played" : "failed",
                now, now - seen.lastMovedMs, seen.longestGapMs, seen.position, seen.duration, frames,
                qPrintable(reason));
    std::fflush(stdout);
}

} // namespace

int playOne(const QString &file) {
    playback::Engine engine(playback::EngineOptions::fromEnvironment());
    playback::VideoView view;
    view.resize(800, 600);
    view.show();
    engine.set_video_view(&view);
    engine.set_play_state(0);

    Observation seen;
    seen.clock.start();
    QString reason;
    bool decided = false;
    auto decide = [&](bool played) {
        // std::exchange marks the verdict as taken, so any later failure or completion is ignored.
        if (std::exchange(decided, true))
            return;
        seen.sample(engine);
        printVerdict(played, seen, view.framesShown(), reason);
        QCoreApplication::exit(0);
    };
    QTimer meter;
    meter.setInterval(20);
    bool switched = false;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        seen.sample(engine);
        // A guest who changes to the other version in the middle of the song: on a file with two
        // audio streams the second is played from here on.
        if (!switched && seen.position >= kSwitchAtSeconds) {
            switched = true;
            engine.select_channel(1);
        }
    });
    meter.start();
    const auto refused = [&](const QString &message) {
        reason = message;
        decide(false);
    };
    QObject::connect(&engine, &playback::Engine::openFailed,
                     [&](playback::Engine::OpenFailure, const QString &message) { refused(message); });
    // The render failure handler passes its message straight to refused.
    QObject::connect(&engine, &playback::Engine::renderFailed, refused);
    QObject::connect(&engine, &playback::Engine::rendered, [&] {
        seen.sample(engine);
        seen.running = true;
    });
    // A failure during playback only records its reason. The verdict waits for completed, which
    // then reports failed because the reason is not empty.
    QObject::connect(&engine, &playback::Engine::failed, [&](const QString &message) { reason = message; });
    QObject::connect(&engine, &playback::Engine::completed, [&] { decide(reason.isEmpty()); });
    engine.start_song(file);
    engine.select_channel(0); // runs once ready
    QCoreApplication::exec();
    // The graph is released after the event loop ends, while the view and the engine still exist.
    engine.release_graph();
    return 0;
}

} // namespace fuzz
