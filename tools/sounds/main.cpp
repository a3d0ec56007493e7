// songbooth-make-sounds DIR: synthesizes the room's atmosphere sounds and writes each as Ogg Opus
// (DIR/applause.ogg, cheering.ogg, whistle.ogg, boos.ogg). tools/make-sounds runs it into
// assets/sounds/, where the program takes them from; the same seeds make the same sounds.

#include "synth.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool writeOpus(const sounds::Stereo &sound, const std::string &path) {
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(
        "appsrc name=src format=time caps=audio/x-raw,format=F32LE,rate=48000,channels=2,layout=interleaved"
        " ! audioconvert ! opusenc bitrate=64000 ! oggmux ! filesink name=out",
        &error);
    if (!pipeline) {
        std::fprintf(stderr, "make-sounds: %s\n", error ? error->message : "no pipeline");
        if (error)
            g_error_free(error);
        return false;
    }
    GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_object_set(out, "location", path.c_str(), nullptr);
    gst_object_unref(out);
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    const gsize bytes = sound.samples.size() * sizeof(float);
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_fill(buffer, 0, sound.samples.data(), bytes);
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(sound.frames(), GST_SECOND, sounds::kRate);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (!ok)
        std::fprintf(stderr, "make-sounds: %s could not be written\n", path.c_str());
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

} // namespace

int main(int argc, char *argv[]) {
    gst_init(&argc, &argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: songbooth-make-sounds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Made {
        const char *name;
        sounds::Stereo (*make)();
    };
    const Made made[] = {
        {"applause", sounds::applause}, {"cheering", sounds::cheering}, {"whistle", sounds::whistle}, {"boos", sounds::boos}};
    for (const Made &m : made) {
        if (!writeOpus(m.make(), dir + "/" + m.name + ".ogg"))
            return 1;
        std::printf("%s/%s.ogg\n", dir.c_str(), m.name);
    }
    return 0;
}
