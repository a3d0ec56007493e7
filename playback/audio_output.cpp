/*
 * Builds one sink per make_sink call, as the mode asks. Null and Tap are built directly; Tap
 * clears the shared tap first, so measurements start fresh. Device probes only once whether
 * autoaudiosink reaches a real output and caches the answer in device_. When no real output is
 * found, it falls back to a real-time fakesink and records Null in chosen_.
 */
#include "audio_output.h"

#include "audio_tap.h"
#include "float_sound_sink.h"
#include "playback_log.h"

namespace playback {

namespace {

ElementHandle make_null_sink() {
    ElementHandle sink = make_element("fakesink", "sound-out");
    if (sink)
        g_object_set(sink.get(), "sync", TRUE, nullptr); // keep real-time pace without a device
    return sink;
}

} // namespace

ElementHandle make_tap_sink(const std::shared_ptr<AudioTap> &tap) {
    // Each buffer reaches the tap with its channel count and rate as they arrive.
    return make_float_sound_sink("sound-out", true, [tap](const float *samples, long frames, int channels, int rate) {
        tap->push(samples, int(frames), channels, rate);
    });
}

AudioOutput::AudioOutput(EngineOptions::Audio mode, std::shared_ptr<AudioTap> tap)
    : mode_(mode), chosen_(mode), tap_(std::move(tap)) {}

ElementHandle AudioOutput::make_sink() {
    // chosen_ is reset on each call, so a Device fallback shows only for the sink where it
    // happened.
    chosen_ = mode_;
    switch (mode_) {
    case EngineOptions::Audio::Null:
        return make_null_sink();
    case EngineOptions::Audio::Tap:
        tap_->clear();
        return make_tap_sink(tap_);
    case EngineOptions::Audio::Device:
        break;
    }
    ElementHandle sink = device_works() ? make_element("autoaudiosink", "sound-out") : ElementHandle();
    if (sink)
        return sink;
    chosen_ = EngineOptions::Audio::Null;
    return make_null_sink();
}

// Asks once whether a real sound output opens; autoaudiosink quietly falls back to a
// fakesink of its own when none does, which is what we look for.
bool AudioOutput::device_works() {
    // Cached: a failing device is probed, and warned about, once per AudioOutput.
    if (device_ != Device::Unknown)
        return device_ == Device::Works;
    bool real = false;
    ElementHandle probe = make_element("autoaudiosink");
    // Going to READY makes autoaudiosink pick its child sink, which is then inspected.
    if (probe && gst_element_set_state(probe.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
        real = true;
        GstIterator *children = gst_bin_iterate_elements(GST_BIN(probe.get()));
        gst_iterator_foreach(
            children,
            [](const GValue *item, gpointer data) {
                GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(item)));
                // Any child built by the fakesink factory means no real output was found.
                if (factory && g_str_equal(GST_OBJECT_NAME(factory), "fakesink"))
                    *static_cast<bool *>(data) = false;
            },
            &real);
        gst_iterator_free(children);
    }
    // The probe is returned to NULL before its handle is released.
    if (probe)
        gst_element_set_state(probe.get(), GST_STATE_NULL);
    device_ = real ? Device::Works : Device::Missing;
    if (!real)
        qCWarning(lcPlayback) << "No sound output could be opened; songs play without sound";
    return real;
}

} // namespace playback
