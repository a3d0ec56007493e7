/*
 * Builds an appsink that accepts only interleaved 32-bit little-endian float sound, optionally
 * fixed to a rate and channel count, and passes each pulled sample to a receiver. The receiver is
 * moved to the heap as the callbacks' user data and freed by their destroy notify. take_sound runs
 * on the streaming thread: it maps the buffer, derives the frame count from the byte size and
 * channels, and adds the stream time of the first frame. make_float_sound_sink wraps a receiver
 * that has no use for the time.
 */
#include "float_sound_sink.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>

namespace playback {

namespace {

// The stream time of a buffer's first sample in seconds; -1 when it has no time stamp.
double stream_seconds(GstSample *sample, GstBuffer *buffer) {
    const GstSegment *segment = gst_sample_get_segment(sample);
    if (!segment || !GST_BUFFER_PTS_IS_VALID(buffer))
        return -1;
    // The segment turns the PTS into stream time, the position in the media, rather than running
    // time.
    const guint64 at = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    return at == GST_CLOCK_TIME_NONE ? -1 : double(at) / GST_SECOND;
}

// Returns EOS when no sample can be pulled. A sample whose caps do not parse, or whose buffer
// cannot be mapped, is dropped with OK so streaming goes on.
GstFlowReturn take_sound(GstAppSink *sink, gpointer data) {
    const auto &receiver = *static_cast<TimedFloatSoundReceiver *>(data);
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
    // frames = bytes / (4 × channels). For example, 4096 bytes of stereo gives 512 frames.
    if (channels > 0)
        receiver(reinterpret_cast<const float *>(map.data), long(map.size / (sizeof(float) * size_t(channels))),
                 channels, GST_AUDIO_INFO_RATE(&info), stream_seconds(sample.get(), buffer));
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_OK;
}

} // namespace

ElementHandle make_timed_float_sound_sink(const char *name, bool sync, TimedFloatSoundReceiver receiver,
                                          SoundFormat format) {
    ElementHandle sink = make_element("appsink", name);
    if (!sink)
        return sink;
    CapsHandle caps(gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved"));
    if (format.rate > 0)
        gst_caps_set_simple(caps.get(), "rate", G_TYPE_INT, format.rate, nullptr);
    if (format.channels > 0)
        gst_caps_set_simple(caps.get(), "channels", G_TYPE_INT, format.channels, nullptr);
    // With enable-last-sample off, the sink keeps no reference to the latest sample.
    g_object_set(sink.get(), "caps", caps.get(), "sync", sync ? TRUE : FALSE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = take_sound;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, new TimedFloatSoundReceiver(std::move(receiver)),
                               [](gpointer data) { delete static_cast<TimedFloatSoundReceiver *>(data); });
    return sink;
}

ElementHandle make_float_sound_sink(const char *name, bool sync, FloatSoundReceiver receiver, SoundFormat format) {
    return make_timed_float_sound_sink(
        name, sync,
        [receiver = std::move(receiver)](const float *samples, long frames, int channels, int rate, double) {
            receiver(samples, frames, channels, rate);
        },
        format);
}

} // namespace playback
