/*
 * Listens to the microphone while a song plays, turns what it hears into pitch frames on the
 * song's clock, and scores them against the melody when there is one. A 20 ms timer drives
 * listen(). When no song is playing, listen() throws the captured sound away. Otherwise it counts
 * played and vocal seconds and passes the sound taken at the song's position to hear(). hear()
 * cuts that sound into kHop-sample hops aligned to the song's frame boundaries, runs each hop
 * through the pitch tracker and the echo gate, and emits one heard() batch per tick. songStarted()
 * starts the timer; songEnded() stops it and asks the scorer for the verdict.
 */
#include "live_singing.h"

#include "engine.h"
#include "played_sound.h"
#include "playback_log.h"

#include "singing/echo_gate.h"
#include "singing/pitch_tracker.h"
#include "singing/scorer.h"

#include <QTimer>

#include <cmath>

namespace playback {

namespace {
constexpr int kTickMs = 20; // heard() 50 times a second, a screen refresh or so
constexpr int kHop = singing::PitchTracker::kHop;
constexpr int kWindow = singing::EchoGate::kWindow;
// The microphone, the tracker and the played-sound reference share one sample rate, so sample
// counts and song frames convert between them directly.
static_assert(Microphone::kRate == singing::PitchTracker::kRate && PlayedSound::kRate == Microphone::kRate);
} // namespace

struct LiveSinging::Impl {
    LiveSinging *q;
    Engine &engine;
    Microphone microphone;
    bool open = false;
    std::shared_ptr<PlayedSound> played = std::make_shared<PlayedSound>();
    singing::PitchTracker tracker;
    singing::EchoGate gate;
    QTimer tick;

    // The song being heard.
    bool active = false;
    // Empty when the song has no melody: frames are still emitted, but nothing is scored and no
    // frame is marked as on a note.
    std::optional<singing::SongScorer> scorer;
    int singChannel = 0;
    singing::SongScorer::Facts facts;
    // The engine position at the previous tick. It is reset whenever no song is playing, so the
    // first tick after a pause counts no time.
    std::optional<double> lastPosition;
    int echoFrames = 0;

    // The microphone's stream on the song's clock: the song frame of the next hop, and the
    // newest kWindow samples (for the echo gate).
    std::optional<long long> nextSample;
    std::vector<float> window = std::vector<float>(kWindow, 0.f);
    std::vector<float> reference = std::vector<float>(kWindow, 0.f);
    std::vector<singing::PitchFrame> frames;
    std::vector<float> pending; // the start of a hop not heard whole yet

    // The played-sound reference goes to the engine only when the microphone opened. The
    // destructor and close() hand the engine an empty pointer again.
    Impl(LiveSinging *self, Engine &e, MicrophoneSettings settings) : q(self), engine(e), microphone(settings) {
        QString problem;
        open = microphone.open(&problem);
        if (open) {
            qCInfo(lcPlayback).noquote() << "listening to" << settings.describe();
            engine.set_played_sound(played);
        } else if (settings.kind == MicrophoneSettings::Kind::Off) {
            qCInfo(lcPlayback) << "no microphone: songs are not scored";
        } else {
            qCWarning(lcPlayback).noquote()
                << QStringLiteral("No microphone: %1 cannot be opened (%2); songs are not scored").arg(settings.describe(), problem);
        }
        tick.setInterval(kTickMs);
        // The connection's context is q, so the lambda is disconnected when the owning LiveSinging
        // goes.
        QObject::connect(&tick, &QTimer::timeout, q, [this] { listen(); });
    }

    ~Impl() {
        if (open)
            engine.set_played_sound({});
    }

    // Once the microphone reports a failure, open stays false, so later songStarted() calls return
    // early and songs play unscored.
    void close(const QString &why) {
        qCWarning(lcPlayback).noquote() << QStringLiteral("The microphone stopped (%1); songs are not scored").arg(why);
        open = false;
        active = false;
        tick.stop();
        engine.set_played_sound({});
    }

    bool songPlaying() const {
        return engine.has_graph() && !engine.rendering() && !engine.paused() && engine.completion_code() == 0;
    }

    void listen() {
        if (const QString failure = microphone.failure(); !failure.isEmpty())
            return close(failure);
        // While paused, between songs or after the end, captured sound is dropped and the
        // alignment is forgotten, so the next sound starts a new stretch in hear().
        if (!songPlaying()) {
            microphone.drop();
            nextSample.reset();
            pending.clear();
            lastPosition.reset();
            return;
        }
        const double position = engine.position();
        if (lastPosition) {
            const double step = position - *lastPosition;
            // Only steps between 0 and 1 second count. For example, 12.30 to 12.32 adds 0.02 s,
            // while a seek backwards or a jump of a second or more adds nothing.
            if (step > 0 && step < 1) {
                facts.played_seconds += step;
                if (engine.channel() == singChannel)
                    facts.vocal_seconds += step;
            }
        }
        lastPosition = position;
        facts.last_position = position;
        facts.duration = engine.duration();
        hear(microphone.take(position));
    }

    void hear(Microphone::Heard heard) {
        if (heard.samples.empty())
            return;
        const long long first = std::llround(heard.position * Microphone::kRate);
        std::size_t used = 0;
        // The sound counts as continuous when it starts within one hop of where the pending
        // partial hop ends.
        if (nextSample && std::llabs(first - (*nextSample + (long long)pending.size())) <= kHop) {
            // Follows on from the last sound: the part of a hop left over goes first.
            heard.samples.insert(heard.samples.begin(), pending.begin(), pending.end());
        } else {
            // A new stretch of sound: hops start on the song's frame boundaries, as the melody's.
            tracker.reset();
            std::fill(window.begin(), window.end(), 0.f);
            // These are the samples to drop so hops begin on a multiple of kHop, kept in 0..kHop-1
            // even for a negative first. If kHop were 160, then first 1000 gives skip 120 and hops
            // start at 1120, and first -50 gives skip 50.
            const long long skip = ((kHop - first % kHop) % kHop + kHop) % kHop;
            used = std::size_t(skip);
            nextSample = first + skip;
        }
        pending.clear();
        QVector<singing::HeardFrame> batch;
        const int key = engine.key();
        // Each whole hop shifts the echo window left by kHop and appends the hop, so the window
        // holds the newest kWindow samples.
        for (; used + kHop <= heard.samples.size(); used += kHop) {
            const float *hop = heard.samples.data() + used;
            std::copy(window.begin() + kHop, window.end(), window.begin());
            std::copy(hop, hop + kHop, window.end() - kHop);
            frames.clear();
            tracker.push(hop, kHop, frames);
            // The tracker's frame describes the window ending with this hop: it is placed at
            // the window's middle, as the melody's frames are.
            const long long frame = *nextSample / kHop - singing::PitchTracker::kLagFrames;
            *nextSample += kHop;
            // A hop may yield no frame; nextSample has already advanced, so later hops stay
            // aligned.
            if (frames.empty())
                continue;
            std::int16_t cents = frames.back().cents;
            // This is where the echo window ends, since nextSample has already moved past this
            // hop.
            const double windowEnd = double(*nextSample) / Microphone::kRate;
            // A voiced frame that the gate attributes to the speakers reaches both the scorer and
            // the screen as no voice.
            if (cents != singing::Melody::kNoVoice && !singerHeard(windowEnd, cents))
                cents = singing::Melody::kNoVoice;
            if (scorer)
                scorer->hear(int(frame), cents, key);
            // The frame's time is frame × kFrameMs / 1000 seconds. The flag is false whenever
            // there is no scorer.
            batch.push_back({double(frame) * singing::Melody::kFrameMs / 1000.0, cents,
                             scorer && scorer->onNote(int(frame), cents, key)});
        }
        // A partial hop waits for the next sound.
        if (used < heard.samples.size())
            pending.assign(heard.samples.begin() + std::ptrdiff_t(used), heard.samples.end());
        // At most one signal per tick, and none when no whole hop was heard.
        if (!batch.isEmpty())
            emit q->heard(batch);
    }

    // The echo gate: the microphone's window, which ends at `windowEnd` on the song's clock,
    // against the sound the room played for the same stretch of the song.
    bool singerHeard(double windowEnd, std::int16_t cents) {
        // With no played sound to compare against, the voice is kept.
        if (!played->read(windowEnd, kWindow, reference.data()))
            return true; // nothing played to compare with
        if (gate.singerHeard(window.data(), reference.data(), cents))
            return true;
        // Reported by echoFrames() and reset at each song start.
        ++echoFrames;
        return false;
    }
};

LiveSinging::LiveSinging(Engine &engine, MicrophoneSettings settings, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this, engine, std::move(settings))) {
    qRegisterMetaType<singing::HeardFrame>();
    qRegisterMetaType<singing::SongScore>();
}

LiveSinging::~LiveSinging() = default;

bool LiveSinging::listening() const { return d->open; }

int LiveSinging::echoFrames() const { return d->echoFrames; }

// A song started while another is active ends that one as skipped first, so the old song's verdict
// is settled before the state is reset.
void LiveSinging::songStarted(std::optional<singing::Melody> melody, int singChannel) {
    if (d->active)
        songEnded(true);
    if (!d->open)
        return;
    d->active = true;
    d->scorer.reset();
    // An empty melody is treated like none.
    if (melody && !melody->empty())
        d->scorer.emplace(std::move(*melody));
    d->singChannel = singChannel;
    d->facts = {};
    d->lastPosition.reset();
    d->nextSample.reset();
    d->echoFrames = 0;
    // Sound captured before the start is dropped, so the first tick hears only this song.
    d->microphone.drop();
    d->tick.start();
}

std::optional<singing::SongScore> LiveSinging::songEnded(bool skipped) {
    if (!d->active)
        return std::nullopt;
    d->active = false;
    d->tick.stop();
    d->microphone.drop();
    // Without a melody, a verdict holding only a reason is returned, and scored() is not emitted.
    if (!d->scorer) {
        singing::SongScore none;
        none.reason = QStringLiteral("这首歌还没有旋律");
        return none;
    }
    d->facts.skipped = skipped;
    const singing::SongScore verdict = d->scorer->finish(d->facts);
    d->scorer.reset();
    emit scored(verdict);
    return verdict;
}

} // namespace playback
