#include "pipeline.h"

#include "audio_branch.h"
#include "bus_watch.h"
#include "gst_basics.h"
#include "playback_log.h"
#include "progress_watch.h"
#include "video_branch.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace playback {

namespace {

constexpr GstClockTime checkEvery = 250 * GST_MSECOND; // how often a waiting preroll looks at the data

// Everything a pipeline may need; decoders are found by decodebin for each file.
const char *const neededFactories[] = {
    "filesrc",        "decodebin",    "queue",           "videoconvert", "videoscale",   "capsfilter",
    "appsink",        "fakesink",     "input-selector",  "audioconvert", "audiochannelmix", "volume",
    "audioresample"};

double seconds(gint64 nanoseconds) { return double(nanoseconds) / double(GST_SECOND); }

// How long release_pipeline waits for a pipeline to stop before leaving it to stop on its own.
constexpr auto releaseWait = std::chrono::milliseconds(300);

// The name of the bus message that says how a state change made elsewhere ended when no
// message of GStreamer's says it (it ended at once, or failed without an error).
constexpr char stateChangedAtOnce[] = "songbooth-state-changed";

} // namespace

// The state changes asked for on GStreamer's threads: only the newest is made, and none once
// the pipeline is being stopped for good.
struct Pipeline::StateRequests {
    std::atomic<unsigned> newest{0};
    std::atomic<bool> ended{false};
};

struct Pipeline::StateRequest {
    ElementHandle element; // a reference of its own
    std::shared_ptr<StateRequests> requests;
    unsigned number;
    GstState state;
};

Pipeline::Pipeline(const QString &path, ElementHandle audioSink, std::shared_ptr<FrameSlot> frames,
                   std::shared_ptr<const PictureBox> picture, Events events, std::shared_ptr<PlayedSound> played)
    : path_(path), events_(std::move(events)), played_(played), requests_(std::make_shared<StateRequests>()) {
    pipeline_.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("song"))));
    audio_ = std::make_unique<AudioBranch>(GST_BIN(pipeline_.get()), std::move(audioSink), flow_, std::move(played));
    video_ = std::make_unique<VideoBranch>(GST_BIN(pipeline_.get()), std::move(frames), std::move(picture), flow_);
}

Pipeline::~Pipeline() {
    watch_.reset(); // no message of this pipeline is handled from here on
    requests_->ended = true; // a state change asked for elsewhere and not begun yet is not made
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL); // after one in progress has ended
}

void Pipeline::leave_caller() {
    watch_.reset();
    events_ = {};
}

void release_pipeline(std::unique_ptr<Pipeline> pipeline) {
    if (!pipeline)
        return;
    pipeline->leave_caller();
    struct Stopped {
        std::mutex mutex;
        std::condition_variable said;
        bool done = false;
    };
    auto stopped = std::make_shared<Stopped>();
    std::thread stopper([pipeline = std::move(pipeline), stopped]() mutable {
        pipeline.reset();
        std::lock_guard lock(stopped->mutex);
        stopped->done = true;
        stopped->said.notify_all();
    });
    std::unique_lock lock(stopped->mutex);
    if (stopped->said.wait_for(lock, releaseWait, [&] { return stopped->done; })) {
        lock.unlock();
        stopper.join();
        return;
    }
    lock.unlock();
    qCWarning(lcPlayback) << "A pipeline does not stop (its file does not answer): it is left to stop by itself";
    stopper.detach();
}

void Pipeline::change_state_elsewhere(GstState state) {
    auto *request = new StateRequest{share(pipeline_.get()), requests_, ++requests_->newest, state};
    const auto change = [](GstElement *, gpointer data) {
        auto *request = static_cast<StateRequest *>(data);
        GstElement *element = request->element.get();
        // Held from the check to the change, so that the pipeline's end cannot slip in between.
        GST_STATE_LOCK(element);
        const bool wanted = !request->requests->ended && request->requests->newest == request->number;
        const GstStateChangeReturn result =
            wanted ? gst_element_set_state(element, request->state) : GST_STATE_CHANGE_ASYNC;
        GST_STATE_UNLOCK(element);
        if (result == GST_STATE_CHANGE_ASYNC || request->state == GST_STATE_NULL)
            return; // its end, or its error, comes as a message of GStreamer's; a stop says nothing
        gst_element_post_message(element, gst_message_new_application(
                                              GST_OBJECT(element),
                                              gst_structure_new(stateChangedAtOnce, "failed", G_TYPE_BOOLEAN,
                                                                result == GST_STATE_CHANGE_FAILURE, nullptr)));
    };
    gst_element_call_async(pipeline_.get(), change, request, [](gpointer data) { delete static_cast<StateRequest *>(data); });
}

QString Pipeline::missing_elements() {
    QStringList missing;
    for (const char *name : neededFactories) {
        if (GstElementFactory *factory = gst_element_factory_find(name))
            gst_object_unref(GST_OBJECT(factory));
        else
            missing << QString::fromLatin1(name);
    }
    return missing.join(QLatin1String(", "));
}

bool Pipeline::create(QString *error) {
    source_ = make_element("filesrc", "file");
    if (!source_) {
        *error = QStringLiteral("the file reader is missing");
        return false;
    }
    g_object_set(source_.get(), "location", QFile::encodeName(path_).constData(), nullptr);
    gst_bin_add(GST_BIN(pipeline_.get()), source_.get());
    PadHandle read(gst_element_get_static_pad(source_.get(), "src"));
    flow_.attach(read.get()); // reading the file is data moving too, before any output exists
    return true;
}

bool Pipeline::connect_decoder(QString *error) {
    decoder_ = make_element("decodebin", "decoder");
    if (!decoder_) {
        *error = QStringLiteral("the decoder is missing");
        return false;
    }
    gst_bin_add(GST_BIN(pipeline_.get()), decoder_.get());
    if (!gst_element_link(source_.get(), decoder_.get())) {
        *error = QStringLiteral("the file reader does not connect to the decoder");
        gst_bin_remove(GST_BIN(pipeline_.get()), decoder_.get()); // a retry must not find the name taken
        decoder_.reset();
        return false;
    }
    g_signal_connect(decoder_.get(), "pad-added", G_CALLBACK(&Pipeline::on_pad_added), this);
    return true;
}

void Pipeline::on_pad_added(GstElement *, GstPad *pad, gpointer self) {
    auto *pipeline = static_cast<Pipeline *>(self);
    const QByteArray type = media_type_of_pad(pad);
    if (type.startsWith("audio/"))
        pipeline->audio_->add_stream(pad);
    else if (type.startsWith("video/"))
        pipeline->video_->add_stream(pad);
    // Other streams (subpictures, private data) stay unlinked.
}

void Pipeline::preroll(long long limitMs) {
    if (!decoder_)
        throw EngineError("the file is not connected to a decoder");
    BusHandle bus(gst_element_get_bus(pipeline_.get()));
    const GstStateChangeReturn change = gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_FAILURE) {
        MessageHandle error(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
        throw EngineError(error ? describe(error.get()).toStdString() : "the file cannot be started");
    }
    // Waits as long as data moves: on a busy machine getting ready can take seconds.
    ProgressWatch watch(limitMs);
    QElapsedTimer clock;
    clock.start();
    watch.restart(0);
    const auto wanted = GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE);
    while (change == GST_STATE_CHANGE_ASYNC) {
        MessageHandle message(gst_bus_timed_pop_filtered(bus.get(), checkEvery, wanted));
        if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
            throw EngineError(describe(message.get()).toStdString());
        if (message)
            break;
        if (watch.check(clock.elapsed(), ProgressWatch::Phase::Starting, buffers_moved())
            != ProgressWatch::Verdict::Fine) {
            const QString why = QStringLiteral("the file did not get ready: nothing moved for %1 s").arg(limitMs / 1000.0);
            qCWarning(lcPlayback).noquote() << path_ << why;
            throw EngineError(why.toStdString());
        }
    }
    if (const QString problem = finish_preroll(); !problem.isEmpty())
        throw EngineError(problem.toStdString());
    target_ = Target::Stopped;
    watch_bus();
}

void Pipeline::begin_preroll() {
    opening_ = true;
    watch_bus(); // the end of the preroll, or its error, comes as a bus message
    // Getting ready opens the file: made elsewhere, so that a share that hangs holds up no caller.
    change_state_elsewhere(GST_STATE_PAUSED);
}

void Pipeline::prerolled() {
    opening_ = false;
    if (const QString problem = finish_preroll(); !problem.isEmpty()) {
        qCWarning(lcPlayback).noquote() << path_ << problem;
        events_.failed(problem);
        return;
    }
    if (target_ == Target::Running) // asked for while the pipeline was getting ready
        gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
    events_.ready();
}

QString Pipeline::finish_preroll() {
    if (!audio_->present() && !video_->present())
        return QStringLiteral("the file has neither picture nor sound");
    gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &start_);
    start_ = std::max<gint64>(start_, 0);
    if (played_)
        played_->set_start(seconds(start_));
    gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &duration_);
    return {};
}

// After the preroll, whose wait reads the bus itself; or at the first run of a pipeline
// that was never prerolled.
void Pipeline::watch_bus() {
    if (watch_)
        return;
    BusHandle bus(gst_element_get_bus(pipeline_.get()));
    watch_ = std::make_unique<BusWatch>(bus.get(), [this](GstMessage *message) { on_message(message); });
}

void Pipeline::on_message(GstMessage *message) {
    if (dead_)
        return; // a failed pipeline has said all it has to say
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        if (opening_) // later ones follow seeks and state changes
            prerolled();
        break;
    case GST_MESSAGE_EOS:
        if (events_.ended)
            events_.ended();
        break;
    case GST_MESSAGE_APPLICATION: {
        const GstStructure *said = gst_message_get_structure(message);
        if (!opening_ || !said || !gst_structure_has_name(said, stateChangedAtOnce))
            break;
        gboolean failed = FALSE;
        gst_structure_get_boolean(said, "failed", &failed);
        if (!failed) {
            prerolled(); // ready at once, so no message of GStreamer's says it
        } else {
            opening_ = false;
            if (events_.failed)
                events_.failed(QStringLiteral("the file cannot be started"));
        }
        break;
    }
    case GST_MESSAGE_ERROR: {
        opening_ = false;
        const QString text = describe(message);
        if (events_.failed)
            events_.failed(text);
        break;
    }
    case GST_MESSAGE_WARNING: {
        GError *raw = nullptr;
        gst_message_parse_warning(message, &raw, nullptr);
        ErrorHandle warning(raw);
        qCWarning(lcPlayback).noquote() << path_ << g_quark_to_string(warning->domain) << warning->message;
        break;
    }
    default:
        break;
    }
}

// Logs an error message with its GStreamer domain and returns its text.
QString Pipeline::describe(GstMessage *message) const {
    const BusError error = bus_error(message);
    qCWarning(lcPlayback).noquote() << path_ << error.domain << error.code << error.text << error.details;
    return error.text;
}

void Pipeline::run() {
    if (dead_)
        return;
    target_ = Target::Running;
    watch_bus();
    if (!opening_)
        gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
}

void Pipeline::pause() {
    if (dead_)
        return;
    target_ = Target::Paused;
    if (!opening_)
        gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
}

void Pipeline::stop() {
    if (dead_)
        return;
    target_ = Target::Stopped;
    if (!opening_)
        gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
}

void Pipeline::kill() {
    dead_ = true;
    opening_ = false;
    target_ = Target::Stopped;
    change_state_elsewhere(GST_STATE_NULL);
}

bool Pipeline::reached_playing() const {
    GstState current = GST_STATE_NULL;
    gst_element_get_state(pipeline_.get(), &current, nullptr, 0);
    return current == GST_STATE_PLAYING;
}

long long Pipeline::due_ahead_ms() const {
    const gint64 due = flow_.furthest_due();
    const std::unique_ptr<GstClock, GstObjectRelease> clock(due < 0 ? nullptr : gst_element_get_clock(pipeline_.get()));
    if (!clock)
        return 0; // nothing due, or not playing
    const GstClockTime now = gst_clock_get_time(clock.get());
    const GstClockTime base = gst_element_get_base_time(pipeline_.get());
    if (!GST_CLOCK_TIME_IS_VALID(now) || !GST_CLOCK_TIME_IS_VALID(base) || now < base)
        return 0;
    return std::max<gint64>(0, due - gint64(now - base)) / gint64(GST_MSECOND);
}

void Pipeline::set_channel(int channel) { audio_->set_channel(channel); }
void Pipeline::set_gain(double gain) { audio_->set_gain(gain); }
void Pipeline::set_sides_of_one_stream(bool sides) { audio_->set_sides_of_one_stream(sides); }
void Pipeline::set_key(int semitones) { audio_->set_key(semitones); }
bool Pipeline::key_shifting() const { return audio_->key_shifting(); }
int Pipeline::audio_streams() const { return audio_->stream_count(); }
QSize Pipeline::video_size() const { return video_->display_size(); }
void Pipeline::refit_picture() { video_->refit(); }

double Pipeline::duration() const {
    gint64 length = duration_;
    if (length < 0 && !dead_ && !opening_)
        gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &length);
    return length > 0 ? seconds(length) : 0.0;
}

double Pipeline::position() const {
    gint64 at = 0;
    if (dead_ || opening_ || !gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &at))
        return lastPosition_;
    const double length = duration();
    const double from_start = std::max(0.0, seconds(at - start_));
    lastPosition_ = length > 0 ? std::min(from_start, length) : from_start;
    return lastPosition_;
}

bool Pipeline::seek(double to) {
    if (dead_ || opening_)
        return false;
    const double length = duration();
    to = std::max(0.0, length > 0 ? std::min(to, length) : to);
    const gint64 at = start_ + gint64(to * double(GST_SECOND));
    if (!gst_element_seek_simple(pipeline_.get(), GST_FORMAT_TIME,
                                 GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), at))
        return false;
    lastPosition_ = to;
    return true;
}

} // namespace playback
