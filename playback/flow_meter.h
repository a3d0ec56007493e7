#pragma once
// Counts the buffers that pass the pads it is attached to: the file reader's output and the
// sinks' inputs, so the count moves whenever the file is read or sound or picture reaches an
// output. A song whose count stands still moves no data at all; one whose position stands
// still may only be short of CPU time.

#include "gst_handle.h"

#include <atomic>
#include <memory>

namespace playback {

class FlowMeter {
public:
    FlowMeter() : count_(std::make_shared<std::atomic<unsigned long long>>(0)) {}
    // Counts every buffer and buffer list through `pad` from now on, whichever thread pushes
    // or pulls it; the probe stays until the pad goes.
    void attach(GstPad *pad) const;
    unsigned long long count() const { return count_->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<unsigned long long>> count_; // shared with the probes
};

} // namespace playback
