// bench_atmosphere [ROUNDS]: the atmosphere sounds in a whole room (offscreen, the real engine
// and the atmosphere on their sound taps) playing the test media's 440 Hz songs.
//   onset: the key (F9-F12, a real key event to the focused screen) → the sound heard on the
//          atmosphere's tap (its newest 10 ms above -50 dBFS), less the sound's own lead (the
//          time its file takes to reach that level);
//   song:  the song's level and pitch on its own tap (200 ms windows) while the sound plays and
//          after it, against the same just before the press;
//   CPU:   what the atmosphere's output costs while it plays silence (a discarding sink).
// Each press is made on a song of its own (ordered while the one before ends), one second in. ROUNDS (default 5) presses of each sound.
// Needs $SONGBOOTH_FIXTURES (tools/make-fixtures).

#include "../common/engine_bench.h"
#include "../common/fixture_installation.h"

#include "room/play_screen.h"
#include "room/power_off.h"
#include "room/room.h"
#include "room/room_window.h"
#include "ui/notifier.h"

#include "playback/atmosphere.h"
#include "playback/engine.h"
#include "playback/sound_clip.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <vector>

using playback::Atmosphere;
using Audio = playback::EngineOptions::Audio;

namespace {

constexpr double kHeardDb = -50; // a 10 ms window this loud is the sound heard
constexpr double kSongHz = 440;

// Seconds from the start of `sound`'s file to its first 10 ms window at kHeardDb.
double leadOf(const Atmosphere &atmosphere, Atmosphere::Sound sound) {
    QFile file(atmosphere.source(sound));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const auto clip = playback::decode_sound_clip(file.readAll(), Atmosphere::kMaxSeconds, nullptr);
    const long window = playback::SoundClip::kRate / 100;
    for (long start = 0; clip && start + window <= clip->frames(); start += window / 10) {
        double sum = 0;
        for (long i = start; i < start + window; ++i) {
            const double mono = 0.5 * (clip->samples[size_t(i) * 2] + clip->samples[size_t(i) * 2 + 1]);
            sum += mono * mono;
        }
        if (10 * std::log10(sum / window + 1e-20) > kHeardDb)
            return double(start + window) / playback::SoundClip::kRate;
    }
    return 0;
}

struct Figures {
    std::vector<double> onsetMs;
    double levelDuring = 0, levelAfter = 0, pitchDuring = 0, pitchAfter = 0; // largest deviations
    int samples = 0;
};

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    catalogue::Installation inst;
    try {
        inst = bench::fixtureInstallation(dir);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_atmosphere: %s\n", error.what());
        return 1;
    }

    // The idle cost first: the atmosphere's output playing silence for 10 s, beside the same
    // 10 s without it.
    const auto cpuOver10s = [] {
        const double before = bench::cpu_seconds();
        bench::wait_for([] { return false; }, 10000);
        return bench::cpu_seconds() - before;
    };
    const double idleWithout = cpuOver10s();
    double idleWith = 0;
    {
        Atmosphere quiet(Audio::Null, dir.path());
        idleWith = cpuOver10s();
    }

    playback::Engine engine(bench::audio(Audio::Tap));
    Atmosphere atmosphere(Audio::Tap, dir.path());
    ui::RecordingNotifier notifier;
    room::RecordingPowerOff powerOff;
    room::RoomWindow window;
    room::Room room(window.canvas(), *inst.db, engine, notifier, powerOff, inst.settings);
    room.setAtmosphere(&atmosphere);
    window.show();
    room.start();
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);

    const Qt::Key keys[] = {Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
    const char *names[] = {"applause (F9)", "cheering (F10)", "whistle (F11)", "boos (F12)"};
    Figures figures[4];
    for (int round = 0; round < rounds; ++round) {
        for (int s = 0; s < 4; ++s) {
            Figures &f = figures[s];
            const qint64 song = 1 + (round * 4 + s) % 8;
            room.catalogue().orderSong(song);
            room.songOrdered(song);
            // The song starts when the one before ends (its tap starts again), or at once.
            if (bench::wait_for([&] { return engine.sound_seconds() < 0.5; }, 20000) < 0
                || bench::wait_for([&] { return engine.sound_seconds() > 1.0 && engine.tone_power(kSongHz) > 0.9; }, 20000) < 0
                || bench::wait_for([&] { return atmosphere.playing().empty() && atmosphere.sound_level(50) < -100; }, 10000) < 0) {
                std::fprintf(stderr, "round %d: the song or the silence did not come\n", round + 1);
                continue;
            }
            const double level0 = engine.sound_level(200), pitch0 = engine.tone_frequency(200);
            QTest::keyClick(window.focusWidget(), keys[s]);
            const double heard = bench::wait_for([&] { return atmosphere.sound_level(10) > kHeardDb; }, 5000);
            if (heard < 0) {
                std::fprintf(stderr, "round %d: %s was not heard\n", round + 1, names[s]);
                continue;
            }
            f.onsetMs.push_back(heard);
            const auto deviate = [&](double &level, double &pitch) {
                level = std::max(level, std::fabs(engine.sound_level(200) - level0));
                pitch = std::max(pitch, std::fabs(engine.tone_frequency(200) - pitch0) / pitch0 * 100);
            };
            // While the sound plays, every 50 ms of the song's sound.
            double next = engine.sound_seconds() + 0.2;
            while (!atmosphere.playing().empty() && engine.completion_code() == 0) {
                if (engine.sound_seconds() >= next) {
                    deviate(f.levelDuring, f.pitchDuring);
                    ++f.samples;
                    next += 0.05;
                }
                bench::wait_for([] { return false; }, 5);
            }
            // 250 ms after it, when the song is still on.
            const double after = engine.sound_seconds() + 0.25;
            bench::wait_for([&] { return engine.sound_seconds() >= after || engine.completion_code() != 0; }, 5000);
            if (engine.completion_code() == 0)
                deviate(f.levelAfter, f.pitchAfter);
        }
    }

    std::printf("%-16s %6s %8s %8s %8s %8s %10s %10s %10s %10s %8s\n", "sound", "presses", "lead ms", "onset",
                "max", "goal", "song dB", "dB after", "song %", "% after", "samples");
    std::printf("%-16s %6s %8s %8s %8s %8s %10s %10s %10s %10s %8s\n", "", "", "", "median", "", "ms", "during",
                "", "during", "", "");
    for (int s = 0; s < 4; ++s) {
        const Figures &f = figures[s];
        const double lead = leadOf(atmosphere, Atmosphere::kSounds[size_t(s)]) * 1000;
        std::vector<double> onsets;
        for (double ms : f.onsetMs)
            onsets.push_back(ms - lead);
        const double worst = onsets.empty() ? -1 : *std::max_element(onsets.begin(), onsets.end());
        std::printf("%-16s %6zu %8.1f %8.1f %8.1f %8d %10.3f %10.3f %10.3f %10.3f %8d\n", names[s], f.onsetMs.size(), lead,
                    bench::median(onsets), worst, 100, f.levelDuring, f.levelAfter, f.pitchDuring, f.pitchAfter, f.samples);
    }
    std::printf("\nsong: largest difference from the 200 ms before the press (goal 0.5 dB, 1 %%)\n");
    std::printf("CPU over 10 s: %.3f s without the atmosphere, %.3f s with its output playing silence\n", idleWithout,
                idleWith);
    return 0;
}
