#include "loudness_meter.h"

#include "audio_branch.h"
#include "float_sound_sink.h"
#include "flow_meter.h"
#include "gst_basics.h"
#include "media_probe.h"
#include "playback_log.h"
#include "progress_watch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace playback {

namespace {

constexpr GstClockTime lookEvery = 200 * GST_MSECOND;

// libebur128's state, fed from the sound output's streaming thread.
class Meter {
public:
    ~Meter() {
        if (state_)
            ebur128_destroy(&state_);
    }
    void add(const float *samples, size_t frames, unsigned channels, unsigned long rate) {
        std::lock_guard lock(mutex_);
        if (!state_) {
            state_ = ebur128_init(channels, rate, EBUR128_MODE_I);
        } else if (channels != channels_ || rate != rate_) {
            ebur128_change_parameters(state_, channels, rate);
        }
        channels_ = channels;
        rate_ = rate;
        if (state_ && ebur128_add_frames_float(state_, samples, frames) == EBUR128_SUCCESS)
            seconds_ += double(frames) / double(rate);
    }
    double seconds() const {
        std::lock_guard lock(mutex_);
        return seconds_;
    }
    // LUFS; -inf when everything measured was below the gate (silence).
    double integrated() const {
        std::lock_guard lock(mutex_);
        double lufs = -HUGE_VAL;
        if (state_)
            ebur128_loudness_global(state_, &lufs);
        return lufs;
    }

private:
    mutable std::mutex mutex_;
    ebur128_state *state_ = nullptr;
    unsigned channels_ = 0;
    unsigned long rate_ = 0;
    double seconds_ = 0;
};

// Takes the sound as fast as it comes.
ElementHandle make_meter_sink(Meter *meter) {
    return make_float_sound_sink("loudness-in", false, [meter](const float *samples, long frames, int channels, int rate) {
        meter->add(samples, size_t(frames), unsigned(channels), (unsigned long)rate);
    });
}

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

Loudness failed(const QString &why) {
    Loudness result;
    result.outcome = Loudness::Outcome::Failed;
    result.error = why;
    return result;
}

} // namespace

int volume_for_loudness(double lufs, double targetLufs) {
    return int(std::clamp(100.0 + std::round(targetLufs - lufs), 0.0, 100.0));
}

Loudness measure_loudness(const QString &path, int channel, const std::atomic<bool> *cancel) {
    if (QString why; !start_gstreamer(&why))
        return failed(why);
    const FileLook look = look_at_file(path);
    if (!look.open_problem.isEmpty())
        return failed(look.open_problem);
    const MediaProbe &probe = look.probe;
    if (!probe.playable)
        return failed(probe.error);

    ElementHandle pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("loudness"))));
    Meter meter;
    FlowMeter flow;
    ElementHandle sink = make_meter_sink(&meter);
    ElementHandle source = make_element("filesrc");
    ElementHandle decoder = make_element("decodebin");
    if (!sink || !source || !decoder)
        return failed(QStringLiteral("GStreamer elements are missing"));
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
            Loudness result;
            result.outcome = Loudness::Outcome::Cancelled;
            return result;
        }
        MessageHandle message(gst_bus_timed_pop_filtered(bus.get(), lookEvery, wanted));
        if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            const QString why = bus_error(message.get()).text;
            qCWarning(lcPlayback).noquote() << "Cannot measure" << path << ":" << why;
            return failed(why);
        }
        if (message)
            break; // the end of the file
        if (stillness.check(clock.elapsed(), ProgressWatch::Phase::Playing, flow.count()) != ProgressWatch::Verdict::Fine)
            return failed(QStringLiteral("nothing moved for %1 s").arg(stillness.limit_ms() / 1000));
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);

    Loudness result; // read after the pipeline has stopped: nothing feeds the meter any more
    result.seconds = meter.seconds();
    if (result.seconds <= 0)
        return failed(QStringLiteral("the file has no sound"));
    const double lufs = meter.integrated();
    if (std::isfinite(lufs)) {
        result.outcome = Loudness::Outcome::Measured;
        result.lufs = lufs;
    } else {
        result.outcome = Loudness::Outcome::Silent;
    }
    return result;
}

} // namespace playback
