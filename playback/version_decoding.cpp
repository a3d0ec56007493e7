#include "version_decoding.h"

#include "audio_branch.h"
#include "flow_meter.h"
#include "gst_basics.h"
#include "media_probe.h"
#include "playback_log.h"
#include "progress_watch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <cstring>

namespace playback {

namespace {

constexpr GstClockTime lookEvery = 200 * GST_MSECOND;

// decodebin's answer to "autoplug-select" (its enum is not in a public header).
enum AutoplugSelect { AutoplugTry = 0, AutoplugExpose = 1 };

// Picture streams are handed out before a parser or decoder is plugged: no picture is decoded.
gint on_autoplug_select(GstElement *, GstPad *, GstCaps *, GstElementFactory *factory, gpointer) {
    const gchar *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    const bool picture = klass && std::strstr(klass, "Video") && !std::strstr(klass, "Demux");
    return picture ? AutoplugExpose : AutoplugTry;
}

struct Decoding {
    GstBin *bin;
    AudioBranch *audio;
};

// Sound to the version choice; every other stream to a sink that takes it as fast as it comes,
// so that no stream holds the file up.
void on_pad_added(GstElement *, GstPad *pad, gpointer data) {
    auto *decoding = static_cast<Decoding *>(data);
    if (media_type_of_pad(pad) == "audio/x-raw" && decoding->audio->add_stream(pad))
        return;
    ElementHandle drop = make_element("fakesink");
    if (!drop)
        return;
    g_object_set(drop.get(), "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(decoding->bin, drop.get());
    PadHandle in(gst_element_get_static_pad(drop.get(), "sink"));
    gst_pad_link(pad, in.get());
    gst_element_sync_state_with_parent(drop.get());
}

// The stream time of the first sound buffer that reaches the receiver, in nanoseconds.
GstPadProbeReturn on_first_sound(GstPad *, GstPadProbeInfo *info, gpointer data) {
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer && GST_BUFFER_PTS_IS_VALID(buffer)) {
        *static_cast<std::atomic<gint64> *>(data) = gint64(GST_BUFFER_PTS(buffer));
        return GST_PAD_PROBE_REMOVE;
    }
    return GST_PAD_PROBE_OK;
}

VersionDecoding failed(const QString &why) {
    VersionDecoding result;
    result.outcome = VersionDecoding::Outcome::Failed;
    result.error = why;
    return result;
}

} // namespace

VersionDecoding decode_version(const QString &path, int channel, const FloatSoundReceiver &receiver, SoundFormat format,
                               const std::atomic<bool> *cancel) {
    if (QString why; !start_gstreamer(&why))
        return failed(why);
    const FileLook look = look_at_file(path);
    if (!look.open_problem.isEmpty())
        return failed(look.open_problem);
    const MediaProbe &probe = look.probe;
    if (!probe.playable)
        return failed(probe.error);

    ElementHandle pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("version-decoding"))));
    FlowMeter flow;
    std::atomic<gint64> firstSound{-1};
    ElementHandle sink = make_float_sound_sink("decoded-sound", false, receiver, format);
    ElementHandle source = make_element("filesrc");
    ElementHandle decoder = make_element("decodebin");
    if (!sink || !source || !decoder)
        return failed(QStringLiteral("GStreamer elements are missing"));
    PadHandle sinkPad(gst_element_get_static_pad(sink.get(), "sink"));
    gst_pad_add_probe(sinkPad.get(), GST_PAD_PROBE_TYPE_BUFFER, on_first_sound, &firstSound, nullptr);
    AudioBranch audio(GST_BIN(pipeline.get()), std::move(sink), flow);
    audio.set_sides_of_one_stream(probe.kind != 0); // as the engine plays the file
    audio.set_channel(channel);
    Decoding decoding{GST_BIN(pipeline.get()), &audio};
    // Whichever way this ends, the streaming threads stop before what they feed goes away.
    const auto stop = qScopeGuard([&] { gst_element_set_state(pipeline.get(), GST_STATE_NULL); });

    g_object_set(source.get(), "location", QFile::encodeName(path).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), decoder.get(), nullptr);
    if (!gst_element_link(source.get(), decoder.get()))
        return failed(QStringLiteral("the file reader does not connect to the decoder"));
    g_signal_connect(decoder.get(), "autoplug-select", G_CALLBACK(on_autoplug_select), nullptr);
    g_signal_connect(decoder.get(), "pad-added", G_CALLBACK(on_pad_added), &decoding);
    PadHandle read(gst_element_get_static_pad(source.get(), "src"));
    flow.attach(read.get());

    BusHandle bus(gst_element_get_bus(pipeline.get()));
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        MessageHandle error(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
        return failed(error ? bus_error(error.get()).text : QStringLiteral("the file cannot be started"));
    }
    // The room's rule for a file that stops moving: nothing read or decoded for this long.
    ProgressWatch stillness;
    QElapsedTimer clock;
    clock.start();
    stillness.restart(0);
    const auto wanted = GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
    for (;;) {
        if (cancel && cancel->load()) {
            VersionDecoding result;
            result.outcome = VersionDecoding::Outcome::Cancelled;
            return result;
        }
        MessageHandle message(gst_bus_timed_pop_filtered(bus.get(), lookEvery, wanted));
        if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            const QString why = bus_error(message.get()).text;
            qCWarning(lcPlayback).noquote() << "Cannot decode" << path << ":" << why;
            return failed(why);
        }
        if (message)
            break; // the end of the file
        if (stillness.check(clock.elapsed(), ProgressWatch::Phase::Playing, flow.count()) != ProgressWatch::Verdict::Fine)
            return failed(QStringLiteral("nothing moved for %1 s").arg(stillness.limit_ms() / 1000));
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL); // nothing feeds the receiver any more
    VersionDecoding result;
    result.outcome = VersionDecoding::Outcome::Decoded;
    if (const gint64 first = firstSound.load(); first >= 0)
        result.first_sound = double(first) / double(GST_SECOND);
    return result;
}

} // namespace playback
