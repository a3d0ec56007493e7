// Live singing figures, on the singing fixtures (tools/demo/singing_fixture.cpp):
//   1. the score table worked out offline (each microphone recording tracked and scored with
//      no engine and no echo gate): agreement, lag and score, so the gate's part shows;
//   2. the same cases live: the engine plays the VideoCD song in real time (sound discarded)
//      with the recording as the microphone; score or reason, frames the echo gate took for the
//      speakers, and the CPU of the whole process beside the song played without listening;
//   3. with a private PulseAudio (a null sink "room", its monitor the microphone): the delay from
//      the room's sound to the microphone's hearing of it (the song played into the sink, the
//      microphone's sound matched against the played sound: the default latency_ms), and the
//      time from a tone entering the sound server to its pitch reaching heard() (for the strip).
// usage: bench_live_singing SINGING_FIXTURES [--no-pulse]

#include "../common/engine_bench.h"
#include "../../tests/live/private_pulse.h"
#include "../../tests/live/singing_media.h"

#include "playback/engine.h"
#include "playback/live_singing.h"
#include "playback/microphone.h"
#include "playback/played_sound.h"
#include "singing/pitch_tracker.h"
#include "singing/scorer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gst/gst.h>

#include <cmath>
#include <cstdio>
#include <map>

using playback::Engine;
using playback::EngineOptions;
using playback::LiveSinging;
using playback::MicrophoneSettings;

namespace {

struct Case {
    const char *name;
    const char *file;
    int key;
    bool vocal;
};
constexpr Case kCases[] = {
    {"in tune", "mic_in_tune.wav", 0, false},       {"an octave lower", "mic_octave_down.wav", 0, false},
    {"150 ms late", "mic_late_150ms.wav", 0, false}, {"two semitones flat", "mic_flat_2.wav", 0, false},
    {"silence", "mic_silence.wav", 0, false},       {"accompaniment only", "mic_band.wav", 0, false},
    {"key +2, sung +2", "mic_up_2.wav", 2, false},  {"original vocal on", "mic_in_tune.wav", 0, true},
};

QString verdictText(const std::optional<singing::SongScore> &verdict) {
    if (!verdict)
        return QStringLiteral("(not heard)");
    return verdict->score ? QStringLiteral("%1 %2").arg(*verdict->score).arg(verdict->word) : QStringLiteral("none: ") + verdict->reason;
}

// The recording decoded to the tracker's rate, as the file microphone hears it.
std::vector<float> decoded(const QString &path) {
    MicrophoneSettings settings;
    settings.kind = MicrophoneSettings::Kind::File;
    settings.source = path;
    playback::Microphone microphone(settings);
    QString problem;
    if (!microphone.open(&problem))
        return {};
    std::vector<float> sound;
    for (double at = 0; at < 10.5; at += 0.05) {
        const auto heard = microphone.take(at);
        sound.insert(sound.end(), heard.samples.begin(), heard.samples.end());
    }
    return sound;
}

void offlineTable(const singing::Melody &melody) {
    std::printf("\n1. Offline (no engine, no echo gate): tracker + scorer on each recording\n");
    std::printf("| microphone hears | agreement | best lag | score |\n|---|---|---|---|\n");
    for (const Case &c : kCases) {
        if (c.vocal)
            continue;
        const std::vector<float> sound = decoded(singingmedia::path(QString::fromLatin1(c.file)));
        singing::PitchTracker tracker;
        std::vector<singing::PitchFrame> frames;
        tracker.push(sound.data(), sound.size(), frames);
        singing::SongScorer scorer(melody);
        for (std::size_t i = 0; i < frames.size(); ++i)
            scorer.hear(int(i) - singing::PitchTracker::kLagFrames, frames[i].cents, c.key);
        const auto [lag, agreement] = scorer.bestAgreement(melody.frameCount());
        singing::SongScorer::Facts facts;
        facts.played_seconds = 10;
        const singing::SongScore score = scorer.finish(facts);
        std::printf("| %s | %.3f | %+d ms | %s |\n", c.name, agreement, lag * 10, qPrintable(verdictText(score)));
    }
}

// Plays the song once in real time; with `microphone`, the live singing listens to it.
struct Run {
    std::optional<singing::SongScore> verdict;
    int echo = 0;
    double cpu = 0;
};
Run playSong(const std::optional<Case> &c, const singing::Melody &melody) {
    Engine engine(bench::audio(EngineOptions::Audio::Null));
    std::unique_ptr<LiveSinging> live;
    if (c) {
        MicrophoneSettings settings;
        settings.kind = MicrophoneSettings::Kind::File;
        settings.source = singingmedia::path(QString::fromLatin1(c->file));
        live = std::make_unique<LiveSinging>(engine, settings);
    }
    Run run;
    const double before = bench::cpu_seconds();
    if (!bench::load(engine, singingmedia::path(QStringLiteral("song.dat"))))
        return run;
    engine.set_key(c ? c->key : 0);
    engine.select_channel(c && c->vocal ? 0 : 1);
    if (live)
        live->songStarted(melody, 0);
    bench::wait_for([&] { return engine.completion_code() == 1; }, 60000);
    if (live) {
        run.verdict = live->songEnded(false);
        run.echo = live->echoFrames();
    }
    run.cpu = bench::cpu_seconds() - before;
    return run;
}

void liveTable(const singing::Melody &melody) {
    std::printf("\n2. Live: the engine plays the 10 s VideoCD song, the recording is the microphone\n");
    const double plain1 = playSong(std::nullopt, melody).cpu;
    std::printf("| microphone hears | verdict | frames taken for the speakers | CPU s (song alone: %.2f s",
                plain1);
    std::vector<double> plain{plain1}, listening;
    std::vector<std::pair<const Case *, Run>> runs;
    for (const Case &c : kCases)
        runs.emplace_back(&c, playSong(c, melody));
    plain.push_back(playSong(std::nullopt, melody).cpu);
    std::printf(", again %.2f s) |\n|---|---|---|---|\n", plain.back());
    for (const auto &[c, run] : runs) {
        std::printf("| %s | %s | %d | %.2f |\n", c->name, qPrintable(verdictText(run.verdict)), run.echo, run.cpu);
        listening.push_back(run.cpu);
    }
    const double alone = bench::median(plain), heard = bench::median(listening);
    std::printf("CPU of live scoring: %.2f s over 10 s (median %.2f s with, %.2f s without) = %.1f %% of a core\n",
                heard - alone, heard, alone, (heard - alone) / 10 * 100);
}

// The delay between the song's sound and the microphone's hearing of it: the song plays into
// the private server's sink, its monitor is heard with no latency allowed, and the heard sound
// is matched against the played sound at lags of 0..400 ms.
void latencyOfTheEcho() {
    EngineOptions options = bench::audio(EngineOptions::Audio::Device);
    Engine engine(options);
    auto played = std::make_shared<playback::PlayedSound>();
    engine.set_played_sound(played);
    MicrophoneSettings settings;
    settings.source = pulsetest::PrivatePulse::monitor();
    settings.latency_ms = 0;
    playback::Microphone microphone(settings);
    QString problem;
    if (!microphone.open(&problem) || !bench::load(engine, singingmedia::path(QStringLiteral("song.dat")))) {
        std::printf("cannot listen: %s\n", qPrintable(problem));
        return;
    }
    engine.select_channel(0);
    std::map<long long, float> heard; // sample number on the song's clock
    QElapsedTimer clock;
    clock.start();
    std::vector<double> lags;
    double nextCheck = 3.0;
    while (engine.completion_code() == 0 && clock.elapsed() < 30000) {
        bench::wait_for([] { return false; }, 50);
        const auto sound = microphone.take(engine.position());
        const long long first = std::llround(sound.position * playback::PlayedSound::kRate);
        for (std::size_t i = 0; i < sound.samples.size(); ++i)
            heard[first + (long long)i] = sound.samples[i];
        const double now = engine.position();
        if (now < nextCheck || now > 9.5)
            continue;
        nextCheck = now + 1.0;
        // The newest 2 s of played sound against what was heard for those positions, moved by the lag.
        const int span = 2 * playback::PlayedSound::kRate;
        auto reference = std::vector<float>(std::size_t(span));
        if (!played->read(now - 0.5, span, reference.data()))
            continue;
        const long long end = std::llround((now - 0.5) * playback::PlayedSound::kRate);
        double best = -1;
        int bestLag = 0;
        for (int lagMs = 0; lagMs <= 400; lagMs += 1) {
            const long long shift = lagMs * playback::PlayedSound::kRate / 1000;
            double dot = 0, energy = 0;
            for (int i = 0; i < span; i += 2) {
                const auto it = heard.find(end - span + i - shift);
                if (it == heard.end())
                    continue;
                dot += double(it->second) * reference[std::size_t(i)];
                energy += double(it->second) * it->second;
            }
            const double score = energy > 0 ? dot / std::sqrt(energy) : 0;
            if (score > best) {
                best = score;
                bestLag = lagMs;
            }
        }
        lags.push_back(bestLag);
    }
    std::printf("song's sound → heard by the microphone: median %.0f ms (", bench::median(lags));
    for (double lag : lags)
        std::printf(" %.0f", lag);
    std::printf(" ms); heard in the room as latency_ms\n");
}

// A tone turned on in a player of the private server's sink, until its pitch comes out of heard().
void pitchOnTheScreen() {
    Engine engine(bench::audio(EngineOptions::Audio::Null));
    MicrophoneSettings settings;
    settings.source = pulsetest::PrivatePulse::monitor();
    LiveSinging live(engine, settings);
    GstElement *tone = gst_parse_launch("audiotestsrc freq=440 volume=0.3 ! volume name=gate mute=true ! "
                                        "pulsesink device=room buffer-time=20000 latency-time=5000",
                                        nullptr);
    GstElement *gate = gst_bin_get_by_name(GST_BIN(tone), "gate");
    gst_element_set_state(tone, GST_STATE_PLAYING);
    if (!live.listening() || !bench::load(engine, singingmedia::path(QStringLiteral("song.dat")))) {
        std::printf("cannot listen\n");
        return;
    }
    engine.select_channel(1);
    live.songStarted(std::nullopt, 0);
    QElapsedTimer clock;
    bool toneOn = false;
    qint64 onAt = 0;
    std::vector<double> times;
    QObject::connect(&live, &LiveSinging::heard, [&](const QVector<singing::HeardFrame> &frames) {
        for (const auto &frame : frames) {
            if (toneOn && onAt && std::abs(frame.cents - 6900) <= 50) {
                times.push_back(double(clock.nsecsElapsed() - onAt) / 1e6);
                onAt = 0;
            }
        }
    });
    clock.start();
    for (int round = 0; round < 12 && engine.completion_code() == 0; ++round) {
        bench::wait_for([] { return false; }, 250);
        toneOn = true;
        onAt = clock.nsecsElapsed();
        g_object_set(gate, "mute", FALSE, nullptr);
        bench::wait_for([&] { return onAt == 0; }, 400);
        g_object_set(gate, "mute", TRUE, nullptr);
        toneOn = false;
    }
    live.songEnded(true);
    gst_element_set_state(tone, GST_STATE_NULL);
    gst_object_unref(gate);
    gst_object_unref(tone);
    std::sort(times.begin(), times.end());
    std::printf("tone into the sound server → its pitch in heard(): median %.0f ms, range %.0f–%.0f ms (%zu tones)\n",
                bench::median(times), times.empty() ? -1 : times.front(), times.empty() ? -1 : times.back(), times.size());
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_live_singing SINGING_FIXTURES [--no-pulse]\n");
        return 2;
    }
    qputenv("SONGBOOTH_SINGING_FIXTURES", argv[1]);
    gst_init(nullptr, nullptr);
    const auto melody = singingmedia::melodyOfNotes();
    if (!melody) {
        std::fprintf(stderr, "no notes.tsv in %s\n", argv[1]);
        return 1;
    }
    offlineTable(*melody);
    liveTable(*melody);
    if (argc > 2 && QByteArray(argv[2]) == "--no-pulse")
        return 0;
    pulsetest::PrivatePulse pulse;
    if (!pulse.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(pulse.problem()));
        return 1;
    }
    std::printf("\n3. Through a private PulseAudio (null sink, its monitor as the microphone)\n");
    for (int i = 0; i < 2; ++i)
        latencyOfTheEcho();
    pitchOnTheScreen();
    return 0;
}
