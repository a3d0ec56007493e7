#pragma once
// Tells a song that plays from one that hangs: once running, a pipeline must reach its
// playing state within the limit, and then its position must keep moving; a song that
// stands still for longer than the limit has stalled. Fed by a clock, so the rule can be
// checked without waiting.

namespace playback {

class ProgressWatch {
public:
    enum class Verdict { Fine, DidNotStart, Stalled };
    explicit ProgressWatch(long long limitMs = 3000) : limitMs_(limitMs) {}

    void restart(long long nowMs); // at each run, and after a seek while running
    Verdict check(long long nowMs, bool playing, double position);

private:
    long long limitMs_;
    long long startedAt_ = 0;
    long long movedAt_ = 0;
    double lastPosition_ = -1;
};

} // namespace playback
