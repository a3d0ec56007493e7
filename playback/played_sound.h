#pragma once
// The sound the room plays, as the room's speakers play it (after the version, key and volume),
// kept for a few seconds as mono samples at kRate and found by the song's position: the live
// singing compares the microphone with it to tell the speakers' echo from a singer. The
// song's pipeline writes it on its streaming thread; anyone reads it.

#include <mutex>
#include <vector>

namespace playback {

class PlayedSound {
public:
    static constexpr int kRate = 16000;
    static constexpr int kKeptSeconds = 4;

    // A new song: nothing played yet.
    void clear();
    // The stream time (seconds) at which the song's position 0 lies (the file's first time stamp).
    void set_start(double streamSeconds);
    // `count` samples played from stream time `streamSeconds` on. Sound that does not follow
    // on from what is kept (a seek, a new segment) starts the store afresh.
    void push(const float *samples, long count, double streamSeconds);
    // The `count` samples that end at song position `songSeconds`; false when they are not
    // all kept (not played yet, or too long ago).
    bool read(double songSeconds, int count, float *out) const;

private:
    mutable std::mutex mutex_;
    std::vector<float> ring_ = std::vector<float>(std::size_t(kRate) * kKeptSeconds);
    long long first_ = 0; // sample number (from stream time 0) of the oldest kept sample
    long long end_ = 0;   // one past the newest
    double start_ = 0;
};

} // namespace playback
