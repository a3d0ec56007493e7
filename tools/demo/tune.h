#pragma once
// A short made-up song in two versions: the vocal version has a sung-like lead line (a voice
// with vibrato and gliding between notes) over the band; the accompaniment has the band alone
// (chords, bass and a light beat). Both are the same length and in step, as on a karaoke disc.

#include <QString>

#include <vector>

namespace demo {

struct TuneAudio {
    int sample_rate = 48000;
    std::vector<float> vocal;         // mono, -1..1: lead line plus band
    std::vector<float> accompaniment; // mono, -1..1: band only
};

// The tune of `seed` (key, tempo, chord progression and melody all follow from it).
TuneAudio makeTune(quint32 seed, double seconds, int sampleRate);

// Writes a 16-bit stereo WAV file. Throws std::runtime_error naming the file on failure.
void writeStereoWav(const QString &path, const std::vector<float> &left, const std::vector<float> &right,
                    int sampleRate);

} // namespace demo
