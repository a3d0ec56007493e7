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
// usage: bench_live_singing SINGING_FIXTURES [--no-pulse | --pulse-only]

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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// A click track: 8 ms bursts of noise at irregular times, so that the played sound and the
// heard sound line up at one lag only (the songs' music repeats itself every beat).
QString writeClickTrack(const QString &folder) {
    constexpr int rate = 48000;
    std::vector<qint16> samples(std::size_t(10 * rate), 0);
    std::srand(7);
    for (double at = 0.3; at < 9.8; at += 0.15 + 0.3 * (std::rand() / double(RAND_MAX))) {
        for (int i = 0; i < rate * 8 / 1000; ++i)
            samples[std::size_t(at * rate) + std::size_t(i)] = qint16(std::rand() % 32000 - 16000);
    }
    const QString path = QDir(folder).filePath(QStringLiteral("clicks.wav"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const auto put32 = [&](quint32 v) { file.write(reinterpret_cast<const char *>(&v), 4); };
    const auto put16 = [&](quint16 v) { file.write(reinterpret_cast<const char *>(&v), 2); };
    const quint32 bytes = quint32(samples.size() * 2);
    file.write("RIFF");
    put32(36 + bytes);
    file.write("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    file.write("data");
    put32(bytes);
    file.write(reinterpret_cast<const char *>(samples.data()), bytes);
    return path;
}

// The delay between the room's sound and the microphone's hearing of it: a click track plays
// through the engine into the private server's sink, its monitor is heard with no latency
// allowed, and the heard sound is matched against the played sound (2 s windows) at lags of
// 0..400 ms.
void latencyOfTheEcho(const QString &clicks) {
    Engine engine(bench::audio(EngineOptions::Audio::Device));
    auto played = std::make_shared<playback::PlayedSound>();
    engine.set_played_sound(played);
    MicrophoneSettings settings;
    settings.source = pulsetest::PrivatePulse::monitor();
    settings.latency_ms = 0;
    playback::Microphone microphone(settings);
    QString problem;
    if (!microphone.open(&problem) || !bench::load(engine, clicks)) {
        std::printf("cannot listen: %s\n", qPrintable(problem));
        return;
    }
    engine.select_channel(0);
    constexpr int rate = playback::PlayedSound::kRate;
    std::vector<float> heard(std::size_t(12 * rate), 0.f); // by sample on the song's clock
    std::vector<std::pair<double, std::vector<float>>> references; // window end, played sound
    double nextWindow = 3.0;
    QElapsedTimer clock;
    clock.start();
    while (engine.completion_code() == 0 && clock.elapsed() < 30000) {
        bench::wait_for([] { return false; }, 50);
        const double now = engine.position();
        const auto sound = microphone.take(now);
        const long long first = std::llround(sound.position * rate);
        for (std::size_t i = 0; i < sound.samples.size(); ++i)
            if (first + (long long)i >= 0 && first + (long long)i < (long long)heard.size())
                heard[std::size_t(first + (long long)i)] = sound.samples[i];
        if (now >= nextWindow && now < 9.0) {
            std::vector<float> window(std::size_t(2 * rate));
            if (played->read(now - 0.6, 2 * rate, window.data()))
                references.emplace_back(now - 0.6, std::move(window));
            nextWindow = now + 1.5;
        }
    }
    std::vector<double> lags;
    for (const auto &[end, reference] : references) {
        const long long from = std::llround(end * rate) - (long long)reference.size();
        double best = -1;
        int bestLag = 0;
        for (int lagMs = 0; lagMs <= 400; ++lagMs) {
            const long long shift = lagMs * rate / 1000;
            double dot = 0, energy = 1e-12;
            for (std::size_t i = 0; i < reference.size(); ++i) {
                const float h = heard[std::size_t(from + shift + (long long)i)];
                dot += double(h) * reference[i];
                energy += double(h) * h;
            }
            if (dot / std::sqrt(energy) > best) {
                best = dot / std::sqrt(energy);
                bestLag = lagMs;
            }
        }
        lags.push_back(bestLag);
    }
    std::printf("room's sound → heard by the microphone: median %.0f ms (windows:", bench::median(lags));
    for (double lag : lags)
        std::printf(" %.0f", lag);
    std::printf(" ms)\n");
}

// A tone turned on in a player of the private server's sink, until its pitch comes out of
// heard(); a second capture of the same source notes when the tone's first sound reaches the
// program, which splits the time into the sound server's part and the live singing's.
void pitchOnTheScreen() {
    Engine engine(bench::audio(EngineOptions::Audio::Null));
    MicrophoneSettings settings;
    settings.source = pulsetest::PrivatePulse::monitor();
    LiveSinging live(engine, settings);
    GstElement *tone = gst_parse_launch("audiotestsrc freq=440 volume=0.3 ! volume name=gate mute=true ! "
                                        "pulsesink device=room buffer-time=20000 latency-time=5000",
                                        nullptr);
    GstElement *probe = gst_parse_launch("pulsesrc device=room.monitor latency-time=10000 buffer-time=100000 ! "
                                         "audioconvert ! audio/x-raw,format=F32LE,channels=1 ! appsink name=sound sync=false",
                                         nullptr);
    GstElement *gate = gst_bin_get_by_name(GST_BIN(tone), "gate");
    GstElement *sound = gst_bin_get_by_name(GST_BIN(probe), "sound");
    QElapsedTimer clock;
    clock.start();
    struct Arrival {
        QElapsedTimer *clock;
        std::atomic<bool> armed{false};
        std::atomic<qint64> at{0};
    } arrival{&clock};
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink *sink, gpointer data) {
        auto *arrival = static_cast<Arrival *>(data);
        GstSample *sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_EOS;
        GstMapInfo map;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (arrival->armed && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto *samples = reinterpret_cast<const float *>(map.data);
            for (std::size_t i = 0; i < map.size / sizeof(float); ++i) {
                if (std::abs(samples[i]) > 0.05f) {
                    arrival->at = arrival->clock->nsecsElapsed();
                    arrival->armed = false;
                    break;
                }
            }
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sound), &callbacks, &arrival, nullptr);
    gst_element_set_state(tone, GST_STATE_PLAYING);
    gst_element_set_state(probe, GST_STATE_PLAYING);
    if (!live.listening() || !bench::load(engine, singingmedia::path(QStringLiteral("song.dat")))) {
        std::printf("cannot listen\n");
        return;
    }
    engine.select_channel(1);
    live.songStarted(std::nullopt, 0);
    bool toneOn = false;
    qint64 onAt = 0;
    std::vector<double> total, server, ours;
    QObject::connect(&live, &LiveSinging::heard, [&](const QVector<singing::HeardFrame> &frames) {
        for (const auto &frame : frames) {
            if (toneOn && onAt && std::abs(frame.cents - 6900) <= 50) {
                const qint64 now = clock.nsecsElapsed();
                total.push_back(double(now - onAt) / 1e6);
                if (arrival.at > onAt) {
                    server.push_back(double(arrival.at - onAt) / 1e6);
                    ours.push_back(double(now - arrival.at) / 1e6);
                }
                onAt = 0;
            }
        }
    });
    for (int round = 0; round < 12 && engine.completion_code() == 0; ++round) {
        bench::wait_for([] { return false; }, 250);
        toneOn = true;
        arrival.at = 0;
        arrival.armed = true;
        onAt = clock.nsecsElapsed();
        g_object_set(gate, "mute", FALSE, nullptr);
        bench::wait_for([&] { return onAt == 0; }, 400);
        g_object_set(gate, "mute", TRUE, nullptr);
        toneOn = false;
    }
    live.songEnded(true);
    gst_element_set_state(tone, GST_STATE_NULL);
    gst_element_set_state(probe, GST_STATE_NULL);
    gst_object_unref(gate);
    gst_object_unref(sound);
    gst_object_unref(tone);
    gst_object_unref(probe);
    const auto range = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? QStringLiteral("-") : QStringLiteral("median %1 ms (%2–%3)").arg(bench::median(v), 0, 'f', 0).arg(v.front(), 0, 'f', 0).arg(v.back(), 0, 'f', 0);
    };
    std::printf("tone into the sound server → its pitch in heard(): %s over %zu tones\n", qPrintable(range(total)),
                total.size());
    std::printf("  of it: into the server → its sound reaching the program %s; → its pitch in heard() %s\n",
                qPrintable(range(server)), qPrintable(range(ours)));
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_live_singing SINGING_FIXTURES [--no-pulse | --pulse-only]\n");
        return 2;
    }
    qputenv("SONGBOOTH_SINGING_FIXTURES", argv[1]);
    gst_init(nullptr, nullptr);
    const auto melody = singingmedia::melodyOfNotes();
    if (!melody) {
        std::fprintf(stderr, "no notes.tsv in %s\n", argv[1]);
        return 1;
    }
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (only != "--pulse-only") {
        offlineTable(*melody);
        liveTable(*melody);
    }
    if (only == "--no-pulse")
        return 0;
    pulsetest::PrivatePulse pulse;
    if (!pulse.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(pulse.problem()));
        return 1;
    }
    std::printf("\n3. Through a private PulseAudio (null sink, its monitor as the microphone)\n");
    QTemporaryDir folder;
    const QString clicks = writeClickTrack(folder.path());
    for (int i = 0; i < 3; ++i)
        latencyOfTheEcho(clicks);
    pitchOnTheScreen();
    return 0;
}
