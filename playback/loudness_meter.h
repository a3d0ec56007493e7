#pragma once
// The integrated loudness (EBU R 128, measured by libebur128) of one version of a song as the
// room plays it at full volume: the version chosen the way the engine chooses it (a stream,
// or one side of a stereo stream heard on both speakers), the file decoded as fast as the
// machine goes, the picture not decoded at all. Synchronous: run it off the UI thread.

#include <QString>

#include <atomic>

namespace playback {

struct Loudness {
    enum class Outcome {
        Measured,  // lufs holds the song's loudness
        Silent,    // sound, but too quiet to measure (digital silence)
        Failed,    // the file cannot be read, has no sound, or stopped moving; error says why
        Cancelled, // asked to stop before the end
    };
    Outcome outcome = Outcome::Failed;
    double lufs = 0;    // LUFS, Measured only
    double seconds = 0; // seconds of sound measured
    QString error;
};

// Measures `path` on `channel` (0 or 1, the song's channel numbers). `cancel` is read between
// short waits; setting it ends the measurement within a fraction of a second.
Loudness measure_loudness(const QString &path, int channel, const std::atomic<bool> *cancel = nullptr);

// The relative volume (s_volume, percent; one percent is one decibel) that brings a song of
// `lufs` to `targetLufs`: louder songs are turned down, quieter ones stay at 100, the most.
int volume_for_loudness(double lufs, double targetLufs);

// The loudness every song is brought to when nothing else is set, LUFS.
inline constexpr double kDefaultTargetLufs = -18.0;

} // namespace playback
