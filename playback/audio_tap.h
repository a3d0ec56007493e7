#pragma once
// Keeps the newest two seconds of the sound that reached the output, mixed to one channel,
// and measures how much of it is one tone. Written by the streaming thread, read by anyone.

#include <mutex>
#include <vector>

namespace playback {

class AudioTap {
public:
    // Interleaved float samples of `channels` channels at `rate` Hz.
    void push(const float *samples, int frames, int channels, int rate);
    void clear();
    // Goertzel power at `hz` over the newest `windowMs` relative to the window's total power:
    // about 1 for a pure tone at hz, 0 for silence or other tones.
    double tone_power(double hz, int windowMs) const;
    // Loudness of the newest `windowMs`: RMS in dB below full scale (-inf dB is reported as -200).
    double level_db(int windowMs) const;
    // The frequency of the tone in the newest `windowMs`, from the time between its first and
    // last rising zero crossing (interpolated between samples); 0 with fewer than three crossings.
    double frequency(int windowMs) const;
    long long frames_seen() const; // since the last clear()
    double seconds_seen() const;

private:
    mutable std::mutex mutex_;
    std::vector<float> ring_; // mono mix, newest at end_ - 1
    size_t end_ = 0;          // index one past the newest sample
    size_t filled_ = 0;
    int rate_ = 0;
    long long seen_ = 0;
};

} // namespace playback
