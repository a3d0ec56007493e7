/*
 * Mixes each pushed block to one channel, stores it in a ring that holds two seconds at the
 * current rate, and measures the newest samples for loudness, zero-crossing frequency and Goertzel
 * tone power. push writes at end_ and raises filled_ until it reaches the ring's size. Each reader
 * turns windowMs into a sample count using rate_, caps it at filled_, and walks forward from end_
 * minus that count, modulo the ring size. Every member takes the one mutex, so a reader sees a
 * block either fully pushed or not at all.
 */
#include "audio_tap.h"

#include <algorithm>
#include <cmath>

namespace playback {

void AudioTap::push(const float *samples, int frames, int channels, int rate) {
    if (frames <= 0 || channels <= 0 || rate <= 0)
        return;
    std::lock_guard lock(mutex_);
    // A change of rate reallocates the ring as two seconds at the new rate (96000 slots at 48000
    // Hz) and empties it.
    if (rate != rate_) {
        rate_ = rate;
        ring_.assign(size_t(rate) * 2, 0.0f);
        end_ = filled_ = 0;
    }
    for (int frame = 0; frame < frames; ++frame) {
        float mixed = 0;
        for (int channel = 0; channel < channels; ++channel)
            mixed += samples[frame * channels + channel];
        ring_[end_] = mixed / float(channels);
        end_ = (end_ + 1) % ring_.size();
    }
    // filled_ stops at the ring's size once the oldest samples are being overwritten.
    filled_ = std::min(ring_.size(), filled_ + size_t(frames));
    seen_ += frames;
}

void AudioTap::clear() {
    std::lock_guard lock(mutex_);
    end_ = filled_ = 0;
    seen_ = 0;
}

double AudioTap::seconds_seen() const {
    std::lock_guard lock(mutex_);
    return rate_ > 0 ? double(seen_) / rate_ : 0.0;
}

long long AudioTap::frames_seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

double AudioTap::level_db(int windowMs) const {
    std::lock_guard lock(mutex_);
    // The window in samples, such as 48000 Hz × 200 ms = 9600, never more than has been filled; an
    // empty window or pure silence reports -200.
    const size_t count = rate_ > 0 ? std::min(filled_, size_t(double(rate_) * windowMs / 1000.0)) : 0;
    double energy = 0;
    for (size_t i = 0, at = (end_ + ring_.size() - count) % std::max<size_t>(ring_.size(), 1); i < count; ++i) {
        const double x = ring_[(at + i) % ring_.size()];
        energy += x * x;
    }
    return count && energy > 0 ? 10.0 * std::log10(energy / double(count)) : -200.0;
}

double AudioTap::frequency(int windowMs) const {
    std::lock_guard lock(mutex_);
    if (rate_ <= 0 || windowMs <= 0)
        return 0;
    const size_t count = std::min(filled_, size_t(double(rate_) * windowMs / 1000.0));
    const size_t start = (end_ + ring_.size() - count) % ring_.size();
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < count; ++i) {
        const double before = ring_[(start + i - 1) % ring_.size()];
        const double now = ring_[(start + i) % ring_.size()];
        if (before < 0 && now >= 0) {
            // Linear interpolation: before = -0.5 and now = 0.5 put the crossing half a sample
            // after i - 1. The result is never negative, so -1 can mark no crossing yet.
            const double at = double(i - 1) + before / (before - now); // where the line crosses 0
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // crossings - 1 whole periods span last - first samples: 5 crossings 48 samples apart at 48000
    // Hz give 4 × 48000 / 192 = 1000 Hz.
    return crossings >= 3 && last > first ? (crossings - 1) * rate_ / (last - first) : 0.0;
}

double AudioTap::tone_power(double hz, int windowMs) const {
    std::lock_guard lock(mutex_);
    if (rate_ <= 0 || windowMs <= 0)
        return 0;
    const size_t count = std::min(filled_, size_t(double(rate_) * windowMs / 1000.0));
    if (count < 16)
        return 0;
    const double omega = 2.0 * M_PI * hz / rate_;
    const double coefficient = 2.0 * std::cos(omega);
    double previous = 0, beforePrevious = 0, energy = 0;
    const size_t start = (end_ + ring_.size() - count) % ring_.size();
    for (size_t i = 0; i < count; ++i) {
        const double x = ring_[(start + i) % ring_.size()];
        // Goertzel recurrence s[n] = x + 2cos(ω)·s[n-1] − s[n-2]; energy sums the same samples so
        // the result can be normalised.
        const double current = x + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
        energy += x * x;
    }
    if (energy <= 1e-12)
        return 0;
    // The squared magnitude of the bin at hz comes from the last two states. Dividing by N·energy
    // brings a pure tone at hz to about 1.
    const double power = previous * previous + beforePrevious * beforePrevious
                         - coefficient * previous * beforePrevious;
    // A sine of amplitude A gives power (A·N/2)² and energy A²·N/2.
    return std::clamp(2.0 * power / (double(count) * energy), 0.0, 1.0);
}

} // namespace playback
