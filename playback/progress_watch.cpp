#include "progress_watch.h"

namespace playback {

void ProgressWatch::restart(long long nowMs) {
    startedAt_ = movedAt_ = nowMs;
    lastPosition_ = -1;
}

ProgressWatch::Verdict ProgressWatch::check(long long nowMs, bool playing, double position) {
    if (!playing)
        return nowMs - startedAt_ > limitMs_ ? Verdict::DidNotStart : Verdict::Fine;
    if (position != lastPosition_) {
        lastPosition_ = position;
        movedAt_ = nowMs;
        return Verdict::Fine;
    }
    return nowMs - movedAt_ > limitMs_ ? Verdict::Stalled : Verdict::Fine;
}

} // namespace playback
