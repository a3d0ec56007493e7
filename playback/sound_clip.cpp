/*
 * Decodes an in-memory sound file into a SoundClip through appsrc, decodebin, audioconvert,
 * audioresample, a capsfilter fixing 48 kHz interleaved stereo floats, and a float sink. The whole
 * input goes in as one buffer followed by end of stream. The calling thread then waits on the bus
 * for up to ten seconds. The sink drops samples past the length limit, and the kept tail is faded
 * out.
 */
#include "sound_clip.h"

#include "float_sound_sink.h"
#include "gst_basics.h"

#include <gst/app/gstappsrc.h>

#include <algorithm>
#include <cmath>

namespace playback {

namespace {

constexpr GstClockTime kDecodeLimit = 10 * GST_SECOND; // a short clip decodes in milliseconds
// Fade length for a cut clip: 2400 frames at 48 kHz.
constexpr double kCutFadeSeconds = 0.05;

// decodebin's sound pad goes to the converter; a second stream, or a picture, is left unlinked.
void link_sound_pad(GstElement *, GstPad *pad, gpointer converter) {
    if (!media_type_of_pad(pad).startsWith("audio/"))
        return;
    PadHandle sink(gst_element_get_static_pad(static_cast<GstElement *>(converter), "sink"));
    if (!gst_pad_is_linked(sink.get()))
        gst_pad_link(pad, sink.get());
}

} // namespace

std::shared_ptr<const SoundClip> decode_sound_clip(const QByteArray &bytes, double maxSeconds, QString *error) {
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::shared_ptr<const SoundClip>();
    };
    if (!start_gstreamer(error))
        return nullptr;
    if (bytes.isEmpty())
        return fail(QStringLiteral("the file is empty"));

    auto clip = std::make_shared<SoundClip>();
    // A cap in floats, not frames: e.g. maxSeconds 2.5 gives 120000 frames, 240000 floats.
    const size_t most = size_t(maxSeconds * SoundClip::kRate) * SoundClip::kChannels;
    bool cut = false;
    ElementHandle pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("sound-clip"))));
    ElementHandle source = make_element("appsrc");
    ElementHandle decoder = make_element("decodebin");
    ElementHandle converter = make_element("audioconvert");
    ElementHandle resampler = make_element("audioresample");
    ElementHandle shape = make_element("capsfilter");
    // The sink runs on the decoding thread while this one waits on the bus; `clip` is read only
    // after the pipeline has stopped.
    ElementHandle sink = make_float_sound_sink("clip-out", false, [&clip, &cut, most](const float *samples, long frames, int, int) {
        const size_t count = size_t(frames) * SoundClip::kChannels;
        // `room` is how many floats still fit, zero once full; later buffers add nothing but keep
        // cut set.
        const size_t room = most - std::min(most, clip->samples.size());
        clip->samples.insert(clip->samples.end(), samples, samples + std::min(count, room));
        cut = cut || count > room;
    });
    if (!source || !decoder || !converter || !resampler || !shape || !sink)
        return fail(QStringLiteral("GStreamer lacks an element to decode sound"));
    CapsHandle caps(gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=2"));
    g_object_set(shape.get(), "caps", caps.get(), nullptr);
    g_object_set(source.get(), "format", GST_FORMAT_BYTES, nullptr);
    for (GstElement *element : {source.get(), decoder.get(), converter.get(), resampler.get(), shape.get(), sink.get()})
        gst_bin_add(GST_BIN(pipeline.get()), GST_ELEMENT(gst_object_ref(element)));
    gst_element_link(source.get(), decoder.get());
    gst_element_link_many(converter.get(), resampler.get(), shape.get(), sink.get(), nullptr);
    // decodebin has no sound pad yet; link_sound_pad joins it to the converter when it appears.
    g_signal_connect(decoder.get(), "pad-added", G_CALLBACK(link_sound_pad), converter.get());

    // The bytes are handed over as one buffer that keeps its own copy.
    auto *held = new QByteArray(bytes);
    GstBuffer *buffer = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, held->data(), size_t(held->size()), 0,
                                                    size_t(held->size()), held,
                                                    [](gpointer data) { delete static_cast<QByteArray *>(data); });
    gst_app_src_push_buffer(GST_APP_SRC(source.get()), buffer);
    // End of stream right after the one buffer tells decodebin that nothing more is coming.
    gst_app_src_end_of_stream(GST_APP_SRC(source.get()));

    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    BusHandle bus(gst_element_get_bus(pipeline.get()));
    MessageHandle message(
        gst_bus_timed_pop_filtered(bus.get(), kDecodeLimit, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // The pipeline is stopped before any check, so the sink thread is done with clip and cut
    // before they are read.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    // A null message means neither end nor error arrived within kDecodeLimit.
    if (!message)
        return fail(QStringLiteral("decoding did not end in time"));
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
        return fail(bus_error(message.get()).text);
    if (clip->samples.empty())
        return fail(QStringLiteral("it holds no sound"));
    if (cut) {
        // The gain falls to 0 at the last frame; e.g. a clip shorter than 2400 frames fades over
        // its whole length.
        const long fade = std::min(clip->frames(), long(kCutFadeSeconds * SoundClip::kRate));
        for (long i = 0; i < fade; ++i) {
            const float gain = float(i) / float(fade);
            const size_t at = size_t(clip->frames() - 1 - i) * SoundClip::kChannels;
            clip->samples[at] *= gain;
            clip->samples[at + 1] *= gain;
        }
    }
    return clip;
}

} // namespace playback
