#pragma once
// A song's melody as the room scores it: the pitch of the original singer's voice over time,
// one value per frame of kFrameMs milliseconds from the start of the file. A value is the
// pitch in cents on the MIDI scale (100 × the note number: A4 = 6900), or kNoVoice where
// the melody has no voice (a rest, a breath, the band alone).

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace singing {

class Melody {
public:
    static constexpr int kFrameMs = 10;
    static constexpr std::int16_t kNoVoice = 0;

    Melody() = default;
    explicit Melody(std::vector<std::int16_t> cents) : cents_(std::move(cents)) {}

    const std::vector<std::int16_t> &frames() const { return cents_; }
    int frameCount() const { return int(cents_.size()); }
    double seconds() const { return double(cents_.size()) * kFrameMs / 1000.0; }
    bool empty() const { return cents_.empty(); }
    // The melody's pitch at `seconds` from the start of the file; kNoVoice outside it.
    std::int16_t centsAt(double seconds) const;
    // Frames that have a voice.
    int voicedFrames() const;
    // The lowest and highest voiced pitch (cents); nullopt when nothing is voiced.
    std::optional<std::pair<int, int>> range() const;

    // Kept in the catalogue as little-endian 16-bit values, one per frame.
    QByteArray toBlob() const;
    // nullopt when `blob` is not a whole number of frames or holds a value no voice has.
    static std::optional<Melody> fromBlob(const QByteArray &blob);

private:
    std::vector<std::int16_t> cents_;
};

// Cents on the MIDI scale of a frequency in Hz, and back.
double centsOfHz(double hz);
double hzOfCents(double cents);

// How far `sung` lies from `target`, in cents, with whole octaves taken out: -600 .. 600.
// A singer an octave below (or above) the melody is on pitch.
int octaveFreeDistance(int sung, int target);

} // namespace singing
