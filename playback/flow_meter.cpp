/*
 * Attaches pad probes that count every buffer and buffer list and, on sink pads, record the
 * running time at which the newest buffer is due. Each Probe holds the meter's State through a
 * shared_ptr, so the counters stay valid while a probe lives, even after the meter is gone. Sink
 * pads take the due slots in attach order; past kOutputs, further sink pads are counted but not
 * timed.
 */
#include "flow_meter.h"

#include <algorithm>

namespace playback {

namespace {

struct Probe {
    std::shared_ptr<void> keep; // the meter's state
    std::atomic<unsigned long long> *count;
    std::atomic<gint64> *due; // null: a pad without a time (the file reader's bytes)
};

// The running time at which `buffer` is due on `pad`, or -1.
gint64 due_time(GstPad *pad, GstBuffer *buffer) {
    // The PTS is used when valid and the DTS otherwise; with neither, the result is -1.
    const GstClockTime stamp = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(stamp))
        return -1;
    // The sticky segment is the one the buffer belongs to. Without one, or outside TIME format,
    // there is no running time.
    GstEvent *event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!event)
        return -1;
    const GstSegment *segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const GstClockTime running = segment->format == GST_FORMAT_TIME
                                     ? gst_segment_to_running_time(segment, GST_FORMAT_TIME, stamp)
                                     : GST_CLOCK_TIME_NONE;
    gst_event_unref(event);
    return GST_CLOCK_TIME_IS_VALID(running) ? gint64(running) : -1;
}

GstPadProbeReturn on_data(GstPad *pad, GstPadProbeInfo *info, gpointer data) {
    auto *probe = static_cast<Probe *>(data);
    // Flush events reach this function only because the mask asks for them, and they are not
    // counted.
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
        if (probe->due && GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP)
            probe->due->store(-1, std::memory_order_relaxed); // a seek: times start afresh
        return GST_PAD_PROBE_OK;
    }
    probe->count->fetch_add(1, std::memory_order_relaxed);
    if (probe->due) {
        // For a buffer list, only the first buffer's time is recorded.
        GstBuffer *buffer = (info->type & GST_PAD_PROBE_TYPE_BUFFER)
                                ? GST_PAD_PROBE_INFO_BUFFER(info)
                                : gst_buffer_list_get(GST_PAD_PROBE_INFO_BUFFER_LIST(info), 0);
        if (buffer)
            probe->due->store(due_time(pad, buffer), std::memory_order_relaxed);
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

void FlowMeter::attach(GstPad *pad) const {
    if (!pad)
        return;
    std::atomic<gint64> *due = nullptr;
    // Source pads, such as the file reader's, are only counted.
    if (GST_PAD_IS_SINK(pad)) { // an output's input: its buffers are timed
        // fetch_add gives each sink pad its own slot even when attaching from several threads. The
        // fifth timed pad gets slot 4, which is out of range, so its due stays null.
        const int slot = state_->timedPads.fetch_add(1);
        if (slot < kOutputs)
            due = &state_->due[size_t(slot)];
    }
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST
                                      | GST_PAD_PROBE_TYPE_PUSH | GST_PAD_PROBE_TYPE_PULL
                                      | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      on_data, new Probe{state_, &state_->count, due},
                      [](gpointer probe) { delete static_cast<Probe *>(probe); });
}

gint64 FlowMeter::furthest_due() const {
    gint64 furthest = -1;
    // The result is -1 only while every slot is -1, so an output that has just flushed drops out
    // of the maximum.
    for (const auto &slot : state_->due)
        furthest = std::max(furthest, slot.load(std::memory_order_relaxed));
    return furthest;
}

} // namespace playback
