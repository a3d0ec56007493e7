/*
 * Keeps the last played samples in a ring addressed by absolute sample number, so push and read
 * agree on positions without a separate cursor.
 */
#include "played_sound.h"

#include <algorithm>
#include <cmath>

namespace playback {

void PlayedSound::clear() {
    std::lock_guard lock(mutex_);
    first_ = end_ = 0;
    start_ = 0;
}

void PlayedSound::set_start(double streamSeconds) {
    std::lock_guard lock(mutex_);
    start_ = streamSeconds;
}

void PlayedSound::push(const float *samples, long count, double streamSeconds) {
    std::lock_guard lock(mutex_);
    // `at` is this block's absolute sample number; landing more than 160 samples (10 ms at 16000)
    // away from end_ drops everything kept.
    const long long at = std::llround(streamSeconds * kRate);
    // A few samples of rounding either way still follow on.
    if (end_ == first_ || std::llabs(at - end_) > kRate / 100)
        first_ = end_ = at;
    const long long size = (long long)ring_.size();
    for (long i = 0; i < count; ++i)
        ring_[std::size_t(((end_ + i) % size + size) % size)] = samples[i];
    end_ += count;
    // Anything more than one ring length behind end_ has been overwritten, so it leaves the kept
    // range.
    first_ = std::max(first_, end_ - size);
}

bool PlayedSound::read(double songSeconds, int count, float *out) const {
    std::lock_guard lock(mutex_);
    const long long end = std::llround((songSeconds + start_) * kRate);
    const long long from = end - count;
    if (from < first_ || end > end_ || end_ == first_)
        return false;
    const long long size = (long long)ring_.size();
    for (int i = 0; i < count; ++i)
        out[i] = ring_[std::size_t(((from + i) % size + size) % size)];
    return true;
}

} // namespace playback
