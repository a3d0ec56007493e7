#pragma once
// A short made-up song in two versions: the vocal version has a sung-like lead line (a voice
// with vibrato and gliding between notes) over the band; the accompaniment has the band alone
// (chords, bass and a light beat). Both are the same length and in step, as on a karaoke disc.

#include <QString>

#include <vector>

namespace demo {

// One note of the lead line as written (the voice glides onto it and sings it with vibrato).
struct TuneNote {
    double start = 0;  // seconds
    double length = 0; // seconds
    double pitch = 0;  // MIDI note number
};

struct TuneAudio {
    int sample_rate = 48000;
    std::vector<float> vocal;         // mono, -1..1: lead line plus band
    std::vector<float> accompaniment; // mono, -1..1: band only
    std::vector<float> lead;          // mono: the lead line alone, at its level in the vocal version
    std::vector<TuneNote> notes;      // the lead line's notes, unshifted
};

// The tune of `seed` (key, tempo, chord progression and melody all follow from it). The lead
// line is sung `leadShift` semitones away from its notes (0: as written); the band stays.
TuneAudio makeTune(quint32 seed, double seconds, int sampleRate, double leadShift = 0);

// Writes a 16-bit stereo WAV file. Throws std::runtime_error naming the file on failure.
void writeStereoWav(const QString &path, const std::vector<float> &left, const std::vector<float> &right,
                    int sampleRate);

} // namespace demo
