#include "key_shift.h"

#include "playback_log.h"

#include <algorithm>
#include <cmath>

namespace playback {

double KeyShift::factor(int semitones) { return std::pow(2.0, semitones / 12.0); }

bool KeyShift::available() {
    GstElementFactory *factory = gst_element_factory_find("pitch");
    if (factory)
        gst_object_unref(GST_OBJECT(factory));
    return factory != nullptr;
}

KeyShift::~KeyShift() {
    // The pipeline is in NULL by now: no streaming thread can run the probe any more.
    std::lock_guard lock(mutex_);
    if (probe_ && before_) {
        PadHandle pad(gst_element_get_static_pad(before_.get(), "src"));
        gst_pad_remove_probe(pad.get(), probe_);
    }
}

// A bin with one sink and one source pad, so it links and leaves the chain as one element.
ElementHandle KeyShift::make_shifter() const {
    ElementHandle toFloat = make_element("audioconvert");
    ElementHandle pitch = make_element("pitch", "key");
    ElementHandle back = make_element("audioconvert");
    ElementHandle format = make_element("capsfilter");
    if (!toFloat || !pitch || !back || !format)
        return {};
    PadHandle source(gst_element_get_static_pad(before_.get(), "src"));
    CapsHandle caps(gst_pad_get_current_caps(source.get()));
    if (!caps)
        caps.reset(gst_pad_get_pad_template_caps(source.get()));
    g_object_set(format.get(), "caps", caps.get(), nullptr);

    ElementHandle bin(GST_ELEMENT(gst_object_ref_sink(gst_bin_new("key-shift"))));
    gst_bin_add_many(GST_BIN(bin.get()), toFloat.get(), pitch.get(), back.get(), format.get(), nullptr);
    if (!gst_element_link_many(toFloat.get(), pitch.get(), back.get(), format.get(), nullptr))
        return {};
    PadHandle in(gst_element_get_static_pad(toFloat.get(), "sink"));
    PadHandle out(gst_element_get_static_pad(format.get(), "src"));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", in.get()));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", out.get()));
    return bin;
}

bool KeyShift::link(GstElement *before, GstElement *after) {
    std::lock_guard lock(mutex_);
    before_ = share(before);
    after_ = share(after);
    if (key_ != 0 && insert())
        return true;
    return gst_element_link(before, after);
}

void KeyShift::detach() {
    std::lock_guard lock(mutex_);
    if (shifter_) {
        gst_element_set_state(shifter_.get(), GST_STATE_NULL);
        gst_bin_remove(bin_, shifter_.get());
        shifter_.reset();
        pitch_ = nullptr;
    }
    before_.reset();
    after_.reset();
}

bool KeyShift::insert() {
    ElementHandle shifter = make_shifter();
    if (!shifter) {
        qCWarning(lcPlayback) << "Cannot make the key change: the pitch element or a converter is missing";
        return false;
    }
    PadHandle source(gst_element_get_static_pad(before_.get(), "src"));
    PadHandle sink(gst_element_get_static_pad(after_.get(), "sink"));
    if (gst_pad_is_linked(source.get()))
        gst_pad_unlink(source.get(), sink.get());
    GstElement *bin = shifter.get();
    pitch_ = gst_bin_get_by_name(GST_BIN(bin), "key");
    gst_object_unref(pitch_); // the bin keeps it alive as long as shifter_ lives
    g_object_set(pitch_, "pitch", float(factor(key_)), nullptr);
    gst_bin_add(bin_, bin);
    if (!gst_element_link(before_.get(), bin) || !gst_element_link(bin, after_.get())) {
        qCWarning(lcPlayback) << "Cannot link the key change into the sound chain";
        gst_element_unlink(before_.get(), bin);
        gst_bin_remove(bin_, bin);
        pitch_ = nullptr;
        gst_element_link(before_.get(), after_.get());
        return false;
    }
    // Ready for data before any arrives: the caller lets data through only afterwards.
    gst_element_sync_state_with_parent(bin);
    shifter_ = std::move(shifter);
    return true;
}

GstPadProbeReturn KeyShift::on_idle(GstPad *, GstPadProbeInfo *, gpointer self) {
    auto *shift = static_cast<KeyShift *>(self);
    std::lock_guard lock(shift->mutex_);
    shift->probe_ = 0;
    if (shift->key_ != 0 && !shift->shifter_)
        shift->insert(); // with the newest key
    return GST_PAD_PROBE_REMOVE;
}

void KeyShift::set(int semitones) {
    PadHandle source;
    {
        std::lock_guard lock(mutex_);
        key_ = std::clamp(semitones, lowest, highest);
        if (!before_)
            return; // taken on by link()
        if (shifter_) {
            g_object_set(pitch_, "pitch", float(factor(key_)), nullptr);
            return;
        }
        if (key_ == 0 || probe_)
            return; // nothing to shift, or the waiting insertion reads the newest key
        source.reset(gst_element_get_static_pad(before_.get(), "src"));
        probe_ = G_MAXULONG; // asked for; the real id follows
    }
    // Outside the lock: an idle pad runs the probe at once, in this thread.
    const gulong id = gst_pad_add_probe(source.get(), GST_PAD_PROBE_TYPE_IDLE, &KeyShift::on_idle, this, nullptr);
    std::lock_guard lock(mutex_);
    if (probe_ == G_MAXULONG)
        probe_ = id; // still waiting (0 when it ran at once)
}

int KeyShift::key() const {
    std::lock_guard lock(mutex_);
    return key_;
}

bool KeyShift::shifting() const {
    std::lock_guard lock(mutex_);
    return bool(shifter_);
}

} // namespace playback
