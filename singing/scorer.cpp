/*
 * Collects the heard pitch and room key for each melody frame, then scores the song. hear() fills
 * heard_ and key_, which are sized to the melody. finish() first checks the no-score cases, then
 * takes the best lag from bestAgreement(). That function tries every lag with agreement(), which
 * sums credit() per voiced melody frame. onNote() is a separate check for one frame, with no lag
 * or slack.
 */
#include "scorer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace singing {

SongScorer::SongScorer(Melody melody) : melody_(std::move(melody)) {
    heard_.assign(std::size_t(melody_.frameCount()), Melody::kNoVoice);
    key_.assign(heard_.size(), 0);
}

void SongScorer::hear(int frame, std::int16_t cents, int keySemitones) {
    if (frame < 0 || frame >= int(heard_.size()))
        return;
    heard_[std::size_t(frame)] = cents;
    // The key is clamped to ±12 semitones, which fits the int8 store.
    key_[std::size_t(frame)] = std::int8_t(std::clamp(keySemitones, -12, 12));
}

bool SongScorer::onNote(int frame, std::int16_t cents, int keySemitones) const {
    if (cents == Melody::kNoVoice || frame < 0 || frame >= melody_.frameCount())
        return false;
    const std::int16_t target = melody_.frames()[std::size_t(frame)];
    if (target == Melody::kNoVoice)
        return false;
    // The target moves with the key: a melody at 6000 in key +2 becomes 6200, and a sung 5000 is
    // exactly an octave below it, so it is on the note.
    return std::abs(octaveFreeDistance(cents, target + 100 * keySemitones)) <= kOnNoteCents;
}

// The best credit of the heard frames within the slack around `heardFrame` for the melody's
// pitch at `melodyFrame`.
double SongScorer::credit(int melodyFrame, int heardFrame) const {
    const int target = melody_.frames()[std::size_t(melodyFrame)];
    // Starting at kNoCreditCents means that with no voice heard in the slack window, the credit is
    // 0.
    int closest = kNoCreditCents;
    const int from = std::max(0, heardFrame - kSlackFrames);
    // A lag can push heardFrame past either end. from then exceeds to, the loop is skipped and the
    // credit is 0.
    const int to = std::min(int(heard_.size()) - 1, heardFrame + kSlackFrames);
    for (int h = from; h <= to; ++h) {
        const std::int16_t cents = heard_[std::size_t(h)];
        if (cents == Melody::kNoVoice)
            continue;
        closest = std::min(closest, std::abs(octaveFreeDistance(cents, target + 100 * key_[std::size_t(h)])));
    }
    if (closest <= kFullCreditCents)
        return 1.0;
    // Credit falls linearly between the two limits: 85 cents off gives (120 - 85) / 70 = 0.5.
    return std::max(0.0, double(kNoCreditCents - closest) / double(kNoCreditCents - kFullCreditCents));
}

double SongScorer::agreement(int lag, int endFrame) const {
    const auto &melody = melody_.frames();
    endFrame = std::min(endFrame, int(melody.size()));
    double credits = 0;
    int voiced = 0;
    for (int m = 0; m < endFrame; ++m) {
        if (melody[std::size_t(m)] == Melody::kNoVoice)
            continue;
        ++voiced;
        credits += credit(m, m + lag);
    }
    return voiced ? credits / voiced : 0.0;
}

std::pair<int, double> SongScorer::bestAgreement(int endFrame) const {
    std::pair<int, double> best{0, agreement(0, endFrame)};
    for (int lag = -kMaxLagFrames; lag <= kMaxLagFrames; ++lag) {
        const double a = lag == 0 ? best.second : agreement(lag, endFrame);
        // Ties go to the smaller lag: a singer on time is not moved.
        if (a > best.second + 1e-9 || (std::abs(a - best.second) <= 1e-9 && std::abs(lag) < std::abs(best.first)))
            best = {lag, a};
    }
    return best;
}

SongScore SongScorer::finish(const Facts &facts) const {
    SongScore result;
    const double length = facts.duration > 0 ? facts.duration : melody_.seconds();
    // A skipped song scores only if it ended at or after half its length.
    if (facts.skipped && facts.last_position < length / 2) {
        result.reason = QStringLiteral("切歌了，不评分");
        return result;
    }
    // No score is given when the original vocal played for more than half of the played time.
    if (facts.played_seconds > 0 && facts.vocal_seconds > facts.played_seconds / 2) {
        result.reason = QStringLiteral("原唱开着，不评分");
        return result;
    }
    // A skip at 95.5 s limits scoring to melody frames before 9550.
    const int endFrame = facts.skipped ? int(std::lround(facts.last_position * 1000.0 / Melody::kFrameMs))
                                       : melody_.frameCount();
    int voiced = 0;
    int heard = 0;
    const auto &melody = melody_.frames();
    for (int m = 0; m < std::min(endFrame, int(melody.size())); ++m) {
        if (melody[std::size_t(m)] == Melody::kNoVoice)
            continue;
        ++voiced;
        if (heard_[std::size_t(m)] != Melody::kNoVoice)
            ++heard;
    }
    if (voiced == 0) {
        result.reason = QStringLiteral("这首歌没有可评分的旋律");
        return result;
    }
    // With 1000 voiced melody frames, at least 100 must have had a voice heard.
    if (heard < kMinHeardShare * voiced) {
        result.reason = QStringLiteral("没有听到歌声");
        return result;
    }
    const double agreed = bestAgreement(endFrame).second;
    // An agreement of 0.81 gives 0.81 / 0.9 = 0.9, a score of 90; anything at or above 0.9 is
    // capped at 100.
    const int score = int(std::lround(std::min(1.0, agreed / kFullMarksAgreement) * 100.0));
    result.score = score;
    result.word = wordForScore(score);
    return result;
}

QString wordForScore(int score) {
    if (score >= 90)
        return QStringLiteral("完美");
    if (score >= 75)
        return QStringLiteral("很棒");
    if (score >= 60)
        return QStringLiteral("不错");
    return QStringLiteral("加油");
}

} // namespace singing
