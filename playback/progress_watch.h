#pragma once
// Tells a dead song from one that is only short of CPU time. The engine feeds it a few times
// a second with the song's phase and the number of buffers its pipeline has moved so far (a
// FlowMeter's count). Under load a song's position may stand still for seconds while its
// buffers still trickle through; only a song in which no buffer at all moves for longer than
// the limit is dead. A paused song is never dead: its wait starts again when it runs.
// A playing song whose outputs wait for a buffer due further ahead than the limit (a broken
// time stamp: the clock would have to run on for minutes or hours) is dead as soon as nothing
// has moved for a moment: waiting out the limit would only keep the screen frozen longer.
// Fed by a clock, so the rule can be checked without waiting.

namespace playback {

class ProgressWatch {
public:
    // Starting: opening, or asked to run and not playing yet. Paused: paused or stopped.
    enum class Phase { Starting, Playing, Paused };
    enum class Verdict { Fine, DidNotStart, Stalled, DueTooFarAhead };
    // Long beside what a machine with every core busy does to a song. Measured with both
    // cores saturated (a parallel compile and busy loops, load average 13): at most 0.5 s
    // without a buffer while playing, and 2.7 s while getting ready (loading decoders).
    static constexpr long long defaultLimitMs = 10000;
    // How long nothing must move before a buffer due too far ahead counts: the other output
    // may still be draining what it holds.
    static constexpr long long dueAheadGraceMs = 1000;

    explicit ProgressWatch(long long limitMs = defaultLimitMs) : limitMs_(limitMs) {}
    long long limit_ms() const { return limitMs_; }

    void restart(long long nowMs); // at each opening and run, and after a seek while running
    // `dueAheadMs`: how far ahead of the clock the furthest buffer held at an output is due.
    Verdict check(long long nowMs, Phase phase, unsigned long long buffers, long long dueAheadMs = 0);

private:
    long long limitMs_;
    long long movedAt_ = 0;
    unsigned long long lastBuffers_ = 0;
    bool counted_ = false; // lastBuffers_ holds a count taken since the last restart
};

} // namespace playback
