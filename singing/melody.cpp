/*
 * Stores a melody as per-frame cents and converts between Hz and cents. The blob format is two
 * little-endian bytes per frame, and fromBlob() rejects odd lengths and values outside C1..C8,
 * apart from kNoVoice. octaveFreeDistance() folds any interval into one octave for on-pitch tests.
 */
#include "melody.h"

#include <algorithm>
#include <cmath>

namespace singing {

namespace {
// The lowest and highest pitch a voice (or a whistle) ever has: C1 .. C8.
constexpr int kLowestCents = 2400;
constexpr int kHighestCents = 10800;
} // namespace

std::int16_t Melody::centsAt(double seconds) const {
    if (seconds < 0)
        return kNoVoice;
    // The time is truncated to a frame; 1.234 s gives frame 123.
    const auto index = std::size_t(seconds * 1000.0 / kFrameMs);
    return index < cents_.size() ? cents_[index] : kNoVoice;
}

int Melody::voicedFrames() const {
    return int(std::count_if(cents_.begin(), cents_.end(), [](std::int16_t c) { return c != kNoVoice; }));
}

std::optional<std::pair<int, int>> Melody::range() const {
    std::optional<std::pair<int, int>> result;
    for (std::int16_t c : cents_) {
        if (c == kNoVoice)
            continue;
        if (!result)
            result.emplace(c, c);
        result->first = std::min<int>(result->first, c);
        result->second = std::max<int>(result->second, c);
    }
    return result;
}

QByteArray Melody::toBlob() const {
    QByteArray blob;
    blob.reserve(int(cents_.size() * 2));
    for (std::int16_t c : cents_) {
        // The unsigned cast keeps the two's-complement bits, which are then written low byte
        // first.
        const auto u = std::uint16_t(c);
        blob.append(char(u & 0xff));
        blob.append(char(u >> 8));
    }
    return blob;
}

std::optional<Melody> Melody::fromBlob(const QByteArray &blob) {
    if (blob.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::int16_t> cents(std::size_t(blob.size() / 2));
    for (std::size_t i = 0; i < cents.size(); ++i) {
        const auto low = std::uint8_t(blob[int(2 * i)]);
        const auto high = std::uint8_t(blob[int(2 * i + 1)]);
        // Reassembles the low and high bytes into the signed value.
        const auto value = std::int16_t(std::uint16_t(low | (high << 8)));
        if (value != kNoVoice && (value < kLowestCents || value > kHighestCents))
            return std::nullopt;
        cents[i] = value;
    }
    return Melody(std::move(cents));
}

// For example, 440 Hz gives 6900 and 880 Hz gives 8100.
double centsOfHz(double hz) { return 6900.0 + 1200.0 * std::log2(hz / 440.0); }

double hzOfCents(double cents) { return 440.0 * std::exp2((cents - 6900.0) / 1200.0); }

int octaveFreeDistance(int sung, int target) {
    // The % operator keeps the sign of the left side, so d falls in (-1200, 1200) before folding.
    // Sung 5700 against 6900 gives 0; sung 6000 against 6900 gives -900 + 1200 = 300.
    int d = (sung - target) % 1200;
    if (d > 600)
        d -= 1200;
    if (d < -600)
        d += 1200;
    return d;
}

} // namespace singing
