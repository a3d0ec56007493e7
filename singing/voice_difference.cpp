#include "voice_difference.h"

#include "pitch_tracker.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace singing {

namespace {

constexpr int kRate = PitchTracker::kRate;
constexpr int kCloseDecimation = 4; // the search for a correctable offset runs at 4 kHz
constexpr int kWideDecimation = 16; // the search for a larger one at 1 kHz
constexpr int kWideLag = kRate;     // up to a second
constexpr int kBlock = 8192;        // samples of one alignment block (0.5 s)
constexpr int kBlocks = 16;         // blocks spread over the song
constexpr double kMatchingBlock = 0.3;   // normalised correlation of a block whose lag is trusted
constexpr double kSteadyShare = 0.75;    // of trusted blocks at one lag for an offset to be constant
constexpr int kSteadySamples = 2;        // blocks within this many samples agree
constexpr int kShortestRun = 4;          // voiced runs shorter than this (40 ms) are dropped
constexpr double kSoundingRange = 30;    // dB below the difference's loud frames that still sound

double energy(const float *x, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += double(x[i]) * x[i];
    return sum;
}

// Eight running sums: the compiler keeps them in one vector register (a single sum would be
// added up in order, one sample at a time). Blocks are short enough for float.
double dot(const float *x, const float *y, std::size_t n) {
    float sums[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            sums[k] += x[i + k] * y[i + k];
    double sum = 0;
    for (; i < n; ++i)
        sum += double(x[i]) * y[i];
    for (float part : sums)
        sum += part;
    return sum;
}

// Sums of `factor` samples: a crude low-pass and a lower rate for a coarse search.
std::vector<float> decimated(const float *x, std::size_t n, int factor) {
    std::vector<float> out(n / std::size_t(factor));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float sum = 0;
        for (int k = 0; k < factor; ++k)
            sum += x[i * std::size_t(factor) + std::size_t(k)];
        out[i] = sum;
    }
    return out;
}

struct BlockLag {
    int lag = 0;
    double match = -2; // normalised correlation at the lag
};

// The lag in [from, to] at which `a` (read from a + lag) best matches the `n` samples of `v`.
BlockLag bestLag(const float *v, const float *a, std::size_t n, int from, int to) {
    BlockLag best;
    const double ev = energy(v, n);
    double ea = energy(a + from, n); // of a[lag .. lag + n), kept as the window slides
    for (int lag = from; lag <= to; ++lag) {
        if (lag > from)
            ea += double(a[lag - 1 + long(n)]) * a[lag - 1 + long(n)] - double(a[lag - 1]) * a[lag - 1];
        if (ev <= 0 || ea <= 1e-12)
            continue;
        const double match = dot(v, a + lag, n) / std::sqrt(ev * ea);
        if (match > best.match)
            best = {lag, match};
    }
    return best;
}

// The accompaniment's offset against the vocal version, searched within ±maxLag samples on
// blocks spread over the song: first at 1/decimation of the rate, then refined at the full rate.
struct Offset {
    int blocks = 0;        // blocks with sound in the vocal version
    std::vector<int> lags; // of the blocks where the accompaniment matches
    bool found() const { return lags.size() * 3 >= std::size_t(blocks) && !lags.empty(); }
    int median() const {
        std::vector<int> sorted = lags;
        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
        return sorted[sorted.size() / 2];
    }
    bool steady(int maxLag) const {
        const int middle = median();
        const auto agreeing =
            std::count_if(lags.begin(), lags.end(), [middle](int lag) { return std::abs(lag - middle) <= kSteadySamples; });
        return double(agreeing) >= kSteadyShare * double(lags.size()) && std::abs(middle) < maxLag - kSteadySamples;
    }
};
Offset findOffset(const std::vector<float> &v, const std::vector<float> &a, std::size_t n, int maxLag, int decimation) {
    Offset offset;
    const int refine = 2 * decimation;
    const int coarseLag = maxLag / decimation + 1;
    const std::size_t reach = std::size_t(coarseLag * decimation);
    const std::size_t margin = reach + std::size_t(refine);
    if (n < 2 * margin + kBlock)
        return offset;
    const std::size_t span = n - 2 * margin - kBlock;
    for (int b = 0; b < kBlocks; ++b) {
        const std::size_t start = margin + span * std::size_t(b) / std::size_t(kBlocks - 1);
        const float *vb = v.data() + start;
        if (energy(vb, kBlock) < 1e-6 * kBlock)
            continue; // a quiet block says nothing
        ++offset.blocks;
        const std::vector<float> vc = decimated(vb, kBlock, decimation);
        const std::vector<float> ac = decimated(a.data() + start - reach, kBlock + 2 * reach, decimation);
        const BlockLag coarse = bestLag(vc.data(), ac.data() + coarseLag, vc.size(), -coarseLag, coarseLag);
        if (coarse.match < kMatchingBlock)
            continue;
        const int around = coarse.lag * decimation;
        const BlockLag fine = bestLag(vb, a.data() + start, kBlock, around - refine, around + refine);
        if (fine.match >= kMatchingBlock)
            offset.lags.push_back(fine.lag);
    }
    return offset;
}

// Voiced frames whose neighbours are voiced take the median of the three (a single frame an
// octave off is a tracker's slip, not the singer's); voiced runs shorter than kShortestRun
// are dropped.
void tidy(std::vector<std::int16_t> &cents) {
    const std::vector<std::int16_t> raw = cents;
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        if (raw[i - 1] == Melody::kNoVoice || raw[i] == Melody::kNoVoice || raw[i + 1] == Melody::kNoVoice)
            continue;
        std::int16_t three[] = {raw[i - 1], raw[i], raw[i + 1]};
        std::sort(std::begin(three), std::end(three));
        cents[i] = three[1];
    }
    for (std::size_t i = 0; i < cents.size();) {
        if (cents[i] == Melody::kNoVoice) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < cents.size() && cents[end] != Melody::kNoVoice)
            ++end;
        if (end - i < std::size_t(kShortestRun))
            std::fill(cents.begin() + long(i), cents.begin() + long(end), Melody::kNoVoice);
        i = end;
    }
}

double decibels(double ratio) { return ratio > 0 ? 10.0 * std::log10(ratio) : -200.0; }

} // namespace

QString VoiceDifference::reason() const {
    switch (verdict) {
    case Verdict::ClearVoice:
        return {};
    case Verdict::TooShort:
        return QStringLiteral("too short to find a voice");
    case Verdict::Silent:
        return QStringLiteral("the vocal version is silent");
    case Verdict::Misaligned:
        return QStringLiteral("the two versions are not aligned");
    case Verdict::DifferentMixes:
        return QStringLiteral("the two versions are different mixes");
    case Verdict::NoVocal:
        return QStringLiteral("no vocal: the two versions are the same");
    case Verdict::TooFewVoicedFrames:
        return QStringLiteral("the difference is not one clear voice");
    }
    return {};
}

VoiceDifference findVoice(const std::vector<float> &vocal, const std::vector<float> &accompaniment,
                          const VoiceDifferenceRules &rules) {
    using Verdict = VoiceDifference::Verdict;
    VoiceDifference found;
    const std::size_t n = std::min(vocal.size(), accompaniment.size());
    if (n < std::size_t(kRate)) {
        found.verdict = Verdict::TooShort;
        return found;
    }
    const double vocalEnergy = energy(vocal.data(), n);
    if (decibels(vocalEnergy / double(n)) < -70) {
        found.verdict = Verdict::Silent;
        return found;
    }

    const int maxLag = int(std::lround(rules.max_offset_ms * kRate / 1000.0));
    const Offset close = findOffset(vocal, accompaniment, n, maxLag, kCloseDecimation);
    if (close.blocks > 0 && !(close.found() && close.steady(maxLag))) {
        // Nothing matches close by: an accompaniment further off is misaligned, one that
        // matches nowhere is another recording.
        const Offset wide = close.found() ? close : findOffset(vocal, accompaniment, n, kWideLag, kWideDecimation);
        found.verdict = wide.found() ? Verdict::Misaligned : Verdict::DifferentMixes;
        found.offset_samples = wide.found() ? wide.median() : 0;
        return found;
    }
    found.offset_samples = close.found() ? close.median() : 0;

    // The accompaniment on the vocal version's clock (silence where it has no sample).
    const long shift = found.offset_samples;
    auto music = [&](std::size_t i) {
        const long j = long(i) + shift;
        return j >= 0 && std::size_t(j) < accompaniment.size() ? accompaniment[std::size_t(j)] : 0.0f;
    };
    double cross = 0, musicEnergy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double m = music(i);
        cross += double(vocal[i]) * m;
        musicEnergy += m * m;
    }
    found.gain = musicEnergy > 0 ? cross / musicEnergy : 0;
    std::vector<float> difference(n);
    for (std::size_t i = 0; i < n; ++i)
        difference[i] = float(vocal[i] - found.gain * music(i));
    found.difference_db = decibels(energy(difference.data(), n) / vocalEnergy);
    if (found.difference_db > rules.different_mix_db) {
        found.verdict = Verdict::DifferentMixes;
        return found;
    }
    if (found.difference_db < rules.no_vocal_db) {
        found.verdict = Verdict::NoVocal;
        return found;
    }

    PitchTracker tracker;
    std::vector<PitchFrame> frames;
    frames.reserve(n / PitchTracker::kHop + PitchTracker::kLagFrames + 1);
    tracker.push(difference.data(), n, frames);
    const std::vector<float> tail(std::size_t(PitchTracker::kLagFrames * PitchTracker::kHop), 0.0f);
    tracker.push(tail.data(), tail.size(), frames); // the last frames' windows reach their centre
    std::vector<std::int16_t> cents;
    cents.reserve(frames.size());
    for (std::size_t i = PitchTracker::kLagFrames; i < frames.size(); ++i)
        cents.push_back(frames[i].cents);
    tidy(cents);

    // Frames where the difference sounds: within kSoundingRange of its loud frames.
    std::vector<float> levels;
    levels.reserve(frames.size());
    for (const PitchFrame &frame : frames)
        levels.push_back(frame.level_db);
    std::vector<float> sortedLevels = levels;
    const auto loud = sortedLevels.begin() + long(sortedLevels.size() * 95 / 100);
    std::nth_element(sortedLevels.begin(), loud, sortedLevels.end());
    const float soundingFrom = std::max(*loud - float(kSoundingRange), PitchTracker::Gate{}.min_level_db);
    const auto sounding = std::count_if(levels.begin(), levels.end(), [soundingFrom](float l) { return l >= soundingFrom; });
    found.voiced_frames = int(std::count_if(cents.begin(), cents.end(), [](std::int16_t c) { return c != Melody::kNoVoice; }));
    found.voiced_share = sounding > 0 ? double(found.voiced_frames) / double(sounding) : 0.0;
    if (found.voiced_share < rules.min_voiced_share
        || found.voiced_frames * Melody::kFrameMs < rules.min_voiced_seconds * 1000) {
        found.verdict = Verdict::TooFewVoicedFrames;
        return found;
    }
    found.verdict = Verdict::ClearVoice;
    found.melody = Melody(std::move(cents));
    return found;
}

} // namespace singing
