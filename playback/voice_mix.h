#pragma once
// The atmosphere's mix: up to kMaxVoices clips playing at once, each at its own gain, summed
// block by block. A clip started while kMaxVoices play makes the oldest give way (faded out
// over a few milliseconds, so it stops without a click). Started from any thread, mixed on
// the output's streaming thread.

#include "sound_clip.h"

#include <memory>
#include <mutex>
#include <vector>

namespace playback {

class VoiceMix {
public:
    static constexpr int kMaxVoices = 3;
    static constexpr long kGiveWayFrames = SoundClip::kRate / 100; // 10 ms

    // Starts `clip` at `gain` (a factor); `tag` names it for voices().
    void start(std::shared_ptr<const SoundClip> clip, float gain, int tag);
    // The next `frames` stereo frames of the sum, interleaved, into `out`.
    void mix(float *out, long frames);
    // The tags of the clips playing, oldest first (one giving way is no longer counted).
    std::vector<int> voices() const;

private:
    struct Voice {
        std::shared_ptr<const SoundClip> clip;
        long at = 0;         // next frame
        float gain = 1.0f;
        int tag = 0;
        long fade_left = -1; // frames until silent while giving way; -1 while playing
    };
    mutable std::mutex mutex_;
    std::vector<Voice> voices_; // oldest first
};

} // namespace playback
