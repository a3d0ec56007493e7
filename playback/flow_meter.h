#pragma once
// Counts the buffers that pass the pads it is attached to: the file reader's output and the
// sinks' inputs, so the count moves whenever the file is read or sound or picture reaches an
// output. A song whose count stands still moves no data at all; one whose position stands
// still may only be short of CPU time.
// It also keeps, for each timed pad (an output), the running time at which the newest buffer
// there is due: an output that holds a buffer due far ahead of the clock waits for it, and a
// broken time stamp can make that wait last hours.

#include "gst_handle.h"

#include <array>
#include <atomic>
#include <memory>

namespace playback {

class FlowMeter {
public:
    FlowMeter() : state_(std::make_shared<State>()) {}
    // Counts every buffer and buffer list through `pad` from now on, whichever thread pushes
    // or pulls it; the probe stays until the pad goes.
    void attach(GstPad *pad) const;
    unsigned long long count() const { return state_->count.load(std::memory_order_relaxed); }
    // The latest running time (ns) at which a buffer now at an output is due, over the outputs;
    // -1 when none is known (nothing arrived since the start or the last flush).
    gint64 furthest_due() const;

    static constexpr int kOutputs = 4; // timed pads followed; a song has two outputs

private:
    struct State {
        std::atomic<unsigned long long> count{0};
        std::atomic<int> timedPads{0};
        std::array<std::atomic<gint64>, kOutputs> due;
        State() {
            for (auto &slot : due)
                slot.store(-1);
        }
    };
    std::shared_ptr<State> state_; // shared with the probes
};

} // namespace playback
