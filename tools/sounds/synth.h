#pragma once
// The building blocks of the room's atmosphere sounds: stereo float sound at 48 kHz, a seeded
// noise source, biquad filters, a glottal-like voice source and a small room reverb. Everything
// is computed from a seed, so a run makes the same sounds every time.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace sounds {

inline constexpr int kRate = 48000;
inline constexpr double kPi = 3.14159265358979323846;

// Interleaved stereo samples (left, right, left, …).
struct Stereo {
    std::vector<float> samples;
    explicit Stereo(double seconds) : samples(size_t(seconds * kRate) * 2, 0.0f) {}
    long frames() const { return long(samples.size() / 2); }
    // Adds `value` at `frame`, placed by `pan` (-1 left … 1 right, constant power).
    void add(long frame, double value, double pan) {
        if (frame < 0 || frame >= frames())
            return;
        const double angle = (pan + 1.0) * kPi / 4.0;
        samples[size_t(frame) * 2] += float(value * std::cos(angle));
        samples[size_t(frame) * 2 + 1] += float(value * std::sin(angle));
    }
};

class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(engine_); }
    double noise() { return uniform(-1.0, 1.0); }
    double gauss(double mean, double spread) { return std::normal_distribution<double>(mean, spread)(engine_); }

private:
    std::mt19937 engine_;
};

// A second-order filter after R. Bristow-Johnson's cookbook.
class Biquad {
public:
    static Biquad bandPass(double hz, double q);  // 0 dB at the centre
    static Biquad lowPass(double hz, double q = 0.707);
    static Biquad highPass(double hz, double q = 0.707);
    double operator()(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }
    // Moves a band-pass filter's centre while it runs (a gliding resonance).
    void retuneBandPass(double hz, double q);

private:
    void set(double b0, double b1, double b2, double a0, double a1, double a2);
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A voiced source: a band-limited sawtooth softened to a glottal-like spectrum (−12 dB an
// octave above a corner), with a little jitter so that a crowd of them does not beat in step.
class VoiceSource {
public:
    // `cornerHz`: where the softening begins (a shout is brighter than a murmur).
    VoiceSource(std::uint32_t seed, double cornerHz) : random_(seed), corner_hz_(cornerHz) {}
    double next(double hz);

private:
    Random random_;
    double corner_hz_;
    double phase_ = 0.0;
    double soft1_ = 0.0, soft2_ = 0.0;
};

// The three formants of a vowel as parallel band-passes, weighted 1, tilt, tilt².
class Vowel {
public:
    Vowel(double f1, double f2, double f3, double tilt);
    double operator()(double x) { return f1_(x) + tilt_ * (f2_(x) + tilt_ * f3_(x)); }

private:
    Biquad f1_, f2_, f3_;
    double tilt_;
};

// A small room: Schroeder's four combs and two all-passes per side, mixed in at `wet`.
void addRoom(Stereo &sound, double wet, double seconds);

// Scales the sound so its loudest 400 ms hold `rmsDb` dBFS, with the peak kept under `peakDb`.
void normalise(Stereo &sound, double rmsDb, double peakDb);

// A raised-cosine fade at both ends, so the sound starts and stops without a click.
void fadeEnds(Stereo &sound, double inSeconds, double outSeconds);

// The four sounds.
Stereo applause();
Stereo cheering();
Stereo whistle();
Stereo boos();

} // namespace sounds
