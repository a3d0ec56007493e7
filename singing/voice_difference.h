#pragma once
// The original singer's voice of a song, found as the difference of its two versions: the
// vocal version (band and singer) and the accompaniment (the band alone), both mono at
// PitchTracker::kRate on one clock. The accompaniment is aligned to the vocal version
// (cross-correlation over small lags: a constant small offset is corrected; a larger or
// unsteady one makes the song not scorable), scaled by the gain that explains the vocal
// version best (least squares), and subtracted; the difference is pitch-tracked into the
// song's Melody. A song whose difference is not one clear voice is marked with the reason:
//   misaligned versions, different mixes (the difference is about as loud as the song), no
//   vocal (the difference is near silence), or too few voiced frames in the difference.
// Pure numbers: usable anywhere, thread-safe.
//
//   const VoiceDifference found = findVoice(vocal, accompaniment);
//   if (found.verdict == VoiceDifference::Verdict::ClearVoice) store(found.melody.toBlob());
//   else log(found.reason());

#include "melody.h"

#include <QString>

#include <vector>

namespace singing {

struct VoiceDifferenceRules {
    double max_offset_ms = 40;          // the largest offset between the versions that is corrected
    double no_vocal_db = -30;           // a difference quieter than this below the song: no vocal
    double different_mix_db = -2.0;     // a difference louder than this below the song: different mixes
    double min_voiced_share = 0.35;     // of the frames where the difference sounds, voiced at least
    double min_voiced_seconds = 1.0;    // of voiced melody at least
};

struct VoiceDifference {
    enum class Verdict { ClearVoice, TooShort, Silent, Misaligned, DifferentMixes, NoVocal, TooFewVoicedFrames };
    Verdict verdict = Verdict::TooShort;
    Melody melody;             // ClearVoice only
    int offset_samples = 0;    // the accompaniment's sample i + offset lines up with the vocal version's i
    double gain = 0;           // the accompaniment × gain best explains the vocal version
    double difference_db = 0;  // the difference's energy relative to the vocal version's, dB
    double voiced_share = 0;   // voiced frames / frames where the difference sounds
    int voiced_frames = 0;

    bool scorable() const { return verdict == Verdict::ClearVoice; }
    // Why the song is not scored, in a short English phrase; empty for a clear voice.
    QString reason() const;
};

// `vocal` and `accompaniment` at PitchTracker::kRate; the longer one is cut to the shorter.
VoiceDifference findVoice(const std::vector<float> &vocal, const std::vector<float> &accompaniment,
                          const VoiceDifferenceRules &rules = {});

} // namespace singing
