/*
 * Measures one song version's integrated loudness by decoding it with decode_version and feeding
 * every block of float samples to a libebur128 meter in integrated mode. The meter's state is
 * created on the first block and reconfigured if the channel count or rate changes. A mutex guards
 * the state because blocks arrive from the decoding side while the results are read afterwards.
 * Cancelled and failed decodes, a file with no measured sound, and a result below the gate map
 * onto the four Loudness outcomes.
 */
#include "loudness_meter.h"

#include "version_decoding.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace playback {

namespace {

// libebur128's state, fed from the sound output's streaming thread.
class Meter {
public:
    ~Meter() {
        if (state_)
            ebur128_destroy(&state_);
    }
    void add(const float *samples, size_t frames, unsigned channels, unsigned long rate) {
        std::lock_guard lock(mutex_);
        // The state is made on the first block, the first moment the channel count and rate are
        // known; if init fails, the next block tries again.
        if (!state_) {
            state_ = ebur128_init(channels, rate, EBUR128_MODE_I);
        } else if (channels != channels_ || rate != rate_) {
            ebur128_change_parameters(state_, channels, rate);
        }
        channels_ = channels;
        rate_ = rate;
        // Seconds count only the frames the library accepted, so a meter that never initialised
        // reports no sound.
        if (state_ && ebur128_add_frames_float(state_, samples, frames) == EBUR128_SUCCESS)
            seconds_ += double(frames) / double(rate);
    }
    double seconds() const {
        std::lock_guard lock(mutex_);
        return seconds_;
    }
    // LUFS; -inf when everything measured was below the gate (silence).
    double integrated() const {
        std::lock_guard lock(mutex_);
        // If the state is missing or the library fills in no value, the result stays -HUGE_VAL; it
        // is not finite, so measure_loudness reports Silent.
        double lufs = -HUGE_VAL;
        if (state_)
            ebur128_loudness_global(state_, &lufs);
        return lufs;
    }

private:
    mutable std::mutex mutex_;
    ebur128_state *state_ = nullptr;
    unsigned channels_ = 0;
    unsigned long rate_ = 0;
    double seconds_ = 0;
};

Loudness failed(const QString &why) {
    Loudness result;
    result.outcome = Loudness::Outcome::Failed;
    result.error = why;
    return result;
}

} // namespace

int volume_for_loudness(double lufs, double targetLufs) {
    // One percent per decibel, capped at 100. A song at -12 LUFS with target -18 gets 100 + (-6) =
    // 94; one at -24 would get 106, clamped to 100.
    return int(std::clamp(100.0 + std::round(targetLufs - lufs), 0.0, 100.0));
}

Loudness measure_loudness(const QString &path, int channel, const std::atomic<bool> *cancel) {
    Meter meter;
    const VersionDecoding decoding = decode_version(
        path, channel,
        [&meter](const float *samples, long frames, int channels, int rate) {
            meter.add(samples, size_t(frames), unsigned(channels), (unsigned long)rate);
        },
        {}, cancel);
    if (decoding.outcome == VersionDecoding::Outcome::Cancelled) {
        Loudness result;
        result.outcome = Loudness::Outcome::Cancelled;
        return result;
    }
    if (decoding.outcome == VersionDecoding::Outcome::Failed)
        return failed(decoding.error);

    Loudness result; // the decoding has stopped: nothing feeds the meter any more
    result.seconds = meter.seconds();
    // A decode that finished without a single accepted frame is a failure, not silence.
    if (result.seconds <= 0)
        return failed(QStringLiteral("the file has no sound"));
    const double lufs = meter.integrated();
    if (std::isfinite(lufs)) {
        result.outcome = Loudness::Outcome::Measured;
        result.lufs = lufs;
    } else {
        result.outcome = Loudness::Outcome::Silent;
    }
    return result;
}

} // namespace playback
