/*
 * A plain playbin with chosen video and sound sinks, for comparison with the engine. The
 * constructor wires the sinks and, for side switching, an audiochannelmix filter starting on
 * channel 0. start() starts the clock and sets PLAYING; the appsink's preroll callback records the
 * first frame's time on that clock, so first_frame_ms is only meaningful after start(). wait_end
 * blocks on the bus, while select_stream and select_side switch the audible version by stream
 * index or by mix gains.
 */
#include "reference_player.h"

#include "playback/audio_output.h"

#include <gst/app/gstappsink.h>

using namespace playback;

namespace {

// Pulling releases each frame at once so the one-buffer appsink never blocks; a null pull is
// answered with EOS.
GstFlowReturn drop_frame(GstAppSink *sink, bool preroll) {
    SampleHandle sample(preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink));
    return sample ? GST_FLOW_OK : GST_FLOW_EOS;
}

} // namespace

ReferencePlayer::ReferencePlayer(const QString &path, Picture picture, Sound sound, bool sideFilter) {
    playbin_ = make_element("playbin");
    TextHandle uri(gst_filename_to_uri(path.toUtf8().constData(), nullptr));
    g_object_set(playbin_.get(), "uri", uri.get(), nullptr);

    ElementHandle video = make_element(picture == Picture::Frames ? "appsink" : "fakesink");
    g_object_set(video.get(), "sync", TRUE, nullptr);
    if (picture == Picture::Frames) {
        CapsHandle caps(gst_caps_from_string("video/x-raw,format=BGRx"));
        g_object_set(video.get(), "caps", caps.get(), "qos", TRUE, "max-buffers", 1u, "enable-last-sample", FALSE,
                     nullptr);
        GstAppSinkCallbacks callbacks{};
        // The callbacks run on a streaming thread, hence the atomic. The exchange from -1 keeps
        // only the first preroll's time, so a later preroll leaves it unchanged.
        callbacks.new_preroll = [](GstAppSink *sink, gpointer self) {
            auto *player = static_cast<ReferencePlayer *>(self);
            qint64 none = -1;
            player->firstFrameMs_.compare_exchange_strong(none, player->clock_.elapsed());
            return drop_frame(sink, true);
        };
        callbacks.new_sample = [](GstAppSink *sink, gpointer) { return drop_frame(sink, false); };
        gst_app_sink_set_callbacks(GST_APP_SINK(video.get()), &callbacks, this, nullptr);
    }
    g_object_set(playbin_.get(), "video-sink", video.get(), nullptr);

    ElementHandle audio = sound == Sound::Tap ? make_tap_sink(tap_) : make_element("fakesink");
    // Only the fakesink gets sync; the tap sink comes as make_tap_sink builds it.
    if (sound == Sound::FakeSink)
        g_object_set(audio.get(), "sync", TRUE, nullptr);
    g_object_set(playbin_.get(), "audio-sink", audio.get(), nullptr);
    if (sideFilter) {
        mix_ = make_element("audiochannelmix");
        g_object_set(playbin_.get(), "audio-filter", mix_.get(), nullptr);
        select_side(0);
    }
}

ReferencePlayer::~ReferencePlayer() { gst_element_set_state(playbin_.get(), GST_STATE_NULL); }

bool ReferencePlayer::start() {
    clock_.start();
    return gst_element_set_state(playbin_.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

qint64 ReferencePlayer::first_frame_ms() const { return firstFrameMs_.load(); }

bool ReferencePlayer::wait_end(int timeoutMs) {
    BusHandle bus(gst_element_get_bus(playbin_.get()));
    MessageHandle message(gst_bus_timed_pop_filtered(bus.get(), GstClockTime(timeoutMs) * GST_MSECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    return message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
}

void ReferencePlayer::select_stream(int index) { g_object_set(playbin_.get(), "current-audio", index, nullptr); }

void ReferencePlayer::select_side(int channel) {
    // Channel 0 sends the left input to both outputs at gain 1 and the right at 0; any other
    // channel does the reverse.
    const double left = channel == 0 ? 1.0 : 0.0, right = 1.0 - left;
    g_object_set(mix_.get(), "left-to-left", left, "left-to-right", left, "right-to-left", right, "right-to-right",
                 right, nullptr);
}
