/*
 * Builds the picture chain of a pipeline and hands its frames to the UI. add_stream creates the
 * six elements, links them, attaches the flow meter to the sink and a caps probe to the scaler's
 * input, then links the decoded pad; a failed link calls take_out so no half-built chain stays in
 * the bin. The probe's caps reach shape_known, which stores the square-pixel size and calls refit
 * to set the scaled caps from the box. The appsink callbacks wrap each sample in a QImage and
 * offer it to the shared FrameSlot. mutex_ guards the element handles and display_, while scaling_
 * keeps refits one at a time.
 */
#include "video_branch.h"

#include "playback_log.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cmath>

namespace playback {

namespace {

// Wraps the sample's picture in a QImage without copying; the image keeps the buffer
// mapped and referenced until its last copy goes.
QImage image_of(GstSample *sample) {
    GstVideoInfo info;
    // A missing sample, or caps that do not describe video, give a null image, which
    // FrameSlot::offer ignores.
    if (!sample || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return {};
    // On the heap so it outlives this call: the image's cleanup function below unmaps and frees
    // it.
    auto *frame = new GstVideoFrame;
    if (!gst_video_frame_map(frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        delete frame;
        return {};
    }
    // Only plane 0 is read: the sink's caps fix the format to BGRx, a single plane of four bytes
    // per pixel.
    return QImage(
        static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)), GST_VIDEO_FRAME_WIDTH(frame),
        GST_VIDEO_FRAME_HEIGHT(frame), GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), QImage::Format_RGB32,
        [](void *mapped) {
            auto *frame = static_cast<GstVideoFrame *>(mapped);
            gst_video_frame_unmap(frame);
            delete frame;
        },
        frame);
}

// new-sample callback. `slot` is the heap copy of the shared_ptr given to
// gst_app_sink_set_callbacks. A null pull is reported as end of stream.
GstFlowReturn take_frame(GstAppSink *sink, gpointer slot) {
    SampleHandle sample(gst_app_sink_pull_sample(sink));
    if (!sample)
        return GST_FLOW_EOS;
    (*static_cast<std::shared_ptr<FrameSlot> *>(slot))->offer(image_of(sample.get()));
    return GST_FLOW_OK;
}

// The frame that prerolls the sink reaches the slot as well; a missing preroll sample is not
// treated as an error.
GstFlowReturn take_preroll_frame(GstAppSink *sink, gpointer slot) {
    SampleHandle sample(gst_app_sink_pull_preroll(sink));
    if (sample)
        (*static_cast<std::shared_ptr<FrameSlot> *>(slot))->offer(image_of(sample.get()));
    return GST_FLOW_OK;
}

} // namespace

// A newer frame replaces an unread one. wake_ runs only when the slot goes from empty to waiting,
// and outside the lock, so one wake covers any number of frames until the next take().
void FrameSlot::offer(QImage frame) {
    if (frame.isNull())
        return;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        frame_ = std::move(frame);
        wake = !waiting_;
        waiting_ = true;
    }
    if (wake)
        wake_();
}

// Clearing waiting_ lets the next offer wake the UI again.
QImage FrameSlot::take() {
    std::lock_guard lock(mutex_);
    waiting_ = false;
    return std::exchange(frame_, QImage());
}

bool VideoBranch::add_stream(GstPad *decoded) {
    // The lock is held for the whole build, so a second video pad arriving meanwhile finds sink_
    // set and stays unlinked.
    std::lock_guard lock(mutex_);
    if (sink_)
        return false; // one picture is enough; further video streams stay unlinked
    queue_ = make_element("queue");
    convert_ = make_element("videoconvert");
    converted_ = make_element("capsfilter");
    scale_ = make_element("videoscale");
    scaled_ = make_element("capsfilter");
    sink_ = make_element("appsink", "picture-out");
    // Resetting sink_ alone makes present() false and lets a later stream try again; the other
    // handles are replaced then.
    if (!queue_ || !convert_ || !converted_ || !scale_ || !scaled_ || !sink_) {
        sink_.reset();
        return false;
    }
    CapsHandle caps(gst_caps_from_string("video/x-raw,format=BGRx"));
    g_object_set(converted_.get(), "caps", caps.get(), nullptr);
    // A new drawn size is taken on at the next frame; frames already on their way keep theirs.
    g_object_set(scaled_.get(), "caps", caps.get(), "caps-change-mode", 1 /* delayed */, nullptr);
    // The placement keeps the proportions: a border would only come from rounding.
    g_object_set(scale_.get(), "add-borders", FALSE, nullptr);
    // sync paces frames by the clock, qos lets late frames be dropped upstream, and max-buffers 1
    // keeps at most one frame queued in the sink.
    g_object_set(sink_.get(), "caps", caps.get(), "sync", TRUE, "qos", TRUE, "max-buffers", 1u,
                 "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = take_frame;
    callbacks.new_preroll = take_preroll_frame;
    // The callbacks get their own heap copy of the shared_ptr, deleted by the destroy notify, so
    // the slot lives as long as the sink can call them.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink_.get()), &callbacks, new std::shared_ptr<FrameSlot>(slot_),
                               [](gpointer slot) { delete static_cast<std::shared_ptr<FrameSlot> *>(slot); });

    GstElement *const chain[] = {queue_.get(), convert_.get(), converted_.get(), scale_.get(), scaled_.get(),
                                 sink_.get()};
    for (GstElement *element : chain)
        gst_bin_add(bin_, element);
    if (!gst_element_link_many(queue_.get(), convert_.get(), converted_.get(), scale_.get(), scaled_.get(),
                               sink_.get(), nullptr)) {
        qCWarning(lcPlayback) << "Cannot link the picture chain";
        take_out();
        return false;
    }
    PadHandle sinkPad(gst_element_get_static_pad(sink_.get(), "sink"));
    // Counts the frames that reach the sink's input.
    flow_.attach(sinkPad.get());
    // The stream's shape reaches the scaler first: the drawn size is set before it negotiates.
    PadHandle scaleInput(gst_element_get_static_pad(scale_.get(), "sink"));
    // The probe sees every downstream event at the scaler's input; caps events pass before the
    // scaler negotiates its output, so scaled_ already asks for the drawn size.
    gst_pad_add_probe(scaleInput.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &VideoBranch::on_caps, this, nullptr);
    // States are synced from the sink back to the queue, so each element is running before the one
    // upstream pushes data into it.
    for (auto it = std::rbegin(chain); it != std::rend(chain); ++it)
        gst_element_sync_state_with_parent(*it);
    PadHandle input(gst_element_get_static_pad(queue_.get(), "sink"));
    if (gst_pad_link(decoded, input.get()) != GST_PAD_LINK_OK) {
        // A picture sink left waiting in the pipeline would hold its start up for good.
        qCWarning(lcPlayback) << "Cannot link the decoded picture to its chain";
        take_out();
        return false;
    }
    return true;
}

// Each element goes to NULL before it leaves the bin. Only called from add_stream, which holds
// mutex_; afterwards present() is false.
void VideoBranch::take_out() {
    for (ElementHandle *element : {&queue_, &convert_, &converted_, &scale_, &scaled_, &sink_}) {
        gst_element_set_state(element->get(), GST_STATE_NULL);
        gst_bin_remove(bin_, element->get());
        element->reset();
    }
}

// `self` is the VideoBranch; every event passes on unchanged.
GstPadProbeReturn VideoBranch::on_caps(GstPad *, GstPadProbeInfo *info, gpointer self) {
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps *caps = nullptr;
        gst_event_parse_caps(event, &caps);
        static_cast<VideoBranch *>(self)->shape_known(caps);
    }
    return GST_PAD_PROBE_OK;
}

// A 720 x 576 stream with pixel aspect 16/15 gives width lround(720 * 16 / 15) = 768, so display_
// becomes 768 x 576. Without a usable aspect the width stays as stored.
void VideoBranch::shape_known(GstCaps *caps) {
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps))
        return;
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    int width = GST_VIDEO_INFO_WIDTH(&info);
    if (info.par_n > 0 && info.par_d > 0)
        width = int(std::lround(double(width) * info.par_n / info.par_d));
    {
        std::lock_guard lock(mutex_);
        display_ = QSize(width, height);
    }
    refit();
}

void VideoBranch::refit() {
    // One change at a time, each reading the box as it is then: the newest box wins.
    std::lock_guard scaling(scaling_);
    // display_ and a shared handle to the filter are copied under mutex_, so drawn_size and
    // g_object_set run without it; comparing with scaledTo_ skips caps already asked for.
    QSize display;
    ElementHandle filter;
    {
        std::lock_guard lock(mutex_);
        if (!scaled_)
            return;
        display = display_;
        filter = share(scaled_.get());
    }
    const QSize size = box_ ? box_->drawn_size(display) : QSize(); // empty: the stream's own size
    if (size == scaledTo_)
        return;
    scaledTo_ = size;
    // An empty size sets plain BGRx caps, so the scaler keeps the stream's own size; otherwise
    // width, height and square pixels are fixed.
    CapsHandle caps(size.isEmpty()
                        ? gst_caps_from_string("video/x-raw,format=BGRx")
                        : gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                              size.width(), "height", G_TYPE_INT, size.height(),
                                              "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr));
    g_object_set(filter.get(), "caps", caps.get(), nullptr);
}

bool VideoBranch::present() const {
    std::lock_guard lock(mutex_);
    return bool(sink_);
}

// Empty while there is no chain; before the first caps event display_ is QSize's invalid default.
QSize VideoBranch::display_size() const {
    std::lock_guard lock(mutex_);
    return sink_ ? display_ : QSize();
}

} // namespace playback
