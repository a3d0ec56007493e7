#pragma once
// Small pieces the engine benchmarks share: engine options for a sound mode, waiting on the
// event loop, medians of timings and the process's CPU time. Header only; benchmarks include
// it as "../common/engine_bench.h".

#include "playback/engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

inline playback::EngineOptions audio(playback::EngineOptions::Audio mode) {
    playback::EngineOptions options;
    options.audio = mode;
    return options;
}

// Spins the event loop until `done` or the timeout; the elapsed milliseconds, or -1.
inline double wait_for(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        if (done())
            return double(clock.nsecsElapsed()) / 1e6;
        QThread::usleep(500);
    }
    return -1;
}

// The median of the timings that did not time out (-1), or -1 when none did.
inline double median(std::vector<double> values) {
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The command line's arguments after the program's name (songs to measure, as a rule).
inline QStringList named_songs(int argc, char **argv) {
    QStringList songs;
    for (int i = 1; i < argc; ++i)
        songs << QString::fromLocal8Bit(argv[i]);
    return songs;
}

// User and system CPU time of this process so far, in seconds.
inline double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Opens `path` in the engine as the room does, up to the start of rendering.
inline bool load(playback::Engine &engine, const QString &path) {
    engine.set_play_state(0);
    if (!engine.build_graph(path) || !engine.connect_source(path))
        return false;
    engine.render_streams(path);
    return true;
}

} // namespace bench
