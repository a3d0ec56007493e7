/*
 * Decides whether a voiced microphone frame is a singer or the speakers' echo. The constructor
 * precomputes a Hann window and 48 probe frequencies. singerHeard() uses power() (a Goertzel
 * filter) at those probes to estimate the echo gain, then at the heard pitch's harmonics. It keeps
 * no state between calls.
 */
#include "echo_gate.h"

#include "melody.h"
#include "pitch_tracker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace singing {

namespace {
constexpr double kHighestHarmonicHz = 4000;
constexpr int kHarmonics = 8;
constexpr int kProbes = 48;
constexpr double kLowestProbeHz = 90;
constexpr double kHighestProbeHz = 4000;
} // namespace

EchoGate::EchoGate() : hann_(kWindow) {
    for (int i = 0; i < kWindow; ++i)
        hann_[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kWindow - 1)));
    // Log-spaced probes, so each octave of the spectrum weighs the same.
    for (int i = 0; i < kProbes; ++i)
        probes_.push_back(kLowestProbeHz * std::pow(kHighestProbeHz / kLowestProbeHz, double(i) / (kProbes - 1)));
}

double EchoGate::power(const float *samples, double hz) const {
    const double w = 2 * std::numbers::pi * hz / PitchTracker::kRate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < kWindow; ++i) {
        // This is the Goertzel recurrence for one frequency. The closing expression on the next
        // lines gives the squared magnitude of the windowed samples at `hz`.
        const double s0 = double(samples[i]) * hann_[std::size_t(i)] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

bool EchoGate::singerHeard(const float *microphone, const float *reference, std::int16_t cents) const {
    // The echo's gain from the probes where the reference has sound.
    std::vector<double> ref(probes_.size());
    double loudest = 0;
    for (std::size_t i = 0; i < probes_.size(); ++i)
        loudest = std::max(loudest, ref[i] = power(reference, probes_[i]));
    if (loudest <= 1e-9)
        return true; // the room played silence: whatever is heard is someone in the room
    std::vector<double> ratios;
    for (std::size_t i = 0; i < probes_.size(); ++i)
        if (ref[i] >= loudest * 1e-3)
            ratios.push_back(power(microphone, probes_[i]) / ref[i]);
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
    const double echoGain = ratios[ratios.size() / 2];

    const double f0 = hzOfCents(cents);
    double heard = 0, explained = 0;
    // For f0 = 600 Hz the harmonics stop at 3600 Hz (6 of 8). A pitch above 4000 Hz leaves both
    // sums at 0, and the test below is then false.
    for (int h = 1; h <= kHarmonics && h * f0 <= kHighestHarmonicHz; ++h) {
        heard += power(microphone, h * f0);
        explained += echoGain * power(reference, h * f0);
    }
    // A margin of 6 dB means the heard power must exceed about 3.98 times what the echo explains.
    return heard > explained * std::pow(10.0, kSingerMarginDb / 10.0);
}

} // namespace singing
