#include "microphone.h"

#include "float_sound_sink.h"
#include "gst_basics.h"
#include "playback_log.h"

#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>

namespace playback {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kJitter = 0.02; // seconds

// `source` ! audioconvert ! audioresample ! mono F32 at kRate ! appsink, in a pipeline of its own.
// An empty handle, with `problem` set, when an element is missing or does not link.
ElementHandle make_capture(ElementHandle source, TimedFloatSoundReceiver receiver, bool dynamicSource,
                           QString *problem) {
    ElementHandle pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("microphone"))));
    ElementHandle convert = make_element("audioconvert");
    ElementHandle resample = make_element("audioresample");
    // The sink asks the converters for mono at kRate.
    ElementHandle sink = make_timed_float_sound_sink("heard", false, std::move(receiver), {Microphone::kRate, 1});
    if (!source || !convert || !resample || !sink) {
        *problem = QStringLiteral("a GStreamer element is missing (pulsesrc, decodebin, audioconvert, audioresample, "
                                  "appsink)");
        return {};
    }
    gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), convert.get(), resample.get(), sink.get(), nullptr);
    const bool linked = (dynamicSource || gst_element_link(source.get(), convert.get()))
                        && gst_element_link_many(convert.get(), resample.get(), sink.get(), nullptr);
    if (!linked) {
        *problem = QStringLiteral("its sound chain does not link");
        return {};
    }
    if (dynamicSource) {
        g_signal_connect(source.get(), "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer convert) {
                             PadHandle sinkPad(gst_element_get_static_pad(GST_ELEMENT(convert), "sink"));
                             if (!gst_pad_is_linked(sinkPad.get()) && media_type_of_pad(pad) == "audio/x-raw")
                                 gst_pad_link(pad, sinkPad.get());
                         }),
                         convert.get());
    }
    return pipeline;
}

// The first error on `pipeline`'s bus, or an empty string.
QString bus_problem(GstElement *pipeline, GstClockTime wait) {
    BusHandle bus(gst_element_get_bus(pipeline));
    MessageHandle message(gst_bus_timed_pop_filtered(bus.get(), wait, GST_MESSAGE_ERROR));
    return message ? bus_error(message.get()).text : QString();
}

} // namespace

MicrophoneSettings MicrophoneSettings::from(const std::optional<QString> &houseSource, std::optional<int> latencyMs) {
    MicrophoneSettings settings;
    if (latencyMs)
        settings.latency_ms = *latencyMs;
    QString text = houseSource ? houseSource->trimmed() : QString();
    bool pulseNamed = !text.isEmpty();
    const QString environment = qEnvironmentVariable("SONGBOOTH_MICROPHONE").trimmed();
    if (!environment.isEmpty()) {
        if (environment == QLatin1String("none")) {
            text = environment;
        } else if (environment.startsWith(QLatin1String("file:"))) {
            settings.kind = Kind::File;
            settings.source = environment.mid(5);
            return settings;
        } else if (environment.startsWith(QLatin1String("pulse:"))) {
            text = environment.mid(6);
            pulseNamed = true;
        } else {
            qCWarning(lcPlayback).noquote() << "SONGBOOTH_MICROPHONE" << environment
                                            << "is not none, pulse:SOURCE or file:PATH; using house.ini";
        }
    }
    if (text == QLatin1String("none")) {
        settings.kind = Kind::Off;
        return settings;
    }
    settings.source = pulseNamed ? text : QString();
    return settings;
}

QString MicrophoneSettings::describe() const {
    switch (kind) {
    case Kind::Off: return QStringLiteral("no microphone");
    case Kind::File: return QStringLiteral("the file %1 as the microphone").arg(source);
    case Kind::Pulse:
        return source.isEmpty() ? QStringLiteral("the sound server's default source")
                                : QStringLiteral("the sound server's source %1").arg(source);
    }
    return {};
}

struct Microphone::Source {
    virtual ~Source() = default;
    virtual bool open(QString *problem) = 0;
    virtual QString failure() { return {}; }
    virtual Heard take(double songPosition) = 0;
    virtual void drop() = 0;
};

// The sound server's source, heard as it comes: its sound is placed on the song's clock by the
// time it was captured, less the latency.
struct Microphone::PulseSource : Source {
    struct Chunk {
        std::vector<float> samples;
        Clock::time_point captured; // of its first sample
    };

    // When the sound of a buffer stamped `streamSeconds` was captured: its running time (a live
    // source's stream time) plus the pipeline's base time on the monotonic clock; its arrival,
    // less its length, when it has no stamp.
    Clock::time_point capture_time(double streamSeconds, long frames) const {
        if (streamSeconds >= 0)
            return Clock::time_point(std::chrono::nanoseconds(
                gst_element_get_base_time(pipeline_.get()) + GstClockTime(std::llround(streamSeconds * 1e9))));
        return Clock::now() - std::chrono::nanoseconds(std::llround(double(frames) / kRate * 1e9));
    }
    PulseSource(QString device, int latencyMs) : device_(std::move(device)), latency_(latencyMs / 1000.0) {}
    ~PulseSource() override {
        if (pipeline_)
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    }

    bool open(QString *problem) override {
        ElementHandle source = make_element("pulsesrc", "microphone-source");
        if (source) {
            // Sound in 10 ms pieces: the singer's pitch reaches the screen without waiting for more.
            g_object_set(source.get(), "client-name", "songbooth", "latency-time", gint64(10000), "buffer-time",
                         gint64(100000), nullptr);
            if (!device_.isEmpty())
                g_object_set(source.get(), "device", device_.toUtf8().constData(), nullptr);
        }
        pipeline_ = make_capture(
            std::move(source),
            [this](const float *samples, long frames, int channels, int, double streamSeconds) {
                if (channels != 1)
                    return;
                const Clock::time_point captured = capture_time(streamSeconds, frames);
                std::lock_guard lock(mutex_);
                chunks_.push_back({std::vector<float>(samples, samples + frames), captured});
                while (chunks_.size() > 500) // nobody takes: a few seconds at most are kept
                    chunks_.pop_front();
            },
            false, problem);
        if (!pipeline_)
            return false;
        // On the system's monotonic clock, the clock std::chrono::steady_clock reads: a buffer's
        // time stamp then tells when its sound was captured.
        GstClock *monotonic = gst_system_clock_obtain();
        gst_pipeline_use_clock(GST_PIPELINE(pipeline_.get()), monotonic);
        gst_object_unref(monotonic);
        if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE
            || gst_element_get_state(pipeline_.get(), nullptr, nullptr, 5 * GST_SECOND) == GST_STATE_CHANGE_FAILURE) {
            const QString error = bus_problem(pipeline_.get(), 0);
            *problem = error.isEmpty() ? QStringLiteral("the sound server refused to record") : error;
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
            pipeline_.reset();
            return false;
        }
        return true;
    }

    QString failure() override { return pipeline_ ? bus_problem(pipeline_.get(), 0) : QString(); }

    Heard take(double songPosition) override {
        std::deque<Chunk> chunks;
        {
            std::lock_guard lock(mutex_);
            chunks.swap(chunks_);
        }
        Heard heard;
        if (chunks.empty())
            return heard;
        for (const Chunk &chunk : chunks)
            heard.samples.insert(heard.samples.end(), chunk.samples.begin(), chunk.samples.end());
        const double sinceFirst = std::chrono::duration<double>(Clock::now() - chunks.front().captured).count();
        const double start = songPosition - sinceFirst - latency_;
        // Sound that follows on from the last keeps its place, as arrival times jitter by a few
        // ms; beyond that (the song's clock held up, sound lost) it is placed afresh.
        heard.position = next_ && std::abs(start - *next_) < kJitter ? *next_ : start;
        next_ = heard.position + double(heard.samples.size()) / kRate;
        return heard;
    }

    void drop() override {
        std::lock_guard lock(mutex_);
        chunks_.clear();
        next_.reset();
    }

    QString device_;
    double latency_;
    ElementHandle pipeline_;
    std::mutex mutex_;
    std::deque<Chunk> chunks_;
    std::optional<double> next_;
};

// A file as the microphone: decoded whole when opened, and heard at the song's position.
struct Microphone::FileSource : Source {
    explicit FileSource(QString path) : path_(std::move(path)) {}

    bool open(QString *problem) override {
        if (!QFileInfo(path_).isReadable()) {
            *problem = QStringLiteral("cannot read %1").arg(path_);
            return false;
        }
        ElementHandle source = make_element("uridecodebin");
        if (source) {
            TextHandle uri(gst_filename_to_uri(QFileInfo(path_).absoluteFilePath().toUtf8().constData(), nullptr));
            g_object_set(source.get(), "uri", uri.get(), nullptr);
        }
        ElementHandle pipeline = make_capture(
            std::move(source),
            [this](const float *samples, long frames, int channels, int, double) {
                if (channels == 1)
                    sound_.insert(sound_.end(), samples, samples + frames);
            },
            true, problem);
        if (!pipeline)
            return false;
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        BusHandle bus(gst_element_get_bus(pipeline.get()));
        MessageHandle end(gst_bus_timed_pop_filtered(bus.get(), 60 * GST_SECOND,
                                                      GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        if (!end || GST_MESSAGE_TYPE(end.get()) != GST_MESSAGE_EOS) {
            *problem = end ? bus_error(end.get()).text : QStringLiteral("%1 did not decode in time").arg(path_);
            return false;
        }
        return true;
    }

    Heard take(double songPosition) override {
        Heard heard;
        const long long now = std::llround(songPosition * kRate);
        // A new song, a seek or a pause: hearing starts afresh a moment before where the song is.
        if (!next_ || now < *next_ || now - *next_ > kRate / 2)
            next_ = std::max(0LL, now - kRate / 10);
        const long long from = *next_;
        const long long to = std::min<long long>(now, (long long)sound_.size());
        if (to > from)
            heard.samples.assign(sound_.begin() + std::ptrdiff_t(from), sound_.begin() + std::ptrdiff_t(to));
        heard.position = double(from) / kRate;
        next_ = std::max(from, now);
        return heard;
    }

    void drop() override { next_.reset(); }

    QString path_;
    std::vector<float> sound_;
    std::optional<long long> next_;
};

Microphone::Microphone(MicrophoneSettings settings) : settings_(std::move(settings)) {}

Microphone::~Microphone() = default;

bool Microphone::open(QString *problem) {
    source_.reset();
    if (settings_.kind == MicrophoneSettings::Kind::Off) {
        *problem = QStringLiteral("the microphone is off");
        return false;
    }
    if (!start_gstreamer(problem))
        return false;
    std::unique_ptr<Source> source;
    if (settings_.kind == MicrophoneSettings::Kind::File)
        source = std::make_unique<FileSource>(settings_.source);
    else
        source = std::make_unique<PulseSource>(settings_.source, settings_.latency_ms);
    if (!source->open(problem))
        return false;
    source_ = std::move(source);
    return true;
}

QString Microphone::failure() { return source_ ? source_->failure() : QString(); }

Microphone::Heard Microphone::take(double songPosition) { return source_ ? source_->take(songPosition) : Heard{}; }

void Microphone::drop() {
    if (source_)
        source_->drop();
}

} // namespace playback
