#pragma once
// Tells a singer from the room's own speakers. The microphone of a karaoke room hears the song
// it plays; the tracker then finds pitches of the band (or of the original singer) that nobody
// sang. For each voiced microphone frame the gate compares the microphone's sound with the
// sound the room played at the same moment of the song (the reference):
// - the echo's gain is the median, over probe frequencies where the reference has sound, of
//   the microphone's power over the reference's there: the speakers fill most of the spectrum,
//   a voice only its harmonics, so the median follows the speakers even while someone sings;
// - the frame is a singer's when the microphone's power at the heard pitch's harmonics stands
//   kSingerMarginDb above what the echo of the reference explains there.
// Both windows are kWindow samples of mono sound at PitchTracker::kRate, ending at the frame.

#include <cstdint>
#include <vector>

namespace singing {

class EchoGate {
public:
    static constexpr int kWindow = 1024;
    static constexpr double kSingerMarginDb = 6.0;

    EchoGate();
    // True when the pitch `cents` heard in `microphone` comes from a singer rather than the
    // echo of `reference` (both kWindow samples).
    bool singerHeard(const float *microphone, const float *reference, std::int16_t cents) const;

private:
    double power(const float *samples, double hz) const; // Hann-windowed Goertzel
    std::vector<float> hann_;
    std::vector<double> probes_; // Hz
};

} // namespace singing
