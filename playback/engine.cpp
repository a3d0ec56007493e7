#include "engine.h"

#include "audio_output.h"
#include "audio_tap.h"
#include "gst_basics.h"
#include "inbox.h"
#include "key_shift.h"
#include "media_probe.h"
#include "picture_box.h"
#include "pipeline.h"
#include "played_sound.h"
#include "playback_log.h"
#include "progress_watch.h"
#include "video_branch.h"
#include "video_view.h"

#include "base/rounding.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <thread>

namespace playback {

namespace {

constexpr int fullLevel = 10000; // volume = level - 10000, level 1..10000

// The volume element's factor for hundredths of a decibel.
double gain_of(int hundredthsDb) { return std::pow(10.0, hundredthsDb / 2000.0); }


} // namespace

EngineOptions EngineOptions::fromEnvironment() {
    EngineOptions options;
    const QByteArray audio = qgetenv("SONGBOOTH_AUDIO").trimmed().toLower();
    if (audio == "null")
        options.audio = Audio::Null;
    else if (audio == "tap")
        options.audio = Audio::Tap;
    else if (!audio.isEmpty() && audio != "device")
        qCWarning(lcPlayback) << "SONGBOOTH_AUDIO" << audio << "is not device, null or tap; using device";
    return options;
}

struct Engine::Impl {
    Engine *q;
    EngineOptions options;
    std::shared_ptr<AudioTap> tap = std::make_shared<AudioTap>();
    AudioOutput output{options.audio, tap};
    QString initError;

    std::unique_ptr<Pipeline> pipeline;
    quint64 generation = 0; // counts pipelines, so that news of a released one is dropped
    std::shared_ptr<FrameSlot> frames; // the current pipeline's
    MediaProbe probe;
    QPointer<VideoView> view;
    QMetaObject::Connection viewChanges;
    // The view's box as the pipelines' picture chains read it on their streaming threads.
    std::shared_ptr<PictureBox> box = std::make_shared<PictureBox>();

    int playState = -1;
    int mediaKind = 0;
    int volume = 0;
    int key = 0;
    int channel = -1;
    std::shared_ptr<PlayedSound> played; // the live singing's copy of the sound as played
    bool keyMissingSaid = false;
    int completion = 0;
    QString lastError;
    bool frameSeen = false;
    bool rendering = false; // start_render has not ended

    // Watchdog from the start of the preroll to the end of the song: data must keep moving.
    QTimer watchdog;
    QElapsedTimer clock;
    ProgressWatch progress;

    // start_song: the file is being looked at on a thread of its own, for at most openLimit.
    std::shared_ptr<Inbox> inbox = Inbox::create(q);
    bool lookingAtFile = false;
    QTimer openLimit;

    explicit Impl(Engine *engine, EngineOptions o) : q(engine), options(o) {
        clock.start();
        watchdog.setInterval(250);
        QObject::connect(&watchdog, &QTimer::timeout, q, [this] { check_progress(); });
        openLimit.setSingleShot(true);
        openLimit.setTimerType(Qt::PreciseTimer); // the limit the message names, not 5 % less
        openLimit.setInterval(open_limit_ms);
        QObject::connect(&openLimit, &QTimer::timeout, q, [this] {
            open_failed(OpenFailure::CannotOpen, QStringLiteral("cannot open %1: the file did not answer within %2 s")
                                                     .arg(pipeline ? pipeline->path() : QString())
                                                     .arg(open_limit_ms / 1000));
        });
    }

    // A new graph starts at full volume, in the song's own key, with no error.
    void start_fresh() {
        q->release_graph();
        completion = 0;
        lastError.clear();
        volume = 0;
        key = 0;
        channel = -1;
    }

    // GStreamer runs and has every element a graph needs; otherwise lastError says why.
    bool can_build() {
        if (!initError.isEmpty()) {
            lastError = initError;
            return false;
        }
        if (const QString missing = Pipeline::missing_elements(); !missing.isEmpty()) {
            lastError = QStringLiteral("GStreamer elements are missing: %1").arg(missing);
            qCWarning(lcPlayback).noquote() << lastError;
            return false;
        }
        return true;
    }

    // The graph of `path`, which it does not read yet. False with lastError set.
    bool make_graph(const QString &path) {
        frames = new_frame_slot();
        frameSeen = false;
        take_box(); // a hidden view is not told of its resizes until it shows: its size is read afresh
        ElementHandle sink = output.make_sink();
        Pipeline::Events events{[this] { ended(); }, [this](const QString &message) { fail(message); },
                                [this] { ready(); }};
        ++generation;
        pipeline = std::make_unique<Pipeline>(path, std::move(sink), frames, box, std::move(events), played);
        return pipeline->create(&lastError);
    }

    // Connects the graph for a file whose first bytes read as `probed`. False with lastError set.
    bool connect_probed(const MediaProbe &probed) {
        probe = probed;
        if (!probe.playable) {
            lastError = probe.error;
            return false;
        }
        // A karaoke file with one stereo stream carries a version on each side; any other
        // file's sound is played as it is.
        pipeline->set_sides_of_one_stream(probe.kind != 0);
        return pipeline->connect_decoder(&lastError);
    }

    void begin_render() {
        if (probe.kind != 0)
            mediaKind = probe.kind;
        pipeline->set_gain(gain_of(volume));
        rendering = true;
        restart_watch();
        pipeline->begin_preroll();
    }

    // start_song's look at its file has ended (on the UI thread); a look of a song given up or
    // released meanwhile is dropped.
    void file_looked(quint64 ticket, const FileLook &look) {
        if (!lookingAtFile || ticket != generation || !pipeline)
            return;
        lookingAtFile = false;
        openLimit.stop();
        if (!look.open_problem.isEmpty())
            return open_failed(OpenFailure::CannotOpen,
                               QStringLiteral("cannot open %1: %2").arg(pipeline->path(), look.open_problem));
        if (!connect_probed(look.probe))
            return open_failed(OpenFailure::NotPlayable, lastError);
        begin_render();
    }

    void open_failed(OpenFailure failure, const QString &message) {
        lastError = message;
        lookingAtFile = false;
        openLimit.stop();
        if (failure == OpenFailure::CannotOpen)
            qCWarning(lcPlayback).noquote() << message;
        else
            qCWarning(lcPlayback).noquote() << "Cannot play" << (pipeline ? pipeline->path() : QString()) << ":" << message;
        if (pipeline)
            pipeline->kill();
        const quint64 current = generation;
        QMetaObject::invokeMethod(
            q, [this, current, failure, message] { if (generation == current) emit q->openFailed(failure, message); },
            Qt::QueuedConnection);
    }

    void apply_gain() {
        if (pipeline)
            pipeline->set_gain(gain_of(volume));
    }

    void restart_watch() {
        progress.restart(clock.elapsed());
        watchdog.start();
    }

    ProgressWatch::Phase phase() const {
        if (rendering)
            return ProgressWatch::Phase::Starting;
        if (pipeline->target() != Pipeline::Target::Running)
            return ProgressWatch::Phase::Paused;
        return pipeline->reached_playing() ? ProgressWatch::Phase::Playing : ProgressWatch::Phase::Starting;
    }

    void check_progress() {
        if (!pipeline || pipeline->dead() || completion) {
            watchdog.stop();
            return;
        }
        if (lookingAtFile)
            return; // the open limit watches the file until it has answered
        const QString still = QStringLiteral("%1 s").arg(progress.limit_ms() / 1000.0);
        switch (progress.check(clock.elapsed(), phase(), pipeline->buffers_moved(), pipeline->due_ahead_ms())) {
        case ProgressWatch::Verdict::DidNotStart:
            fail(rendering ? QStringLiteral("the file did not get ready: nothing moved for %1").arg(still)
                           : QStringLiteral("the song did not start playing: nothing moved for %1").arg(still));
            break;
        case ProgressWatch::Verdict::Stalled:
            fail(QStringLiteral("the song stopped: nothing moved for %1").arg(still));
            break;
        case ProgressWatch::Verdict::DueTooFarAhead:
            fail(QStringLiteral("the song stopped: its next picture or sound is due %1 s ahead (a broken time stamp)")
                     .arg(pipeline->due_ahead_ms() / 1000));
            break;
        case ProgressWatch::Verdict::Fine:
            break;
        }
    }

    // Emits on the next turn of the event loop, and only if the same pipeline still plays,
    // so a listener may release or replace the pipeline and a late signal hits no new song.
    void announce(std::function<void()> emitter) {
        const quint64 current = generation;
        QMetaObject::invokeMethod(
            q, [this, current, emitter] { if (pipeline && generation == current) emitter(); }, Qt::QueuedConnection);
    }

    void ended() {
        completion = 1;
        announce([this] { emit q->completed(); });
    }

    void ready() {
        rendering = false;
        if (pipeline->target() == Pipeline::Target::Running)
            restart_watch(); // it runs from now on
        announce([this] { emit q->rendered(); });
    }

    void fail(const QString &message) {
        const QString path = pipeline ? pipeline->path() : QString();
        lastError = message;
        if (pipeline)
            pipeline->kill();
        watchdog.stop();
        if (std::exchange(rendering, false)) {
            qCWarning(lcPlayback).noquote() << "Cannot start" << path << ":" << message;
            announce([this, message] { emit q->renderFailed(message); });
            return;
        }
        qCWarning(lcPlayback).noquote() << "Playback failed:" << path << message;
        completion = 1;
        announce([this, message] { emit q->failed(message); });
        announce([this] { emit q->completed(); }); // unless a listener of failed moved on
    }

    void frame_waiting(const std::weak_ptr<FrameSlot> &waiting) {
        const auto slot = waiting.lock();
        if (!slot || slot != frames)
            return;
        const QImage image = slot->take();
        if (image.isNull())
            return;
        if (view)
            view->showFrame(image);
        if (!frameSeen) {
            frameSeen = true;
            emit q->firstFrame();
        }
    }

    // Frames are made at the size the view draws them at; without a view, at the stream's own.
    void take_box() {
        if (view)
            box->set(view->deviceSize(), view->placement());
        else
            box->set({}, {});
        if (pipeline)
            pipeline->refit_picture();
    }

    std::shared_ptr<FrameSlot> new_frame_slot() {
        auto slot = std::make_shared<FrameSlot>();
        std::weak_ptr<FrameSlot> weak = slot;
        // Through the inbox: a pipeline left to stop on its own may still offer a frame after
        // the engine is gone.
        slot->set_wake([this, weak, inbox = inbox] { inbox->post([this, weak] { frame_waiting(weak); }); });
        return slot;
    }
};

Engine::Engine(EngineOptions options, QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this, options)) {
    if (!start_gstreamer(&d->initError))
        qCWarning(lcPlayback).noquote() << "GStreamer cannot start:" << d->initError;
}

Engine::~Engine() {
    d->inbox->close();
    release_graph();
}

int Engine::build_graph(const QString &path) {
    d->start_fresh();
    if (!d->can_build())
        return 0;
    if (const QString problem = open_problem(path); !problem.isEmpty()) {
        d->lastError = QStringLiteral("cannot open %1: %2").arg(path, problem);
        qCWarning(lcPlayback).noquote() << d->lastError;
        return 0;
    }
    return d->make_graph(path) ? 1 : 0;
}

int Engine::connect_source(const QString &path) {
    if (!d->pipeline) {
        d->lastError = QStringLiteral("no graph to connect");
        return 0;
    }
    if (path != d->pipeline->path())
        qCWarning(lcPlayback).noquote() << "connect_source for" << path << "on the graph of" << d->pipeline->path();
    if (d->connect_probed(probe_media(d->pipeline->path())))
        return 1;
    if (!d->probe.playable)
        qCWarning(lcPlayback).noquote() << "Cannot play" << d->pipeline->path() << ":" << d->probe.error;
    return 0;
}

void Engine::render_streams(const QString &) {
    if (!d->pipeline || !d->pipeline->connected())
        throw EngineError("no connected graph to render");
    if (d->probe.kind != 0)
        d->mediaKind = d->probe.kind;
    d->pipeline->set_gain(gain_of(d->volume));
    try {
        d->pipeline->preroll(d->progress.limit_ms());
    } catch (const EngineError &error) {
        d->lastError = error.message();
        throw;
    }
}

void Engine::start_render(const QString &) {
    if (!d->pipeline || !d->pipeline->connected())
        throw EngineError("no connected graph to render");
    d->begin_render();
}

void Engine::start_song(const QString &path) {
    d->start_fresh();
    if (!d->can_build() || !d->make_graph(path))
        return d->open_failed(OpenFailure::CannotOpen, d->lastError);
    d->pipeline->begin_opening();
    d->lookingAtFile = true;
    d->openLimit.start();
    // The thread reaches the engine only through the inbox: it may end long after the song was
    // given up, or after the engine is gone.
    std::thread([inbox = d->inbox, impl = d.get(), ticket = d->generation, path] {
        FileLook look = look_at_file(path);
        inbox->post([impl, ticket, look = std::move(look)] { impl->file_looked(ticket, look); });
    }).detach();
}

bool Engine::rendering() const { return d->rendering || d->lookingAtFile; }

void Engine::release_graph() {
    d->watchdog.stop();
    d->openLimit.stop();
    d->rendering = false;
    d->lookingAtFile = false;
    ++d->generation; // news of the released graph is dropped
    release_pipeline(std::move(d->pipeline));
    d->frames.reset();
}

bool Engine::has_graph() const { return bool(d->pipeline); }
int Engine::media_kind() const { return d->mediaKind; }
int Engine::play_state() const { return d->playState; }
void Engine::set_play_state(int state) { d->playState = state; }

int Engine::read_state() {
    if (!d->pipeline) {
        if (d->playState != -1)
            d->playState = 0;
        return d->playState;
    }
    switch (d->pipeline->target()) {
    case Pipeline::Target::Running: d->playState = 2; break;
    case Pipeline::Target::Paused: d->playState = 1; break;
    case Pipeline::Target::Stopped: d->playState = 0; break;
    }
    return d->playState;
}

void Engine::pause_resume() {
    if (d->playState == -1)
        return;
    if (read_state() == 2)
        d->pipeline->pause();
    else
        run();
    read_state();
}

bool Engine::paused() const { return d->pipeline && d->pipeline->target() == Pipeline::Target::Paused; }

void Engine::stop_playback() {
    if (d->playState == -1)
        return;
    stop();
    read_state();
    release_graph();
}

void Engine::select_channel(int channel) {
    if (d->playState == -1 || !d->pipeline)
        return;
    if (channel == 0 || channel == 1) {
        d->pipeline->set_channel(channel);
        d->channel = channel;
    }
    run();
}

int Engine::channel() const { return d->channel; }

void Engine::set_played_sound(std::shared_ptr<PlayedSound> played) { d->played = std::move(played); }

void Engine::volume_up() {
    if (d->playState == -1)
        return;
    const int percent = int(base::roundHalfEven((d->volume + fullLevel) / 100.0)) + 1;
    d->volume = std::clamp(percent * 100, 1, fullLevel) - fullLevel;
    d->apply_gain();
}

void Engine::volume_down() {
    if (d->playState == -1)
        return;
    const int percent = int(base::roundHalfEven((d->volume + fullLevel) / 100.0)) - 1;
    d->volume = std::clamp(percent * 100, 1, fullLevel) - fullLevel;
    d->apply_gain();
}

int Engine::volume() const { return d->volume; }

void Engine::set_volume(int hundredthsDb) {
    if (d->playState == -1)
        return;
    d->volume = std::clamp(hundredthsDb, -fullLevel, 0);
    d->apply_gain();
}

int Engine::song_volume(double percent) {
    const double level = double(base::roundHalfEven(percent / 100.0 * fullLevel));
    return int(std::clamp(level, 1.0, double(fullLevel))) - fullLevel;
}

int Engine::key() const { return d->key; }

void Engine::set_key(int semitones) {
    if (d->playState == -1)
        return;
    if (!KeyShift::available()) {
        if (!std::exchange(d->keyMissingSaid, true))
            qCWarning(lcPlayback) << "The key cannot change: GStreamer's pitch element (soundtouch) is missing";
        return;
    }
    d->key = std::clamp(semitones, lowest_key, highest_key);
    if (d->pipeline)
        d->pipeline->set_key(d->key);
}

void Engine::key_up() { set_key(d->key + 1); }
void Engine::key_down() { set_key(d->key - 1); }

EngineOptions::Audio Engine::sound_output() const { return d->output.chosen(); }
int Engine::completion_code() const { return d->completion; }
QString Engine::last_error() const { return d->lastError; }
double Engine::duration() const { return d->pipeline ? d->pipeline->duration() : 0.0; }
double Engine::position() const { return d->pipeline ? d->pipeline->position() : 0.0; }

void Engine::seek(double seconds) {
    if (!d->pipeline || d->pipeline->dead())
        return;
    if (d->pipeline->seek(seconds)) {
        d->completion = 0;
        if (d->pipeline->target() == Pipeline::Target::Running)
            d->restart_watch();
    }
}

void Engine::stop() {
    if (d->pipeline)
        d->pipeline->stop(); // the watchdog reads a stopped song as paused: never stalled
}

void Engine::run() {
    if (!d->pipeline || d->pipeline->dead())
        return;
    if (d->pipeline->target() != Pipeline::Target::Running) {
        d->pipeline->run();
        d->restart_watch();
    }
}

QSize Engine::video_size() const { return d->pipeline ? d->pipeline->video_size() : QSize(); }
void Engine::set_video_view(VideoView *view) {
    QObject::disconnect(d->viewChanges);
    d->view = view;
    if (view)
        d->viewChanges = connect(view, &VideoView::boxChanged, this, [this] { d->take_box(); });
    d->take_box();
}
VideoView *Engine::video_view() const { return d->view; }

Pipeline *current_pipeline(const Engine &engine) { return engine.d->pipeline.get(); }

double Engine::tone_power(double hz, int windowMs) const { return d->tap->tone_power(hz, windowMs); }
double Engine::sound_level(int windowMs) const { return d->tap->level_db(windowMs); }
double Engine::tone_frequency(int windowMs) const { return d->tap->frequency(windowMs); }
double Engine::sound_seconds() const { return d->tap->seconds_seen(); }

} // namespace playback
