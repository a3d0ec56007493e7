/*
 * Implements the filters, the voice source, the reverb and the finishing steps declared in
 * synth.h, all working in place on interleaved stereo floats at kRate. Biquad::set divides every
 * coefficient by a0, so Biquad::operator() needs no a0 of its own, and bandPass builds through
 * retuneBandPass so both give the same filter. The finished() helper in crowd.cpp applies addRoom,
 * then normalise, then fadeEnds, so the fades also silence the reverb tail that addRoom leaves at
 * the very end.
 */
#include "synth.h"

#include <algorithm>

namespace sounds {

// Divides everything by a0 so the difference equation in operator() runs with a leading
// coefficient of 1.
void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2) {
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

Biquad Biquad::bandPass(double hz, double q) {
    Biquad f;
    f.retuneBandPass(hz, q);
    return f;
}

void Biquad::retuneBandPass(double hz, double q) {
    // The centre is capped at 0.45 × kRate (21.6 kHz) so w stays below π. Only the coefficients
    // change here; the stored x1_..y2_ history carries over, so a filter retuned every sample
    // glides without restarting.
    const double w = 2 * kPi * std::min(hz, kRate * 0.45) / kRate;
    const double alpha = std::sin(w) / (2 * q);
    set(alpha, 0, -alpha, 1 + alpha, -2 * std::cos(w), 1 - alpha);
}

Biquad Biquad::lowPass(double hz, double q) {
    Biquad f;
    const double w = 2 * kPi * hz / kRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    f.set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    return f;
}

Biquad Biquad::highPass(double hz, double q) {
    Biquad f;
    const double w = 2 * kPi * hz / kRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    f.set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    return f;
}

double VoiceSource::next(double hz) {
    // A random jitter of up to ±0.4 % on each step.
    const double step = hz * (1.0 + 0.004 * random_.noise()) / kRate;
    phase_ += step;
    // A single subtraction is enough only while step stays below 1, that is while hz × 1.004 stays
    // under kRate.
    if (phase_ >= 1.0)
        phase_ -= 1.0;
    // A sawtooth with its jump smoothed over one sample each side (polyBLEP).
    double value = 2.0 * phase_ - 1.0;
    // For the first sample after the wrap, t = phase/step lies in [0, 1). Example: step 0.01,
    // phase 0.004 gives t 0.4; the correction is 0.4 + 0.4 − 0.16 − 1 = −0.36, so −0.992 becomes
    // −0.632.
    if (phase_ < step) {
        const double t = phase_ / step;
        value -= t + t - t * t - 1.0;
    } else if (phase_ > 1.0 - step) {
        // For the last sample before the wrap, t lies in (−1, 0].
        const double t = (phase_ - 1.0) / step;
        value -= t * t + t + t + 1.0;
    }
    // Two one-pole low-passes: −12 dB an octave above the corner (or the pitch, when higher).
    const double k = std::exp(-2 * kPi * std::max(hz * 1.5, corner_hz_) / kRate);
    soft1_ = (1 - k) * value + k * soft1_;
    soft2_ = (1 - k) * soft1_ + k * soft2_;
    return soft2_ * 3.0;
}

Vowel::Vowel(double f1, double f2, double f3, double tilt)
    : f1_(Biquad::bandPass(f1, 5)), f2_(Biquad::bandPass(f2, 6)), f3_(Biquad::bandPass(f3, 8)), tilt_(tilt) {}

namespace {

class Comb {
public:
    // A feedback delay of `length` samples, with a one-pole low-pass (0.7 new, 0.3 old) inside the
    // loop, so high frequencies die sooner than low ones.
    Comb(int length, double feedback) : line_(size_t(length), 0.0), feedback_(feedback) {}
    double operator()(double x) {
        // Returns the sample written `length` calls earlier.
        const double y = line_[at_];
        damped_ = 0.7 * y + 0.3 * damped_;
        line_[at_] = x + feedback_ * damped_;
        at_ = (at_ + 1) % line_.size();
        return y;
    }

private:
    std::vector<double> line_;
    double feedback_;
    double damped_ = 0.0;
    size_t at_ = 0;
};

class AllPass {
public:
    explicit AllPass(int length) : line_(size_t(length), 0.0) {}
    double operator()(double x) {
        const double held = line_[at_];
        // A Schroeder all-pass with gain 0.5: it smears the signal in time while leaving its level
        // across frequencies unchanged.
        const double y = -0.5 * x + held;
        line_[at_] = x + 0.5 * held;
        at_ = (at_ + 1) % line_.size();
        return y;
    }

private:
    std::vector<double> line_;
    size_t at_ = 0;
};

} // namespace

void addRoom(Stereo &sound, double wet, double seconds) {
    // Comb lengths in samples at 48 kHz (Freeverb's tunings, scaled); the right side a little longer.
    const int combs[] = {1617, 1557, 1491, 1422};
    const int passes[] = {556, 441};
    // The exponent uses the 1422-sample comb. Example: seconds 0.9 gives 10^(−3·1422/48000/0.9) ≈
    // 0.80 per pass.
    const double feedback = std::pow(10.0, -3.0 * 1422.0 / kRate / seconds); // −60 dB after `seconds`
    for (int side = 0; side < 2; ++side) {
        std::vector<Comb> comb;
        for (int length : combs)
            comb.emplace_back(length + side * 23, feedback);
        std::vector<AllPass> pass;
        for (int length : passes)
            pass.emplace_back(length + side * 23);
        for (long i = 0; i < sound.frames(); ++i) {
            const double x = sound.samples[size_t(i) * 2 + side];
            double y = 0.0;
            for (Comb &c : comb)
                y += c(x);
            for (AllPass &p : pass)
                y = p(y);
            // The dry signal is kept, and the four combs' sum is scaled by 0.25 before `wet`.
            sound.samples[size_t(i) * 2 + side] = float(x + wet * y * 0.25);
        }
    }
}

void normalise(Stereo &sound, double rmsDb, double peakDb) {
    // The window is 19200 frames; it advances by a quarter of that (4800 frames), so successive
    // windows overlap.
    const long window = kRate * 4 / 10;
    double loudest = 0.0, peak = 0.0;
    // A sound shorter than 400 ms gets no window, so loudest stays 0 and the function returns
    // without scaling.
    for (long start = 0; start + window <= sound.frames(); start += window / 4) {
        double sum = 0.0;
        for (long i = start; i < start + window; ++i)
            sum += 0.5 * (double(sound.samples[size_t(i) * 2]) * sound.samples[size_t(i) * 2] +
                          double(sound.samples[size_t(i) * 2 + 1]) * sound.samples[size_t(i) * 2 + 1]);
        loudest = std::max(loudest, std::sqrt(sum / window));
    }
    for (float s : sound.samples)
        peak = std::max(peak, double(std::fabs(s)));
    if (loudest <= 0.0)
        return;
    double gain = std::pow(10.0, rmsDb / 20.0) / loudest;
    // The peak limit wins when the RMS gain would push any sample above peakDb. peak is not zero
    // here, because loudest > 0 implies a sample that isn't zero.
    gain = std::min(gain, std::pow(10.0, peakDb / 20.0) / peak);
    for (float &s : sound.samples)
        s = float(s * gain);
}

void fadeEnds(Stereo &sound, double inSeconds, double outSeconds) {
    const long in = long(inSeconds * kRate), out = long(outSeconds * kRate), n = sound.frames();
    for (long i = 0; i < n; ++i) {
        double g = 1.0;
        if (i < in)
            g = 0.5 - 0.5 * std::cos(kPi * i / in);
        // The fade-out covers the last `out` frames. Example: out 0.25 s is 12000 frames, and g
        // falls toward 0 as i approaches n.
        if (i > n - out)
            g *= 0.5 - 0.5 * std::cos(kPi * (n - i) / out);
        sound.samples[size_t(i) * 2] = float(sound.samples[size_t(i) * 2] * g);
        sound.samples[size_t(i) * 2 + 1] = float(sound.samples[size_t(i) * 2 + 1] * g);
    }
}

} // namespace sounds
