// The four atmosphere sounds, each a crowd of small synthesized events in a small room.

#include "synth.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace sounds {

namespace {

// One voice of a crowd: a pitch contour through a vowel, with breath, between `start` and `end`.
struct CrowdVoice {
    double start, end;      // seconds
    double pitch;           // Hz at the contour's level 1
    double rise, fall;      // the contour: from rise × pitch up to pitch (first 30 %), then down to fall × pitch
    double vibratoHz, vibratoDepth;
    double f1, f2, f3;      // the vowel's formants
    double breath;          // aspiration noise, relative to the voiced sound
    double brightness;      // Hz where the voice's spectrum starts to fall (a shout: high)
    double tilt;            // the upper formants' weight (Vowel)
    double attack, release; // seconds
    double gain, pan;
};

void addVoice(Stereo &sound, const CrowdVoice &v, std::uint32_t seed) {
    VoiceSource source(seed, v.brightness);
    Random random(seed * 7919u + 13u);
    Vowel vowel(v.f1, v.f2, v.f3, v.tilt);
    Vowel breathVowel(v.f1, v.f2, v.f3, v.tilt);
    const long first = long(v.start * kRate), last = std::min(long(v.end * kRate), sound.frames());
    const double length = v.end - v.start;
    for (long i = first; i < last; ++i) {
        const double t = double(i - first) / kRate;
        const double at = t / length;
        const double contour = at < 0.3 ? v.rise + (1.0 - v.rise) * std::sin(at / 0.3 * kPi / 2)
                                        : 1.0 + (v.fall - 1.0) * (at - 0.3) / 0.7;
        const double hz = v.pitch * contour * (1.0 + v.vibratoDepth * std::sin(2 * kPi * v.vibratoHz * t));
        double envelope = std::min(1.0, t / v.attack) * std::min(1.0, (length - t) / v.release);
        envelope = std::max(envelope, 0.0);
        const double voiced = vowel(source.next(hz));
        const double breath = breathVowel(random.noise()) * v.breath;
        sound.add(i, v.gain * envelope * (voiced + breath), v.pan);
    }
}

// Band-passed noise under a crowd: the murmur of many people, shaped by `level(t)`.
template <class Level>
void addMurmur(Stereo &sound, Random &random, double lowHz, double highHz, double gain, Level level) {
    Biquad low[2] = {Biquad::highPass(lowHz), Biquad::highPass(lowHz)};
    Biquad high[2] = {Biquad::lowPass(highHz), Biquad::lowPass(highHz)};
    for (long i = 0; i < sound.frames(); ++i) {
        const double g = gain * level(double(i) / kRate);
        for (int side = 0; side < 2; ++side)
            sound.samples[size_t(i) * 2 + side] += float(g * high[side](low[side](random.noise())));
    }
}

// Claps of `clappers` people between `from` and `to` seconds, thinning out after `fadeFrom`.
void addClaps(Stereo &sound, Random &random, int clappers, double from, double to, double fadeFrom, double gain) {
    for (int c = 0; c < clappers; ++c) {
        const double centre = random.uniform(700, 2300); // the shape of this person's hands
        const double q = random.uniform(1.0, 2.2);
        const double rate = random.uniform(3.6, 6.0);   // claps a second
        const double pan = random.uniform(-0.85, 0.85);
        const double distance = random.uniform(0.35, 1.0);
        const double stop = random.uniform(fadeFrom, to);
        double t = from + (c == 0 ? 0.0 : random.uniform(0.0, 0.35)); // the first claps at once
        while (t < stop) {
            Biquad band = Biquad::bandPass(centre * random.uniform(0.9, 1.1), q);
            Biquad body = Biquad::lowPass(400);
            const double tau = random.uniform(0.003, 0.007);
            const double loud = distance * random.uniform(0.6, 1.0) *
                                (t > fadeFrom ? std::max(0.15, 1.0 - (t - fadeFrom) / (to - fadeFrom)) : 1.0);
            const long start = long(t * kRate);
            for (long i = 0; i < long(0.04 * kRate); ++i) {
                const double s = double(i) / kRate;
                const double envelope = std::min(1.0, s / 0.0004) * std::exp(-s / tau);
                const double noise = random.noise();
                sound.add(start + i, gain * loud * envelope * (band(noise) * 1.6 + 0.4 * body(noise)), pan);
            }
            t += (1.0 / rate) * random.uniform(0.85, 1.15);
        }
    }
}

struct Range {
    double low, high;
};
struct Formants {
    double f1, f2, f3;
};

// What the voices of a crowd are drawn from: the i-th voice is a woman's when i % womanEvery is
// womanEvery - 1 (her pitch and formants higher), its vowel the i-th of `vowels`, cycled; the
// first voice starts at once.
struct CrowdShape {
    int voices;
    std::uint32_t seed;
    int womanEvery;
    Range manPitch, womanPitch;
    double womanFormants; // her formants against a man's
    std::vector<Formants> vowels;
    Range start, length, rise, fall, vibratoHz, vibratoDepth, breath, attack, release;
    double brightness, tilt;
};

void addCrowd(Stereo &sound, Random &random, const CrowdShape &shape) {
    const double end = sound.frames() / double(kRate) - 0.1;
    for (int i = 0; i < shape.voices; ++i) {
        const bool woman = i % shape.womanEvery == shape.womanEvery - 1;
        const Formants &vowel = shape.vowels[size_t(i) % shape.vowels.size()];
        const double scale = woman ? shape.womanFormants : 1.0;
        const auto draw = [&random](Range range) { return random.uniform(range.low, range.high); };
        CrowdVoice voice{};
        voice.start = i == 0 ? 0.0 : draw(shape.start);
        voice.end = std::min(end, voice.start + draw(shape.length));
        voice.pitch = draw(woman ? shape.womanPitch : shape.manPitch);
        voice.rise = draw(shape.rise);
        voice.fall = draw(shape.fall);
        voice.vibratoHz = draw(shape.vibratoHz);
        voice.vibratoDepth = draw(shape.vibratoDepth);
        voice.f1 = vowel.f1 * scale * random.uniform(0.95, 1.05);
        voice.f2 = vowel.f2 * scale * random.uniform(0.95, 1.05);
        voice.f3 = vowel.f3 * scale;
        voice.breath = draw(shape.breath);
        voice.brightness = shape.brightness;
        voice.tilt = shape.tilt;
        voice.attack = draw(shape.attack);
        voice.release = draw(shape.release);
        voice.gain = random.uniform(0.35, 1.0);
        voice.pan = random.uniform(-0.8, 0.8);
        addVoice(sound, voice, shape.seed + unsigned(i));
    }
}

// The last steps of every sound: the small room's reverberation (`wet`, dying in `seconds`), the
// loudness (`rmsDb`, peaks under -1 dBFS), and fades: in at once, out over `fadeOut` seconds.
Stereo finished(Stereo sound, double wet, double seconds, double rmsDb, double fadeOut) {
    addRoom(sound, wet, seconds);
    normalise(sound, rmsDb, -1);
    fadeEnds(sound, 0.005, fadeOut);
    return sound;
}

} // namespace

// Applause: thirty people clapping, each at a pace of their own with filtered-noise claps that
// differ by the shape of the hands, joining within a third of a second and stopping one by one.
Stereo applause() {
    Stereo sound(3.4);
    Random random(0xA991A05Eu);
    addClaps(sound, random, 30, 0.0, 3.1, 1.6, 0.5);
    return finished(std::move(sound), 0.35, 0.9, -20, 0.25);
}

// Cheering: a crowd of shouted "woo" / "yeah" / "hey" voices, men's and women's, each a pitch
// glide up and down through its vowel's formants with breath, over a murmur and a few claps.
Stereo cheering() {
    Stereo sound(3.2);
    Random random(0xC4EE12u);
    addCrowd(sound, random,
             CrowdShape{16, 100u, 2, {210, 320}, {380, 560}, 1.17,
                        {{350, 800, 2300}, {600, 1750, 2600}, {780, 1250, 2500}, {500, 950, 2400}}, // woo, yeah, ah, oh
                        {0.0, 0.45}, {1.2, 2.5}, {0.7, 0.85}, {0.6, 0.8}, {4.5, 6.5}, {0.01, 0.03}, {0.4, 0.8},
                        {0.05, 0.12}, {0.25, 0.5}, 1400, 0.8});
    addMurmur(sound, random, 400, 2500, 0.05, [](double t) { return std::min(1.0, t / 0.2) * std::max(0.0, 1.0 - t / 3.2); });
    addClaps(sound, random, 8, 0.1, 3.0, 1.8, 0.25);
    return finished(std::move(sound), 0.3, 0.9, -20, 0.3);
}

// A wolf whistle: a quick glide up, a breath, then a longer one up and far down; a sine with a
// trace of its octave, its breath as noise band-passed at the tone and a little hiss.
Stereo whistle() {
    Stereo sound(1.8);
    Random random(0x3415713u);
    struct Note {
        double start, end;
        double (*pitch)(double at); // Hz at 0..1 of the note
    };
    const Note notes[] = {
        {0.0, 0.35, [](double at) { return 1300.0 + 1450.0 * (1.0 - std::exp(-at * 5.0)) / (1.0 - std::exp(-5.0)); }},
        {0.5, 1.4,
         [](double at) {
             return at < 0.2 ? 1700.0 + 1200.0 * std::sin(at / 0.2 * kPi / 2)
                             : 2900.0 - 1950.0 * std::pow((at - 0.2) / 0.8, 1.3);
         }},
    };
    Biquad breathBand = Biquad::bandPass(2000, 3);
    Biquad hiss = Biquad::highPass(4000);
    double phase = 0.0;
    for (const Note &note : notes) {
        const long first = long(note.start * kRate), last = long(note.end * kRate);
        const double length = note.end - note.start;
        for (long i = first; i < last; ++i) {
            const double t = double(i - first) / kRate;
            const double hz = note.pitch(t / length) * (1.0 + 0.004 * std::sin(2 * kPi * 6.0 * t));
            phase += 2 * kPi * hz / kRate;
            const double envelope = std::min(1.0, t / 0.01) * std::min(1.0, (length - t) / 0.05);
            breathBand.retuneBandPass(hz, 4);
            const double noise = random.noise();
            const double tone = std::sin(phase) + 0.08 * std::sin(2 * phase);
            const double value = envelope * (tone + 0.5 * breathBand(noise) + 0.04 * hiss(noise));
            sound.add(i, 0.5 * value, 0.0);
        }
    }
    return finished(std::move(sound), 0.2, 0.6, -21, 0.1);
}

// Good-natured boos: a dozen low "boo" voices on a dark "oo" vowel, starting with the soft push
// of a "b", sliding down as they tire, over a low murmur.
Stereo boos() {
    Stereo sound(3.2);
    Random random(0xB0050u);
    addCrowd(sound, random,
             CrowdShape{12, 500u, 4, {95, 160}, {190, 250}, 1.15, {{320, 760, 2300}, {320, 760, 2300}, {430, 820, 2300}}, // oo, oo, oh
                        {0.0, 0.4}, {1.5, 2.6}, {0.9, 0.97}, {0.78, 0.88}, {3.5, 5.0}, {0.008, 0.02}, {0.15, 0.35},
                        {0.04, 0.09}, {0.3, 0.6}, 300, 0.45});
    addMurmur(sound, random, 120, 700, 0.06, [](double t) { return std::min(1.0, t / 0.3) * std::max(0.0, 1.0 - t / 3.2); });
    return finished(std::move(sound), 0.3, 0.9, -20, 0.3);
}

} // namespace sounds
