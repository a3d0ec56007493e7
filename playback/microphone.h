#pragma once
// The room's microphone: the sound server's capture source (GStreamer's pulsesrc; PipeWire's
// Pulse server works the same), brought to mono at singing::PitchTracker's rate and placed on
// the song's clock. It is never played back: the room's own mixer does that.
//
// Which source: house.ini [microphone] source= (absent: the system's default source; "none":
// no microphone), overridden by the environment variable SONGBOOTH_MICROPHONE:
//   none           no microphone
//   pulse:SOURCE   the sound server's source SOURCE ("pulse:" alone: the default source)
//   file:PATH      an audio file played in real time whose time 0 is the song's time 0 (tests,
//                  benchmarks): the sound at the song's position is heard at that position
// latency_ms= is the time between the song's sound leaving the room's output and the
// microphone's sound of it reaching the program (kDefaultLatencyMs, measured here); the
// sound heard is placed that much earlier on the song's clock.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace playback {

struct MicrophoneSettings {
    enum class Kind { Off, Pulse, File };
    // Measured with bench_live_singing through a private PulseAudio (README, Benchmarks).
    static constexpr int kDefaultLatencyMs = 50;

    Kind kind = Kind::Pulse;
    QString source; // Pulse: the source's name (empty: the default); File: the path
    int latency_ms = kDefaultLatencyMs;

    // From house.ini's values (nullopt: not written there), then SONGBOOTH_MICROPHONE.
    static MicrophoneSettings from(const std::optional<QString> &houseSource, std::optional<int> latencyMs);
    QString describe() const; // for the log
};

class Microphone {
public:
    static constexpr int kRate = 16000;

    explicit Microphone(MicrophoneSettings settings);
    ~Microphone();
    Microphone(const Microphone &) = delete;
    Microphone &operator=(const Microphone &) = delete;

    // Starts listening. False, with `problem` set, when the source cannot be opened (no sound
    // server, a missing GStreamer element, an unreadable file).
    bool open(QString *problem);
    // Why the open microphone stopped (the sound server went away); empty while it works.
    QString failure();

    struct Heard {
        std::vector<float> samples; // mono at kRate
        double position = 0;        // the song's position (seconds) of samples[0]
    };
    // The sound heard since the last call, placed on the song's clock: the song is at
    // `songPosition` now.
    Heard take(double songPosition);
    // Forgets what was heard so far (the song paused, or between songs).
    void drop();

private:
    struct Source;
    struct PulseSource;
    struct FileSource;
    MicrophoneSettings settings_;
    std::unique_ptr<Source> source_;
};

} // namespace playback
