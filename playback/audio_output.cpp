#include "audio_output.h"

#include "audio_tap.h"
#include "playback_log.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>

namespace playback {

namespace {

ElementHandle make_null_sink() {
    ElementHandle sink = make_element("fakesink", "sound-out");
    if (sink)
        g_object_set(sink.get(), "sync", TRUE, nullptr); // keep real-time pace without a device
    return sink;
}

GstFlowReturn take_sound(GstAppSink *sink, gpointer data) {
    auto tap = static_cast<std::shared_ptr<AudioTap> *>(data)->get();
    SampleHandle sample(gst_app_sink_pull_sample(sink));
    if (!sample)
        return GST_FLOW_EOS;
    GstAudioInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample.get());
    GstMapInfo map;
    if (!gst_audio_info_from_caps(&info, gst_sample_get_caps(sample.get()))
        || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_FLOW_OK;
    const int channels = GST_AUDIO_INFO_CHANNELS(&info);
    tap->push(reinterpret_cast<const float *>(map.data), int(map.size / (sizeof(float) * channels)), channels,
              GST_AUDIO_INFO_RATE(&info));
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_OK;
}

} // namespace

ElementHandle make_tap_sink(const std::shared_ptr<AudioTap> &tap) {
    ElementHandle sink = make_element("appsink", "sound-out");
    if (!sink)
        return sink;
    CapsHandle caps(gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved"));
    g_object_set(sink.get(), "caps", caps.get(), "sync", TRUE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = take_sound;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, new std::shared_ptr<AudioTap>(tap),
                               [](gpointer data) { delete static_cast<std::shared_ptr<AudioTap> *>(data); });
    return sink;
}

AudioOutput::AudioOutput(EngineOptions::Audio mode, std::shared_ptr<AudioTap> tap)
    : mode_(mode), chosen_(mode), tap_(std::move(tap)) {}

ElementHandle AudioOutput::make_sink() {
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
    if (device_ != Device::Unknown)
        return device_ == Device::Works;
    bool real = false;
    ElementHandle probe = make_element("autoaudiosink");
    if (probe && gst_element_set_state(probe.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
        real = true;
        GstIterator *children = gst_bin_iterate_elements(GST_BIN(probe.get()));
        gst_iterator_foreach(
            children,
            [](const GValue *item, gpointer data) {
                GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(item)));
                if (factory && g_str_equal(GST_OBJECT_NAME(factory), "fakesink"))
                    *static_cast<bool *>(data) = false;
            },
            &real);
        gst_iterator_free(children);
    }
    if (probe)
        gst_element_set_state(probe.get(), GST_STATE_NULL);
    device_ = real ? Device::Works : Device::Missing;
    if (!real)
        qCWarning(lcPlayback) << "No sound output could be opened; songs play without sound";
    return real;
}

} // namespace playback
