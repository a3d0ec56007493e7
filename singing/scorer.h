#pragma once
// The score of one song: how much of the melody's voiced time the singer was heard on its
// note. Pure numbers; the live part (playback/live_singing.h) feeds it.
//
// The rule:
// - Only frames where the melody has a voice count; the singer's rests there count against
//   them, their singing where the melody rests is neither credit nor fault.
// - A frame's target is the melody's pitch plus the room's key at the moment it was heard
//   (F7/F8 move the melody with the music). Octaves are free: a man singing a woman's song an
//   octave down is on pitch (octaveFreeDistance).
// - A singer may be consistently behind or ahead of the beat: the heard line is first moved
//   as a whole by the lag, within ±kMaxLagFrames, that agrees best with the melody; then each
//   melody frame takes the closest heard pitch within ±kSlackFrames of it (glides and onsets).
// - A frame's credit is 1 within kFullCreditCents of the target, falling linearly to 0 at
//   kNoCreditCents (two semitones off earns nothing).
// - agreement = credit / melody's voiced frames in the part of the song that was played;
//   score = 100 × agreement / kFullMarksAgreement, at most 100: a singer on the note for 90 %
//   of the voiced time gets full marks (breaths and the tracker's onsets take the rest).
// No score, with a reason for the guests: the original vocal played for more than half the
// time (the room hears the original singer), the song skipped before its half, the singer
// heard on fewer than kMinHeardShare of the melody's voiced frames (nobody sang), or a melody
// without voiced frames.

#include "live_types.h"
#include "melody.h"

#include <cstdint>
#include <vector>

namespace singing {

class SongScorer {
public:
    static constexpr int kMaxLagFrames = 30;  // ±300 ms
    static constexpr int kSlackFrames = 3;    // ±30 ms
    static constexpr int kFullCreditCents = 50;
    static constexpr int kNoCreditCents = 120;
    static constexpr double kFullMarksAgreement = 0.9;
    static constexpr double kMinHeardShare = 0.1;
    static constexpr int kOnNoteCents = 70; // the live strip's "on the note" (frame alone, no lag)

    explicit SongScorer(Melody melody);

    const Melody &melody() const { return melody_; }
    // What was heard at melody frame `frame` (Melody::kNoVoice: nobody), while the room's key
    // was `keySemitones`. Frames may come in any order; a frame heard twice keeps the last.
    void hear(int frame, std::int16_t cents, int keySemitones);
    // Whether `cents` heard at `frame` under `keySemitones` is on the melody's note there
    // (octaves free); false where the melody has no voice.
    bool onNote(int frame, std::int16_t cents, int keySemitones) const;

    // How the song went, as the room saw it.
    struct Facts {
        double played_seconds = 0; // time the song played (pauses not counted)
        double vocal_seconds = 0;  // of it, time the original vocal played
        double last_position = 0;  // seconds into the song where it ended
        double duration = 0;       // the song's length (0: unknown, the melody's length)
        bool skipped = false;      // ended by a skip rather than its own end
    };
    SongScore finish(const Facts &facts) const;

    // The credit share at `lag` frames (heard = melody frame + lag), over the melody's voiced
    // frames before `endFrame`; exposed for the benchmark's table.
    double agreement(int lag, int endFrame) const;
    // The best lag and its agreement before `endFrame`.
    std::pair<int, double> bestAgreement(int endFrame) const;

private:
    double credit(int melodyFrame, int heardFrame) const;

    Melody melody_;
    std::vector<std::int16_t> heard_; // per frame of the song (kNoVoice: nobody)
    std::vector<std::int8_t> key_;    // the room's key when that frame was heard
};

// The word shown with a score: 完美 (90+), 很棒 (75+), 不错 (60+), 加油.
QString wordForScore(int score);

} // namespace singing
