#include "flow_meter.h"

namespace playback {

namespace {
using Counter = std::shared_ptr<std::atomic<unsigned long long>>;

GstPadProbeReturn count_buffer(GstPad *, GstPadProbeInfo *, gpointer counter) {
    (*static_cast<Counter *>(counter))->fetch_add(1, std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}
} // namespace

void FlowMeter::attach(GstPad *pad) const {
    if (!pad)
        return;
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST
                                      | GST_PAD_PROBE_TYPE_PUSH | GST_PAD_PROBE_TYPE_PULL), count_buffer,
                      new Counter(count_), [](gpointer counter) { delete static_cast<Counter *>(counter); });
}

} // namespace playback
