/*
 * Decides from successive buffer counts and times whether a song is fine, never started, stalled,
 * or stuck on a buffer due too far ahead.
 */
#include "progress_watch.h"

namespace playback {

void ProgressWatch::restart(long long nowMs) {
    movedAt_ = nowMs;
    counted_ = false;
}

ProgressWatch::Verdict ProgressWatch::check(long long nowMs, Phase phase, unsigned long long buffers,
                                            long long dueAheadMs) {
    if (phase == Phase::Paused) {
        restart(nowMs);
        return Verdict::Fine;
    }
    // The first count after a restart only sets a baseline; movedAt_ keeps the restart time, so
    // the wait runs from there.
    if (!counted_ || buffers != lastBuffers_) {
        if (counted_)
            movedAt_ = nowMs;
        lastBuffers_ = buffers;
        counted_ = true;
        return Verdict::Fine;
    }
    if (phase == Phase::Playing && dueAheadMs > limitMs_ && nowMs - movedAt_ > dueAheadGraceMs)
        return Verdict::DueTooFarAhead;
    if (nowMs - movedAt_ <= limitMs_)
        return Verdict::Fine;
    return phase == Phase::Playing ? Verdict::Stalled : Verdict::DidNotStart;
}

} // namespace playback
