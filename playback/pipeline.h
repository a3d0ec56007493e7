#pragma once
// One GStreamer pipeline for one file:
//   filesrc ! decodebin, then the picture and sound branches as the decoder's streams appear.
// Built in three steps like the engine's graph (create, connect, preroll). The preroll either
// waits (preroll) or goes on in GStreamer's threads and ends in an event (begin_preroll);
// while it goes on, a state asked for is kept and taken on once the pipeline is ready.
// State changes are reported as the state last asked for; bus messages reach the events on
// the UI thread once the pipeline watches its bus.
//
// The file reader opens and reads the file in whichever thread changes the pipeline's state,
// and stopping a pipeline waits for a read in progress to return: on a share that hangs either
// can take minutes. So the caller's thread never makes those changes itself: begin_preroll and
// kill change the state on a thread of GStreamer's, and release_pipeline stops and frees a
// pipeline on a thread of its own.

#include "engine.h"
#include "flow_meter.h"
#include "gst_handle.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace playback {

class AudioBranch;
class PlayedSound;
class BusWatch;
class FrameSlot;
class PictureBox;
struct MediaProbe;

class Pipeline {
public:
    struct Events {
        std::function<void()> ended;                 // end of stream
        std::function<void(const QString &)> failed; // an error, already logged
        std::function<void()> ready;                 // begin_preroll has ended well
    };
    enum class Target { Stopped, Paused, Running };

    // `picture` says the size frames are drawn at (see VideoBranch); `played`, when given,
    // receives a copy of the sound as played (see AudioBranch).
    Pipeline(const QString &path, ElementHandle audioSink, std::shared_ptr<FrameSlot> frames,
             std::shared_ptr<const PictureBox> picture, Events events, std::shared_ptr<PlayedSound> played = {});
    ~Pipeline(); // stops the pipeline, waiting for its threads: see release_pipeline
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    // The element factories a pipeline needs and this installation lacks, comma-separated.
    static QString missing_elements();

    bool create(QString *error);               // the pipeline and its file source
    bool connect_decoder(QString *error);      // the decoder after the source
    // Waits until ready; throws EngineError on an error, or when no data moves for `limitMs`.
    void preroll(long long limitMs);
    void begin_preroll();                      // ready or failed follows on the UI thread
    // Until begin_preroll ends, states asked for are only kept (the file is being looked at).
    void begin_opening() { opening_ = true; }
    bool opening() const { return opening_; }  // begin_preroll has not ended yet
    bool connected() const { return bool(decoder_); }
    const QString &path() const { return path_; }

    void run();
    void pause();
    void stop(); // holds the position (a paused pipeline that reports itself stopped)
    // After a failure: the pipeline stops for good (on another thread) and ignores further requests.
    void kill();
    Target target() const { return target_; }
    bool dead() const { return dead_; }
    bool reached_playing() const;

    void set_channel(int channel);
    void set_gain(double gain);
    void set_sides_of_one_stream(bool sides);
    void set_key(int semitones);
    bool key_shifting() const; // the key shift is in the sound chain now
    int audio_streams() const;
    QSize video_size() const;
    void refit_picture(); // the picture box has changed

    // Buffers read from the file or taken by the sound and picture outputs so far.
    unsigned long long buffers_moved() const { return flow_.count(); }
    // How far ahead of the pipeline's clock the furthest buffer now at an output is due, in
    // milliseconds (0 when none is ahead or the pipeline is not playing).
    long long due_ahead_ms() const;
    GstElement *element() const { return pipeline_.get(); } // for tests that reach into the pipeline

    double duration() const; // seconds, 0 when unknown
    double position() const; // seconds from the first timestamp
    bool seek(double seconds);

    // The events are not called any more and the bus is not watched: what remains is stopping
    // the pipeline, which any thread may do.
    void leave_caller();

private:
    struct StateRequests;
    struct StateRequest;
    // Asks for `state` on a thread of GStreamer's; a later request, or the pipeline's end, wins.
    void change_state_elsewhere(GstState state);
    static void on_pad_added(GstElement *decoder, GstPad *pad, gpointer self);
    void on_message(GstMessage *message);
    void watch_bus();
    QString finish_preroll(); // why the prerolled pipeline cannot play, or nothing
    void prerolled();
    QString describe(GstMessage *error) const;

    QString path_;
    Events events_;
    FlowMeter flow_;
    ElementHandle pipeline_, source_, decoder_;
    std::unique_ptr<AudioBranch> audio_;
    std::shared_ptr<PlayedSound> played_;
    std::unique_ptr<class VideoBranch> video_;
    std::unique_ptr<BusWatch> watch_;
    std::shared_ptr<StateRequests> requests_;
    Target target_ = Target::Stopped;
    bool dead_ = false;
    bool opening_ = false;
    gint64 start_ = 0;     // the first timestamp, nanoseconds
    gint64 duration_ = -1; // nanoseconds
    mutable double lastPosition_ = 0; // answered while a seek leaves the position unknown
};

// Stops and frees `pipeline` on a thread of its own, and waits for that only a moment (a stop
// takes milliseconds): a pipeline whose file reader is blocked in a read of a hung share is
// left to stop there when the read returns. The caller hears nothing more from it.
void release_pipeline(std::unique_ptr<Pipeline> pipeline);

} // namespace playback
