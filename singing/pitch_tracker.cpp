/*
 * Turns a sample stream into one PitchFrame per 160-sample hop. push() collects samples in
 * pending_ until a hop is full. It then copies the hop into libaubio's input, measures the hop's
 * level, runs yinfast and keeps the pitch only if the confidence, level and voice-range gates all
 * pass. The Aubio struct owns the three libaubio objects: it throws if any is missing and frees
 * them on destruction.
 */
#include "pitch_tracker.h"

#include "melody.h"

#include <aubio/aubio.h>

#include <cmath>
#include <stdexcept>

namespace singing {

namespace {
constexpr float kLowestVoiceHz = 60.f;
constexpr float kHighestVoiceHz = 1600.f;
} // namespace

struct PitchTracker::Aubio {
    Aubio() {
        pitch = new_aubio_pitch("yinfast", kWindow, kHop, kRate);
        in = new_fvec(kHop);
        out = new_fvec(1);
        if (!pitch || !in || !out)
            throw std::runtime_error("libaubio cannot make a pitch tracker");
        aubio_pitch_set_unit(pitch, "Hz");
        aubio_pitch_set_silence(pitch, -90.f); // the level gate is ours, on the hop's own RMS
    }
    ~Aubio() {
        if (pitch)
            del_aubio_pitch(pitch);
        if (in)
            del_fvec(in);
        if (out)
            del_fvec(out);
    }
    aubio_pitch_t *pitch = nullptr;
    fvec_t *in = nullptr;
    fvec_t *out = nullptr;
};

PitchTracker::PitchTracker(Gate gate) : aubio_(std::make_unique<Aubio>()), gate_(gate) {
    pending_.reserve(kHop);
}

PitchTracker::~PitchTracker() = default;

void PitchTracker::reset() {
    // A new libaubio tracker drops the samples the old window still held, so the next stream
    // starts without earlier sound.
    aubio_ = std::make_unique<Aubio>();
    pending_.clear();
    frames_ = 0;
}

void PitchTracker::push(const float *samples, std::size_t count, std::vector<PitchFrame> &out) {
    std::size_t used = 0;
    while (used < count) {
        // Takes only what completes the hop. With 100 samples pending and 500 pushed, this makes
        // three frames and leaves 120 pending.
        const std::size_t take = std::min(count - used, std::size_t(kHop) - pending_.size());
        pending_.insert(pending_.end(), samples + used, samples + used + take);
        used += take;
        if (pending_.size() < std::size_t(kHop))
            break;
        double power = 0;
        for (int i = 0; i < kHop; ++i) {
            aubio_->in->data[i] = pending_[std::size_t(i)];
            power += double(pending_[std::size_t(i)]) * pending_[std::size_t(i)];
        }
        pending_.clear();
        aubio_pitch_do(aubio_->pitch, aubio_->in, aubio_->out);
        PitchFrame frame;
        frame.confidence = aubio_pitch_get_confidence(aubio_->pitch);
        // This is the mean square over the hop in dB: a full-scale ±1 square wave gives 0 dB, and
        // an all-zero hop gives -200.
        frame.level_db = power > 0 ? float(10.0 * std::log10(power / kHop)) : -200.f;
        const float hz = aubio_->out->data[0];
        // A frame that fails any gate keeps cents = 0, which is Melody::kNoVoice.
        if (frame.confidence >= gate_.min_confidence && frame.level_db >= gate_.min_level_db && hz >= kLowestVoiceHz &&
            hz <= kHighestVoiceHz)
            frame.cents = std::int16_t(std::lround(centsOfHz(hz)));
        // Unvoiced frames are still appended, so frame k always stands for hop k and framesDone()
        // counts hops.
        out.push_back(frame);
        ++frames_;
    }
}

} // namespace singing
