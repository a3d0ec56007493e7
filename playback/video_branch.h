#pragma once
// The picture side of a pipeline: the first decoded video stream is converted to BGRx, scaled
// to the size it is drawn at (the PictureBox of the view, read as soon as the stream's shape is
// known, and again whenever the view changes), and handed, frame by frame, to a FrameSlot that
// the UI thread empties. Only the newest frame waits there, so a busy UI drops frames instead of
// piling them up. Without a box the frames keep the stream's own size. A chain that cannot be
// linked is taken out of the pipeline again.
//
//   queue ! videoconvert ! BGRx ! videoscale ! BGRx at the drawn size ! appsink
//
// The colours are converted at the stream's own size, before scaling, which costs less than
// converting the bigger scaled picture.

#include "flow_meter.h"
#include "gst_handle.h"
#include "picture_box.h"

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
    // `flow` counts the frames that reach the sink; `box` says the size they are drawn at.
    VideoBranch(GstBin *bin, std::shared_ptr<FrameSlot> slot, std::shared_ptr<const PictureBox> box, FlowMeter flow)
        : bin_(bin), slot_(std::move(slot)), box_(std::move(box)), flow_(std::move(flow)) {}
    // Streaming thread: links the decoder's pad when it is the first video stream.
    bool add_stream(GstPad *decoded);
    bool present() const;
    QSize display_size() const; // the picture's size with square pixels, once negotiated
    // The box has changed: frames are scaled to the new drawn size from the next one on.
    void refit();

private:
    static GstPadProbeReturn on_caps(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    void shape_known(GstCaps *caps); // streaming thread: the stream's caps before scaling

    GstBin *bin_; // the pipeline, which owns this branch's elements too
    std::shared_ptr<FrameSlot> slot_;
    std::shared_ptr<const PictureBox> box_;
    FlowMeter flow_;
    mutable std::mutex mutex_;
    std::mutex scaling_; // held while the drawn size changes; guards scaledTo_
    ElementHandle queue_, convert_, converted_, scale_, scaled_, sink_;
    QSize display_;   // the stream's picture with square pixels
    QSize scaledTo_;  // what the scaled caps ask for now (empty: the stream's own size)

    void take_out(); // removes the chain from the pipeline after a failed link
};

} // namespace playback
