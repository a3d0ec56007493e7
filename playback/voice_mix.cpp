/*
 * start appends a voice and, when kMaxVoices already play, sets the oldest playing one to fade
 * out. mix zeroes the block, adds every voice under the same mutex, then removes voices that
 * reached their clip's end or finished fading.
 */
#include "voice_mix.h"

#include <algorithm>

namespace playback {

void VoiceMix::start(std::shared_ptr<const SoundClip> clip, float gain, int tag) {
    if (!clip || clip->frames() == 0)
        return;
    std::lock_guard lock(mutex_);
    const auto playing = [](const Voice &v) { return v.fade_left < 0; };
    if (std::count_if(voices_.begin(), voices_.end(), playing) >= kMaxVoices)
        std::find_if(voices_.begin(), voices_.end(), playing)->fade_left = kGiveWayFrames;
    voices_.push_back(Voice{std::move(clip), 0, gain, tag, -1});
}

void VoiceMix::mix(float *out, long frames) {
    std::fill(out, out + frames * SoundClip::kChannels, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice &voice : voices_) {
        const float *samples = voice.clip->samples.data();
        // Shorter than `frames` when the clip ends inside the block; the rest stays silent for
        // this voice.
        const long count = std::min(frames, voice.clip->frames() - voice.at);
        for (long i = 0; i < count; ++i) {
            float gain = voice.gain;
            if (voice.fade_left >= 0) {
                // Gain falls by 1/kGiveWayFrames per frame; at fade_left 0 the voice is silent and
                // erased after this block.
                gain *= float(voice.fade_left) / float(kGiveWayFrames);
                if (voice.fade_left > 0)
                    --voice.fade_left;
            }
            const size_t from = size_t(voice.at + i) * SoundClip::kChannels;
            out[i * 2] += gain * samples[from];
            out[i * 2 + 1] += gain * samples[from + 1];
        }
        voice.at += count;
    }
    std::erase_if(voices_, [](const Voice &v) { return v.at >= v.clip->frames() || v.fade_left == 0; });
}

std::vector<int> VoiceMix::voices() const {
    std::lock_guard lock(mutex_);
    std::vector<int> tags;
    for (const Voice &voice : voices_)
        if (voice.fade_left < 0)
            tags.push_back(voice.tag);
    return tags;
}

} // namespace playback
