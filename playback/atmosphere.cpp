/*
 * Loads each of the four sounds once, at construction. An installation's file under sounds/ is
 * used when one decodes; otherwise the clip compiled into the program's resources is used.
 * Whatever plays is mixed into a private pipeline: appsrc ! audioconvert ! audioresample ! the
 * output's sink. play() only starts a voice in VoiceMix, and the streaming thread pulls the mix 10
 * ms at a time through push_block, whenever appsrc asks for data. If GStreamer or the pipeline
 * cannot start, the pipeline stays empty and play() returns false.
 */
#include "atmosphere.h"

#include "audio_output.h"
#include "audio_tap.h"
#include "gst_basics.h"
#include "playback_log.h"
#include "sound_clip.h"
#include "voice_mix.h"

#include <gst/app/gstappsrc.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace playback {

namespace {

// The mix is handed to the output in blocks of 10 ms, at most two of them ahead of what is
// heard: a press is heard within a few blocks, whatever else plays.
constexpr long kBlockFrames = SoundClip::kRate / 100;
// At the 48000 Hz stereo the caps declare, a block is 480 frames. appsrc's max-bytes then becomes
// 2 × 480 × 2 × 4 = 7680 bytes, so little is queued ahead of what a new press must wait behind.
constexpr int kBlocksAhead = 2;
// A sound card's own buffer for these sounds (µs): short, so that a press is heard at once.
constexpr gint64 kDeviceBufferUs = 40000;
// buffer-time and latency-time are the audio sink's ring buffer and segment size: four segments of
// 10 ms each.
constexpr gint64 kDeviceLatencyUs = 10000;

// These extensions are tried in this order. The first one that exists is the only one tried: if it
// fails, the built-in sound is used, not the next extension.
constexpr const char *kExtensions[] = {"ogg", "opus", "flac", "wav"};

float gain_of(int hundredthsDb) {
    // Hundredths of a dB become a linear factor: 10^(h/2000) equals 10^(dB/20). For example, -600
    // gives about 0.501, and anything at or above 0 gives 1. The value -10000 or lower is exact
    // silence.
    return hundredthsDb <= -10000 ? 0.0f : float(std::pow(10.0, std::min(hundredthsDb, 0) / 2000.0));
}

// The sound card's sink inside autoaudiosink appears when the pipeline starts: it gets a short
// buffer (GStreamer's default of 200 ms would hold a press back that long).
void shorten_device_buffer(GstBin *, GstBin *, GstElement *element, gpointer) {
    // deep-element-added fires for every element added anywhere in the pipeline, so only elements
    // having both properties, i.e. audio base sinks, are changed.
    GObjectClass *type = G_OBJECT_GET_CLASS(element);
    if (g_object_class_find_property(type, "buffer-time") && g_object_class_find_property(type, "latency-time"))
        g_object_set(element, "buffer-time", kDeviceBufferUs, "latency-time", kDeviceLatencyUs, nullptr);
}

GstBusSyncReply log_bus_error(GstBus *, GstMessage *message, gpointer) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        qCWarning(lcPlayback).noquote() << "atmosphere sounds:" << bus_error(message).text;
    // A sync handler runs on the thread that posts the message. Dropping every message means none
    // piles up on a bus that nobody pops.
    return GST_BUS_DROP;
}

} // namespace

struct Atmosphere::Impl {
    std::array<std::shared_ptr<const SoundClip>, kSounds.size()> clips;
    std::array<QString, kSounds.size()> sources;
    VoiceMix mix;
    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    AudioOutput output;
    ElementHandle pipeline;
    // Also the timestamp source: push_block stamps each buffer with this count before adding a
    // block.
    long long mixed_frames = 0; // written by the streaming thread only

    // tap is declared before output, so it already exists when output is built with it.
    explicit Impl(EngineOptions::Audio audio) : output(audio, tap) {}

    void load(Sound sound, const QString &installationFolder);
    bool start();
    void push_block(GstAppSrc *source);
};

void Atmosphere::Impl::load(Sound sound, const QString &installationFolder) {
    const QString name = Atmosphere::name(sound);
    const QDir own(QDir(installationFolder).filePath(QStringLiteral("sounds")));
    QString error;
    for (const char *extension : kExtensions) {
        const QString path = own.filePath(name + QLatin1Char('.') + QLatin1String(extension));
        const QFileInfo info(path);
        // Only the first existing file counts, whether or not it later plays.
        if (!info.isFile())
            continue;
        QFile file(path);
        // The size check comes before opening, so an oversized file is never read.
        if (info.size() > kMaxFileBytes)
            error = QStringLiteral("larger than %1 MB").arg(kMaxFileBytes >> 20);
        else if (!file.open(QIODevice::ReadOnly))
            error = file.errorString();
        else if (auto clip = decode_sound_clip(file.readAll(), kMaxSeconds, &error)) {
            clips[size_t(sound)] = std::move(clip);
            sources[size_t(sound)] = path;
            return;
        }
        qCWarning(lcPlayback).noquote() << "the installation's" << path << "cannot be played (" << error
                                        << "); the room's own" << name << "plays instead";
        break;
    }
    // A Qt resource compiled into the program: the fallback for a missing or unplayable
    // replacement.
    const QString builtIn = QStringLiteral(":/sounds/%1.ogg").arg(name);
    QFile file(builtIn);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlayback).noquote() << "the sound" << name << "is missing from the program";
        return;
    }
    // On a decode failure the clip stays empty and sources stays empty, so source() reports the
    // sound as not loaded.
    clips[size_t(sound)] = decode_sound_clip(file.readAll(), kMaxSeconds, &error);
    if (clips[size_t(sound)])
        sources[size_t(sound)] = builtIn;
    else
        qCWarning(lcPlayback).noquote() << "the sound" << name << "cannot be decoded:" << error;
}

bool Atmosphere::Impl::start() {
    // ref_sink takes ownership of the new pipeline's floating reference, so the handle is its sole
    // owner.
    pipeline.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("atmosphere"))));
    ElementHandle source = make_element("appsrc", "atmosphere-mix");
    ElementHandle converter = make_element("audioconvert");
    ElementHandle resampler = make_element("audioresample");
    ElementHandle sink = output.make_sink();
    // On false the constructor stops and drops whatever pipeline exists, so nothing half-built
    // keeps running.
    if (!pipeline || !source || !converter || !resampler || !sink)
        return false;
    CapsHandle caps(gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=2"));
    // is-live FALSE lets the sink's clock pace the pull; buffers are stamped in time format.
    g_object_set(source.get(), "caps", caps.get(), "format", GST_FORMAT_TIME, "is-live", FALSE, "max-bytes",
                 guint64(kBlocksAhead * kBlockFrames * SoundClip::kChannels * sizeof(float)), nullptr);
    GstAppSrcCallbacks callbacks{};
    // `this` is the Impl. It stays valid because Atmosphere's destructor sets the pipeline to
    // NULL, ending the streaming thread, before d is freed.
    callbacks.need_data = [](GstAppSrc *src, guint, gpointer self) { static_cast<Impl *>(self)->push_block(src); };
    gst_app_src_set_callbacks(GST_APP_SRC(source.get()), &callbacks, this, nullptr);
    // Connected before the pipeline starts, so the device sink autoaudiosink creates on starting
    // is caught.
    g_signal_connect(pipeline.get(), "deep-element-added", G_CALLBACK(shorten_device_buffer), nullptr);
    BusHandle bus(gst_element_get_bus(pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), log_bus_error, nullptr, nullptr);
    for (GstElement *element : {source.get(), converter.get(), resampler.get(), sink.get()})
        gst_bin_add(GST_BIN(pipeline.get()), GST_ELEMENT(gst_object_ref(element)));
    if (!gst_element_link_many(source.get(), converter.get(), resampler.get(), sink.get(), nullptr))
        return false;
    // An ASYNC state change also counts as started; only an outright failure turns the sounds off.
    return gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

// On the streaming thread, whenever the output wants more: the next 10 ms of the mix (silence
// while nothing plays, so a press never waits for the output to start).
void Atmosphere::Impl::push_block(GstAppSrc *source) {
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, kBlockFrames * SoundClip::kChannels * sizeof(float), nullptr);
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        mix.mix(reinterpret_cast<float *>(map.data), kBlockFrames);
        gst_buffer_unmap(buffer, &map);
    }
    // The timestamp follows the frame count. At 48000 Hz, after three blocks mixed_frames is 1440,
    // and the fourth block starts at 30 ms and lasts 10 ms.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(guint64(mixed_frames), GST_SECOND, SoundClip::kRate);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(kBlockFrames, GST_SECOND, SoundClip::kRate);
    mixed_frames += kBlockFrames;
    // The push hands the buffer's reference to appsrc.
    gst_app_src_push_buffer(source, buffer);
}

QString Atmosphere::name(Sound sound) {
    switch (sound) {
    case Sound::Applause:
        return QStringLiteral("applause");
    case Sound::Cheering:
        return QStringLiteral("cheering");
    case Sound::Whistle:
        return QStringLiteral("whistle");
    case Sound::Boos:
        return QStringLiteral("boos");
    }
    // Reached only for a value outside the enum; the result is empty.
    return {};
}

std::optional<Atmosphere::Sound> Atmosphere::sound_named(const QString &name) {
    // The exact, case-sensitive inverse of name(): an unknown name gives nullopt.
    for (Sound sound : kSounds)
        if (Atmosphere::name(sound) == name)
            return sound;
    return std::nullopt;
}

Atmosphere::Atmosphere(EngineOptions::Audio audio, const QString &installationFolder)
    : d(std::make_unique<Impl>(audio)) {
    QString error;
    // Without GStreamer no sound is loaded and the pipeline stays empty, so every play() returns
    // false.
    if (!start_gstreamer(&error)) {
        qCWarning(lcPlayback).noquote() << "atmosphere sounds are off: GStreamer did not start:" << error;
        return;
    }
    for (Sound sound : kSounds)
        d->load(sound, installationFolder);
    if (!d->start()) {
        qCWarning(lcPlayback) << "atmosphere sounds are off: their output could not be started";
        // Any elements that did start are stopped before the pipeline is released.
        if (d->pipeline)
            gst_element_set_state(d->pipeline.get(), GST_STATE_NULL);
        d->pipeline.reset();
    }
}

Atmosphere::~Atmosphere() {
    if (d->pipeline)
        gst_element_set_state(d->pipeline.get(), GST_STATE_NULL); // the streaming thread ends here
}

bool Atmosphere::play(Sound sound, int hundredthsDb) {
    const auto &clip = d->clips[size_t(sound)];
    if (!clip || !d->pipeline)
        return false;
    // The sound's enum value is the voice's tag, which playing() turns back into a Sound.
    d->mix.start(clip, gain_of(hundredthsDb), int(sound));
    return true;
}

std::vector<Atmosphere::Sound> Atmosphere::playing() const {
    std::vector<Sound> sounds;
    for (int tag : d->mix.voices())
        sounds.push_back(Sound(tag));
    return sounds;
}

QString Atmosphere::source(Sound sound) const { return d->sources[size_t(sound)]; }

double Atmosphere::seconds(Sound sound) const {
    const auto &clip = d->clips[size_t(sound)];
    return clip ? clip->seconds() : 0.0;
}

EngineOptions::Audio Atmosphere::sound_output() const { return d->output.chosen(); }
// The tap sees only what reached a Tap sink; the tap is shared with the output.
double Atmosphere::sound_level(int windowMs) const { return d->tap->level_db(windowMs); }
double Atmosphere::tone_power(double hz, int windowMs) const { return d->tap->tone_power(hz, windowMs); }
double Atmosphere::sound_seconds() const { return d->tap->seconds_seen(); }

} // namespace playback
