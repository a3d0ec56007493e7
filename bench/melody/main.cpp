// Melody preparation speed: seconds of song prepared per second of wall time ("x real time")
// and per CPU second, split into decoding both versions (as the room plays them, at 16 kHz
// mono) and finding the voice (alignment, gain, subtraction, pitch tracking). One song at a
// time, each three times (the best run counts). Songs: those named on the command line (a
// VideoCD song's channels 0 = vocal, 1 = accompaniment, as the demo and the fixtures have
// them), or the singing test fixture's VideoCD and MPEG-2 song made afresh.
// usage: bench_melody [SONG...]

#include "../common/engine_bench.h"
#include "playback/song_versions.h"
#include "singing/pitch_tracker.h"
#include "singing/voice_difference.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Run {
    double sound = 0, decode = 0, find = 0, cpu = 0;
    QString verdict;
};

Run prepare(const QString &song) {
    Run best;
    for (int round = 0; round < 3; ++round) {
        Run run;
        const double cpu = bench::cpu_seconds();
        QElapsedTimer clock;
        clock.start();
        const playback::SongVersions versions = playback::decode_song_versions(song, 0, 1, singing::PitchTracker::kRate);
        run.decode = double(clock.nsecsElapsed()) / 1e9;
        if (versions.outcome != playback::SongVersions::Outcome::Decoded) {
            run.verdict = QStringLiteral("cannot decode: ") + versions.error;
            return run;
        }
        clock.restart();
        const singing::VoiceDifference found = singing::findVoice(versions.vocal, versions.accompaniment);
        run.find = double(clock.nsecsElapsed()) / 1e9;
        run.cpu = bench::cpu_seconds() - cpu;
        run.sound = double(versions.vocal.size()) / singing::PitchTracker::kRate;
        run.verdict = found.scorable() ? QStringLiteral("melody, %1 s voiced").arg(found.voiced_frames / 100.0, 0, 'f', 1)
                                       : found.reason();
        if (round == 0 || run.decode + run.find < best.decode + best.find)
            best = run;
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QStringList songs = bench::named_songs(argc, argv);
    if (songs.isEmpty()) {
        if (QProcess::execute(QStringLiteral(SINGING_FIXTURE_PROGRAM), {scratch.path()}) != 0) {
            std::fprintf(stderr, "cannot make the singing fixtures\n");
            return 1;
        }
        songs << scratch.filePath(QStringLiteral("song.dat")) << scratch.filePath(QStringLiteral("song.vob"));
    }
    playback::decode_song_versions(songs.first(), 0, 1, singing::PitchTracker::kRate); // registry and file cache warm up
    std::printf("| %-28s | %7s | %8s | %8s | %8s | %7s | %7s | %s\n", "song", "sound", "decode", "voice", "total",
                "x real", "per CPU", "result");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", QByteArray(30, '-').constData(), QByteArray(9, '-').constData(),
                QByteArray(10, '-').constData(), QByteArray(10, '-').constData(), QByteArray(10, '-').constData(),
                QByteArray(9, '-').constData(), QByteArray(9, '-').constData());
    Run all;
    for (const QString &song : std::as_const(songs)) {
        const Run r = prepare(song);
        const double total = r.decode + r.find;
        std::printf("| %-28s | %5.1f s | %6.3f s | %6.3f s | %6.3f s | %6.0fx | %6.0fx | %s\n",
                    qPrintable(song.section('/', -1).left(28)), r.sound, r.decode, r.find, total,
                    total > 0 ? r.sound / total : 0.0, r.cpu > 0 ? r.sound / r.cpu : 0.0, qPrintable(r.verdict));
        all.sound += r.sound;
        all.decode += r.decode;
        all.find += r.find;
        all.cpu += r.cpu;
    }
    if (songs.size() > 1) {
        const double total = all.decode + all.find;
        std::printf("| %-28s | %5.0f s | %6.2f s | %6.2f s | %6.2f s | %6.0fx | %6.0fx |\n", "all", all.sound, all.decode,
                    all.find, total, all.sound / total, all.sound / all.cpu);
    }
    return 0;
}
