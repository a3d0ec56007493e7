#pragma once
// The picture side of a pipeline: the first decoded video stream is converted to BGRx and
// handed, frame by frame, to a FrameSlot that the UI thread empties. Only the newest frame
// waits there, so a busy UI drops frames instead of piling them up. A chain that cannot be
// linked is taken out of the pipeline again.

#include "flow_meter.h"
#include "gst_handle.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <mutex>

namespace playback {

class FrameSlot {
public:
    // `wake` is called (from a streaming thread) when a frame arrives in an empty slot;
    // set it before the slot is handed to a pipeline.
    void set_wake(std::function<void()> wake) { wake_ = std::move(wake); }
    void offer(QImage frame);
    QImage take(); // the newest frame, or a null image when none waits

private:
    std::mutex mutex_;
    QImage frame_;
    bool waiting_ = false;
    std::function<void()> wake_;
};

class VideoBranch {
public:
    // `flow` counts the frames that reach the sink.
    VideoBranch(GstBin *bin, std::shared_ptr<FrameSlot> slot, FlowMeter flow)
        : bin_(bin), slot_(std::move(slot)), flow_(std::move(flow)) {}
    // Streaming thread: links the decoder's pad when it is the first video stream.
    bool add_stream(GstPad *decoded);
    bool present() const;
    QSize display_size() const; // the picture's size with square pixels, once negotiated

private:
    GstBin *bin_; // the pipeline, which owns this branch's elements too
    std::shared_ptr<FrameSlot> slot_;
    FlowMeter flow_;
    mutable std::mutex mutex_;
    ElementHandle queue_, convert_, sink_;

    void take_out(); // removes the chain from the pipeline after a failed link
};

} // namespace playback
