#pragma once
// The pitch of one voice in a stream of sound (libaubio's YIN in its FFT form, "yinfast": its
// "yinfft" reports a confidence of 0 for a clear tone in libaubio 0.4.9), one value per melody
// frame (Melody::kFrameMs). Takes mono sound at kRate in pieces of any length. A frame is
// voiced when the tracker is confident of one clear pitch in the range of a voice and the
// sound is loud enough to be a voice rather than the room's hiss. Not thread-safe: one
// tracker per stream.

#include <cstdint>
#include <memory>
#include <vector>

namespace singing {

struct PitchFrame {
    std::int16_t cents = 0; // on the MIDI scale; Melody::kNoVoice when not voiced
    float confidence = 0;   // 0 .. 1, the tracker's own
    float level_db = -200;  // RMS of the frame's hop, dB below full scale
};

class PitchTracker {
public:
    static constexpr int kRate = 16000;
    static constexpr int kHop = kRate / 100;   // 10 ms: one melody frame
    static constexpr int kWindow = 1024;       // 64 ms: two periods of the lowest voice
    // A frame describes the window that ends with its hop; the window's centre lies 2.7 hops
    // before that hop's centre: frame n + kLagFrames is the pitch of the sound around hop n.
    // A melody made from the frames is moved back by it, so that its frame n is the song's
    // time n × 10 ms (a live comparison can do the same with the microphone's frames).
    static constexpr int kLagFrames = 3;
    struct Gate {
        float min_confidence = 0.8f;
        float min_level_db = -50.f;
    };

    explicit PitchTracker(Gate gate);
    PitchTracker() : PitchTracker(Gate{}) {}
    ~PitchTracker();
    PitchTracker(const PitchTracker &) = delete;
    PitchTracker &operator=(const PitchTracker &) = delete;

    // Feeds `count` samples; appends one frame to `out` for every hop completed.
    void push(const float *samples, std::size_t count, std::vector<PitchFrame> &out);
    // Frames produced so far (since construction or reset).
    long long framesDone() const { return frames_; }
    void reset();

private:
    struct Aubio;
    std::unique_ptr<Aubio> aubio_;
    Gate gate_;
    std::vector<float> pending_;
    long long frames_ = 0;
};

} // namespace singing
