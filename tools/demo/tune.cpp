/*
 * Synthesises a short song from a seed. Tune takes its tonic, tempo and chord progression from the
 * seed and lays a band of strummed chords, bass, kick and hi-hat into one buffer. It then builds a
 * pentatonic melody with a generator seeded the same way and sings it into a second buffer. render
 * mixes three outputs that share one gain and fade. leadShift moves only the sung pitch, not the
 * returned notes. writeStereoWav stores two channels as 16-bit PCM.
 */
#include "tune.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>

namespace demo {
namespace {

constexpr double kPi = 3.14159265358979323846;

double midiToHz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

// Sine by table with linear interpolation: exact enough for these sounds and many times
// cheaper than std::sin, which matters at a few million samples per installation.
class SineTable {
public:
    // One entry more than kSize, so interpolating from the last index can read its neighbour (sin
    // 2π, equal to entry 0).
    static constexpr int kSize = 4096;
    SineTable()
    {
        for (int i = 0; i <= kSize; ++i)
            values_[std::size_t(i)] = float(std::sin(2 * kPi * i / kSize));
    }
    float operator()(double phase) const // phase in radians, any value
    {
        double turns = phase / (2 * kPi);
        // Keeps only the fraction of a turn, so negative phases also map into the table: −π/2
        // gives 0.75 turns, position 3072.
        turns -= std::floor(turns);
        const double position = turns * kSize;
        const int index = int(position);
        const float fraction = float(position - index);
        return values_[std::size_t(index)] + fraction * (values_[std::size_t(index) + 1] - values_[std::size_t(index)]);
    }

private:
    std::array<float, kSize + 1> values_{};
};

const SineTable &sine()
{
    static const SineTable table;
    return table;
}

using Note = TuneNote;

// Scale degrees (semitones above the tonic) of the major pentatonic scale over two octaves.
constexpr std::array<int, 11> kPentatonic = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24};

// Chord roots as semitones above the tonic, with the quality of each (minor = true).
struct Chord {
    int root;
    bool minor;
};
constexpr std::array<std::array<Chord, 4>, 4> kProgressions = {{
    {{{0, false}, {7, false}, {9, true}, {5, false}}},  // I V vi IV
    {{{9, true}, {5, false}, {0, false}, {7, false}}},  // vi IV I V
    {{{0, false}, {9, true}, {5, false}, {7, false}}},  // I vi IV V
    {{{0, false}, {5, false}, {7, false}, {0, false}}}, // I IV V I
}};

class Tune {
public:
    Tune(quint32 seed, double seconds, int rate, double leadShift)
        : rng_(seed), rate_(rate), samples_(std::size_t(seconds * rate)), leadShift_(leadShift)
    {
        // Example seed 11: tonic 64, tempo 84 + 10 = 94 beats a minute (beat 0.638 s), progression
        // 0.
        tonic_ = 60 + int(seed % 7);
        beat_ = 60.0 / (84 + int(seed / 7 % 5) * 10);
        progression_ = kProgressions[seed / 35 % kProgressions.size()];
    }

    TuneAudio render()
    {
        TuneAudio out;
        out.sample_rate = rate_;
        std::vector<float> band(samples_, 0.f);
        std::vector<float> lead(samples_, 0.f);
        addBand(band);
        out.notes = melody();
        for (const Note &note : out.notes)
            addVoiceNote(lead, note);
        out.vocal.resize(samples_);
        out.accompaniment.resize(samples_);
        out.lead.resize(samples_);
        // Starts above zero so the gain stays finite for a silent mix.
        float peak = 1e-6f;
        for (std::size_t i = 0; i < samples_; ++i) {
            out.vocal[i] = band[i] + 0.7f * lead[i];
            out.accompaniment[i] = band[i];
            peak = std::max(peak, std::abs(out.vocal[i]));
        }
        // One gain for both versions, so the band sounds the same in each.
        const float gain = 0.8f / peak;
        for (std::size_t i = 0; i < samples_; ++i) {
            // 50 ms fade-in, 0.4 s fade-out; i stays below samples_, so the unsigned difference
            // cannot wrap.
            const float fade = float(std::min({1.0, i / (0.05 * rate_), (samples_ - i) / (0.4 * rate_)}));
            out.vocal[i] *= gain * fade;
            out.accompaniment[i] *= gain * fade;
            // Uses the same factors as the vocal mix, so vocal equals accompaniment plus lead up
            // to float rounding.
            out.lead[i] = 0.7f * lead[i] * gain * fade;
        }
        return out;
    }

private:
    Chord chordAt(double time) const
    {
        // Each chord lasts two beats. At 94 beats a minute, 3 s is 2.35 chord spans, so the third
        // chord plays.
        const int index = int(time / (2 * beat_)) % int(progression_.size());
        return progression_[index];
    }

    std::vector<int> chordTones(const Chord &chord) const
    {
        return {chord.root, chord.root + (chord.minor ? 3 : 4), chord.root + 7};
    }

    // A lead line: phrases of eight beats on the pentatonic scale, strong beats on chord
    // tones, each phrase ending on a long note and a breath.
    std::vector<Note> melody()
    {
        static constexpr double kRhythms[][4] = {
            {1, 1, 0, 0}, {0.5, 0.5, 1, 0}, {1, 0.5, 0.5, 0}, {1.5, 0.5, 0, 0}, {0.5, 0.5, 0.5, 0.5}};
        std::vector<Note> notes;
        const double total = double(samples_) / rate_;
        int degree = 5 + int(rng_() % 3);
        double time = beat_; // the band plays one beat alone first
        while (time < total - 0.5) {
            // Every rhythm cell adds up to two beats. The phrase body, a 1.5-beat closing note and
            // half a beat of breath make eight beats.
            const double phraseEnd = time + 6 * beat_;
            while (time < phraseEnd) {
                const auto &rhythm = kRhythms[rng_() % std::size(kRhythms)];
                for (double length : rhythm) {
                    if (length <= 0)
                        break;
                    // Steps of −2 to +2 degrees; the clamp to 2..9 keeps the walk off the scale's
                    // ends and the index in range.
                    const int step = int(rng_() % 5) - 2;
                    degree = std::clamp(degree + step, 2, int(kPentatonic.size()) - 2);
                    int pitch = tonic_ + kPentatonic[degree];
                    if (length >= 1) // strong notes rest on the chord
                        pitch = nearestChordTone(pitch, chordAt(time));
                    // Beats become seconds here. Notes near the end may run past the buffer, where
                    // the voice loop stops.
                    notes.push_back({time, length * beat_, double(pitch)});
                    time += length * beat_;
                }
            }
            const int last = nearestChordTone(tonic_ + kPentatonic[degree], chordAt(time));
            notes.push_back({time, 1.5 * beat_, double(last)});
            time += 2 * beat_; // half a beat of breath
        }
        return notes;
    }

    int nearestChordTone(int pitch, const Chord &chord) const
    {
        // Candidates span an octave below to two octaves above the tonic, and the strict < keeps
        // the first of equally near ones. Example: tonic 64, chord root 9 minor, pitch 71: 73 is 2
        // away, nearer than 68 or 76.
        int best = pitch;
        int bestDistance = 99;
        for (int tone : chordTones(chord)) {
            for (int octave = -12; octave <= 24; octave += 12) {
                const int candidate = tonic_ + tone + octave;
                if (std::abs(candidate - pitch) < bestDistance) {
                    bestDistance = std::abs(candidate - pitch);
                    best = candidate;
                }
            }
        }
        return best;
    }

    // A voice: a few harmonics of a gliding, vibrating pitch, with a soft attack.
    void addVoiceNote(std::vector<float> &out, const Note &note)
    {
        static constexpr double kHarmonics[] = {1.0, 0.55, 0.4, 0.18, 0.1};
        const std::size_t first = std::size_t(note.start * rate_);
        const std::size_t count = std::size_t(note.length * rate_);
        const double target = note.pitch + leadShift_;
        // The first note starts on its own pitch, and later ones slide from the previous target,
        // so notes must arrive in time order, as render gives them.
        const double from = previousPitch_ > 0 ? previousPitch_ : target;
        const SineTable &sin = sine();
        // 35 ms time constant: a 3-semitone slide shrinks to about 1.1 after 35 ms.
        const double glideStep = std::exp(-1.0 / (0.035 * rate_));
        const double swellStep = std::exp(-1.0 / (0.2 * rate_));
        double glideLeft = from - target; // shrinks to nothing: the voice slides onto the note
        double swell = 1.0;
        for (std::size_t n = 0; n < count && first + n < out.size(); ++n) {
            const double t = double(n) / rate_;
            // Vibrato grows in between 0.15 s and 0.4 s; its 5.6 Hz wave runs on song time, so it
            // continues across notes.
            const double vibratoDepth = 0.35 * std::clamp((t - 0.15) / 0.25, 0.0, 1.0); // semitones
            const double pitch = target + glideLeft + vibratoDepth * sin(2 * kPi * 5.6 * (note.start + t));
            glideLeft *= glideStep;
            // The phase is summed per sample and kept across notes, so gliding pitch changes
            // without jumps in the wave.
            voicePhase_ += 2 * kPi * midiToHz(pitch) / rate_;
            double sample = 0;
            for (std::size_t h = 0; h < std::size(kHarmonics); ++h)
                sample += kHarmonics[h] * sin(double(h + 1) * voicePhase_);
            // 40 ms attack, 50 ms release, plus a 10% accent dying away over about 0.2 s.
            const double envelope = std::min({1.0, t / 0.04, (note.length - t) / 0.05}) * (0.9 + 0.1 * swell);
            swell *= swellStep;
            out[first + n] += float(0.35 * envelope * sample);
        }
        previousPitch_ = target;
    }

    void addBand(std::vector<float> &out)
    {
        // Fixed seed: the hi-hat hiss is the same in every tune.
        std::minstd_rand noise(12345);
        const double total = double(samples_) / rate_;
        for (int beatIndex = 0; beatIndex * beat_ < total; ++beatIndex) {
            const double start = beatIndex * beat_;
            // Sampling just inside the beat keeps rounding in the beat-to-chord division from
            // picking the previous chord.
            const Chord chord = chordAt(start + 0.001);
            // Chord strummed on every beat, softly, an octave below the voice.
            for (int tone : chordTones(chord))
                addTone(out, start, beat_, midiToHz(tonic_ - 12 + tone), 0.09, 0.5, true);
            // Bass: root on the first beat of each chord, fifth on the second.
            const int bassNote = tonic_ - 24 + chord.root + (beatIndex % 2 ? 7 : 0);
            // Two octaves below the tonic. Each chord spans two beats, so even beats play its root
            // and odd beats its fifth.
            addTone(out, start, beat_, midiToHz(bassNote), 0.32, 0.35, false);
            // Light beat: a kick on every other beat, a hi-hat on every off-beat.
            if (beatIndex % 2 == 0)
                addKick(out, start);
            addHat(out, start + beat_ / 2, noise);
        }
    }

    void addTone(std::vector<float> &out, double start, double length, double hz, double level, double decay,
                 bool soft)
    {
        const std::size_t first = std::size_t(start * rate_);
        const std::size_t count = std::size_t(length * rate_);
        const SineTable &sin = sine();
        // The level falls from 1 toward a floor of 0.35 with time constant `decay`, so the tone
        // still sounds at the beat's end.
        const double fadeStep = std::exp(-1.0 / (decay * rate_));
        double fade = 1.0;
        for (std::size_t n = 0; n < count && first + n < out.size(); ++n) {
            const double t = double(n) / rate_;
            const double phase = 2 * kPi * hz * t;
            const double wave = soft ? sin(phase) + sin(3 * phase) / 9 + sin(5 * phase) / 25
                                     : sin(phase) + 0.25 * sin(2 * phase);
            const double envelope = std::min({1.0, t / 0.01, (length - t) / 0.02}) * (0.35 + 0.65 * fade);
            fade *= fadeStep;
            out[first + n] += float(level * envelope * wave);
        }
    }

    void addKick(std::vector<float> &out, double start)
    {
        const std::size_t first = std::size_t(start * rate_);
        double phase = 0;
        for (std::size_t n = 0; n < std::size_t(0.18 * rate_) && first + n < out.size(); ++n) {
            const double t = double(n) / rate_;
            // The pitch drops from 110 Hz toward 50 Hz (30 ms) while the level dies over about 60
            // ms, within 180 ms.
            phase += 2 * kPi * (50 + 60 * std::exp(-t / 0.03)) / rate_;
            out[first + n] += float(0.45 * std::exp(-t / 0.06) * std::sin(phase));
        }
    }

    void addHat(std::vector<float> &out, double start, std::minstd_rand &noise)
    {
        const std::size_t first = std::size_t(start * rate_);
        double previous = 0;
        for (std::size_t n = 0; n < std::size_t(0.05 * rate_) && first + n < out.size(); ++n) {
            const double t = double(n) / rate_;
            const double white = double(noise()) / noise.max() * 2 - 1;
            const double bright = white - previous; // a crude high-pass keeps only the hiss
            previous = white;
            out[first + n] += float(0.05 * std::exp(-t / 0.012) * bright);
        }
    }

    std::mt19937 rng_;
    int rate_;
    std::size_t samples_;
    int tonic_ = 60;
    double beat_ = 0.6;
    std::array<Chord, 4> progression_{};
    double leadShift_ = 0;
    double voicePhase_ = 0;
    double previousPitch_ = 0;
};

void putLe16(QByteArray &bytes, quint16 v)
{
    bytes.append(char(v & 0xff));
    bytes.append(char(v >> 8));
}

void putLe32(QByteArray &bytes, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((v >> (8 * i)) & 0xff));
}

} // namespace

TuneAudio makeTune(quint32 seed, double seconds, int sampleRate, double leadShift)
{
    return Tune(seed, seconds, sampleRate, leadShift).render();
}

void writeStereoWav(const QString &path, const std::vector<float> &left, const std::vector<float> &right,
                    int sampleRate)
{
    // Frames are only as many as the shorter side has; the longer side's tail is dropped.
    const std::size_t frames = std::min(left.size(), right.size());
    // Two 16-bit samples per frame, 4 bytes: 10 s at 48000 Hz is 1 920 000 data bytes.
    const quint32 dataBytes = quint32(frames * 4);
    QByteArray bytes;
    bytes.reserve(int(44 + dataBytes));
    bytes.append("RIFF");
    // The RIFF size counts what follows its own 8 bytes: 36 header bytes plus the data.
    putLe32(bytes, 36 + dataBytes);
    bytes.append("WAVEfmt ");
    putLe32(bytes, 16);
    putLe16(bytes, 1); // PCM
    putLe16(bytes, 2);
    putLe32(bytes, quint32(sampleRate));
    putLe32(bytes, quint32(sampleRate) * 4);
    putLe16(bytes, 4);
    putLe16(bytes, 16);
    bytes.append("data");
    putLe32(bytes, dataBytes);
    for (std::size_t i = 0; i < frames; ++i) {
        // The clamp keeps loud samples from wrapping: −1..1 maps to −32767..32767, stored by its
        // two's-complement bits.
        putLe16(bytes, quint16(qint16(std::lround(std::clamp(left[i], -1.f, 1.f) * 32767))));
        putLe16(bytes, quint16(qint16(std::lround(std::clamp(right[i], -1.f, 1.f) * 32767))));
    }
    QFile file(path);
    // The file is built in memory and written at once; a failed open or a short write throws.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace demo
