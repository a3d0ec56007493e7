// Loudness measurement speed: seconds of sound measured per second of wall time ("x real
// time") and per CPU second, for a 120 s VideoCD and a 120 s MPEG-2 song (made with ffmpeg)
// or the songs named on the command line; one song at a time, then two songs at once.
// usage: bench_loudness [SONG...]

#include "../common/engine_bench.h"
#include "playback/loudness_meter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

// Builds a 120 s test song with ffmpeg: a test picture plus 440 Hz and 880 Hz sine tones. It
// returns true only when ffmpeg exits with code 0, so a missing ffmpeg or a failed encode both
// count as failure.
bool make_song(const QString &path, bool videoCd) {
    const QString size = videoCd ? QStringLiteral("352x288") : QStringLiteral("720x576");
    QStringList args{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("testsrc2=size=%1:rate=25:duration=120").arg(size),
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=120",
                     "-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=120"};
    // The VideoCD joins the two tones into the left and right of one stereo track. The MPEG-2 song
    // instead gets two separate audio streams, each made stereo with -ac 2 and encoded as MP2 at
    // 192 kbit/s.
    if (videoCd)
        args << "-filter_complex" << "[1:a][2:a]join=inputs=2:channel_layout=stereo[a]" << "-map" << "0:v"
             << "-map" << "[a]" << "-target" << "pal-vcd" << path;
    else
        args << "-map" << "0:v" << "-map" << "1:a" << "-map" << "2:a" << "-ac" << "2" << "-target" << "pal-dvd"
             << "-c:a" << "mp2" << "-b:a" << "192k" << path;
    return QProcess::execute(QStringLiteral("ffmpeg"), args) == 0;
}

// sound sums the seconds reported by measurements whose outcome is Measured; failed counts every
// other outcome.
struct Run {
    double sound = 0, wall = 0, cpu = 0;
    int failed = 0;
};

// Measures every song `rounds` times, `parallel` songs at once.
Run run(const QStringList &songs, int rounds, int parallel) {
    // Songs are dealt to workers by stride: worker w takes songs w, w+parallel, and so on. For
    // example, two songs with parallel 2 gives worker 0 song 0 and worker 1 song 1. Extra workers
    // beyond the song count do nothing.
    Run result;
    QElapsedTimer clock;
    const double cpu = bench::cpu_seconds();
    clock.start();
    std::vector<std::thread> workers;
    // Each worker writes only to its own entry in parts, so the threads share no counters. The
    // entries are summed only after every thread is joined.
    std::vector<Run> parts(parallel);
    for (int w = 0; w < parallel; ++w)
        workers.emplace_back([&, w] {
            for (int r = 0; r < rounds; ++r)
                for (int i = w; i < songs.size(); i += parallel) {
                    const playback::Loudness l = playback::measure_loudness(songs[i], 0);
                    if (l.outcome == playback::Loudness::Outcome::Measured)
                        parts[w].sound += l.seconds;
                    else
                        ++parts[w].failed;
                }
        });
    for (std::thread &t : workers)
        t.join();
    // Wall and CPU time span all rounds of all workers together, so the ratios in row describe the
    // whole batch.
    result.wall = double(clock.nsecsElapsed()) / 1e9;
    result.cpu = bench::cpu_seconds() - cpu;
    for (const Run &part : parts) {
        result.sound += part.sound;
        result.failed += part.failed;
    }
    return result;
}

void row(const char *what, const Run &r) {
    // Both ratios divide measured sound by time. For example, 480 s of sound measured in 4 s of
    // wall time prints 120.0x.
    std::printf("| %-36s | %8.1f s | %7.2f s | %7.2f s | %7.1fx | %7.1fx |%s\n", what, r.sound, r.wall, r.cpu,
                r.sound / r.wall, r.sound / r.cpu, r.failed ? " (some failed)" : "");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QStringList songs = bench::named_songs(argc, argv);
    if (songs.isEmpty()) {
        const QString vcd = scratch.filePath("song.dat"), vob = scratch.filePath("song.vob");
        if (!make_song(vcd, true) || !make_song(vob, false)) {
            std::fprintf(stderr, "cannot make the test songs (ffmpeg)\n");
            return 1;
        }
        songs << vcd << vob;
    }
    playback::measure_loudness(songs.first(), 0); // GStreamer's registry and the file cache warm up
    std::printf("| %-36s | %10s | %9s | %9s | %8s | %8s |\n", "songs", "sound", "wall", "CPU", "x real", "per CPU");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", QByteArray(38, '-').constData(), QByteArray(12, '-').constData(),
                QByteArray(11, '-').constData(), QByteArray(11, '-').constData(), QByteArray(10, '-').constData(),
                QByteArray(10, '-').constData());
    for (const QString &song : std::as_const(songs))
        row(qPrintable(QStringLiteral("%1, one at a time").arg(song.section('/', -1))), run({song}, 3, 1));
    if (songs.size() >= 2) {
        row("all, one at a time", run(songs, 2, 1));
        row("all, two at once", run(songs, 2, 2));
    }
    // How loud the songs are, and what the default target makes of them.
    std::vector<double> levels;
    // This is a separate, untimed pass, and songs that fail to measure are left out of the levels.
    for (const QString &song : std::as_const(songs))
        if (const auto l = playback::measure_loudness(song, 0); l.outcome == playback::Loudness::Outcome::Measured)
            levels.push_back(l.lufs);
    std::sort(levels.begin(), levels.end());
    if (!levels.empty()) {
        const auto below = std::count_if(levels.begin(), levels.end(),
                                         [](double l) { return l < playback::kDefaultTargetLufs - 0.5; });
        // levels[size/2] is the upper middle for an even count, so with two songs the "median" is
        // the louder one. below counts songs more than 0.5 LU quieter than the default target.
        std::printf("\nloudness of the %zu songs (vocal version): min %.1f, median %.1f, max %.1f LUFS; "
                    "%td quieter than the default target %.0f LUFS\n",
                    levels.size(), levels.front(), levels[levels.size() / 2], levels.back(), below,
                    playback::kDefaultTargetLufs);
    }
    return 0;
}
