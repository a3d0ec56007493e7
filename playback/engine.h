#pragma once
// The playback engine: one GStreamer pipeline at a time for one MPEG file, the choice of
// the vocal or accompaniment version, volume, pause, stop and position. Nothing
// GStreamer-typed appears here; the pipeline lives in the implementation.

#include <QObject>
#include <QSize>
#include <QString>

#include <memory>
#include <stdexcept>

namespace playback {

class Pipeline;
class PlayedSound;
class VideoView;

class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

struct EngineOptions {
    // Device: the system's sound output (a null sink with one warning when there is none).
    // Null: sound is decoded and discarded. Tap: sound is kept for tone_power() (tests, benches).
    enum class Audio { Device, Null, Tap };
    Audio audio = Audio::Device;
    // From SONGBOOTH_AUDIO = device | null | tap (default device).
    static EngineOptions fromEnvironment();
};

class Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(EngineOptions options = EngineOptions::fromEnvironment(), QObject *parent = nullptr);
    ~Engine() override;

    // How start_song ends when the song does not get as far as getting ready.
    enum class OpenFailure {
        CannotOpen,  // as build_graph: the file is not there, cannot be opened, or did not answer in time
        NotPlayable, // as connect_source: the file is not a stream the demuxer accepts
    };
    Q_ENUM(OpenFailure)

    // A song start as the room and the preview make it: build_graph, connect_source and
    // start_render in one, without the calling thread touching the file. The file is opened and
    // its first bytes read on a thread of its own; a file that has not answered after
    // open_limit_ms (a share that hangs) is given up, and that thread is left to end whenever
    // the share answers. Returns at once; the graph exists from now on, and the song takes its
    // channel, volume, key and state as during start_render. rendered(), or openFailed() or
    // renderFailed(), follows.
    void start_song(const QString &path);
    static constexpr int open_limit_ms = 8000;

    // Building the pipeline for one file, called in this order; 1 = done, 0 = failed.
    int build_graph(const QString &path);     // 0: the file cannot be opened, or a needed element is missing
    int connect_source(const QString &path);  // 0: the file is not a stream the demuxer accepts
    // Sets media_kind and prerolls, so video_size() and duration() are known when it returns;
    // throws EngineError when the streams cannot be prepared, or when no data moves while it
    // waits for longer than a busy machine ever holds a song up (seconds, not a fixed bound).
    void render_streams(const QString &path);
    // The same without waiting: media_kind is set at once, and rendered() or renderFailed()
    // follows. Meanwhile the song can be given its channel, volume and state as if it were
    // ready (select_channel asks it to run): it takes them on once ready. Throws EngineError
    // only when there is no connected graph. A song that moves no data while it gets ready
    // fails like one that stalls while playing.
    void start_render(const QString &path);
    bool rendering() const; // start_render (or start_song) has not ended yet
    // Drops the pipeline (no Stop issued by the caller), and a start_song still reading its
    // file. Returns at once even when the pipeline's file reader hangs (see release_pipeline).
    void release_graph();
    bool has_graph() const;

    // 2 = MPEG-1 system stream (VideoCD, also in RIFF/CDXA sectors), 1 = MPEG-2 program
    // stream; kept from the previous file otherwise. The channel choice itself follows the
    // file's audio: two or more streams choose a stream; the one stereo stream of an MPEG
    // song chooses a side; another file's one stream plays as it is.
    int media_kind() const;

    // -1 = no graph / playback not allowed yet; 0 stopped, 1 paused, 2 running (last value read).
    int play_state() const;
    void set_play_state(int state);
    int read_state(); // reads the pipeline's state into play_state and returns it

    void pause_resume();
    // The song is paused (its pipeline was asked to pause); play_state is neither read nor changed.
    bool paused() const;
    void stop_playback();
    // 0 or 1, changed live without a restart; runs the pipeline (a paused song plays again);
    // nothing while play_state is -1.
    void select_channel(int channel);
    // The channel the current song was last asked to play (0 or 1); -1 before any, and for a new graph.
    int channel() const;
    void volume_up();
    void volume_down();
    int volume() const; // hundredths of a decibel, -10000 (silent) .. 0 (full); a new graph starts at 0
    void set_volume(int hundredthsDb); // nothing while play_state is -1
    static int song_volume(double percent); // the song volume rule: percent of full → hundredths of a dB

    // The key in semitones, lowest_key .. highest_key; the tempo stays. A new graph starts at 0
    // and the version switch keeps it. key_up/key_down move it one semitone and stop at the
    // ends; all three do nothing while play_state is -1, or when GStreamer's pitch element is
    // missing (said once in the log). Heard at once while the song plays.
    static constexpr int lowest_key = -6;
    static constexpr int highest_key = 6;
    int key() const;
    void set_key(int semitones);
    void key_up();
    void key_down();

    // Where the newest graph's sound goes: Device only when a real sound output opened; Null
    // when asked for, or when Device was asked for and no output could be opened; Tap.
    EngineOptions::Audio sound_output() const;

    // End-of-song poll: 1 when the stream has played to its end (or failed while playing), else 0.
    int completion_code() const;
    QString last_error() const;

    double duration() const; // seconds, 0 when unknown
    double position() const; // seconds from the start of the file
    void seek(double seconds);
    void stop(); // Stop without releasing (used around a seek): the position and picture stay
    void run();

    QSize video_size() const; // the video's own size in square pixels, known after render_streams
    // Frames go to `view`, made at the size it draws them at (followed when it changes).
    void set_video_view(VideoView *view);
    VideoView *video_view() const;

    // The live singing's echo reference: graphs built from now on copy the sound as played
    // (after version, key and volume) into `played`; an empty pointer stops the copying.
    void set_played_sound(std::shared_ptr<PlayedSound> played);

    // Audio::Tap only: power of a tone at `hz` in the newest `windowMs` of sound, relative to
    // the window's total power (0..1), over both channels mixed.
    double tone_power(double hz, int windowMs = 200) const;
    // Audio::Tap only: loudness of the newest `windowMs` of sound, RMS in dB below full scale.
    double sound_level(int windowMs = 200) const;
    // Audio::Tap only: the frequency of the tone heard in the newest `windowMs` (Hz, from its
    // zero crossings; 0 when there is no tone to count).
    double tone_frequency(int windowMs = 200) const;
    // Audio::Tap only: seconds of sound that reached the output since the graph was built.
    double sound_seconds() const;

signals:
    // All of them arrive on a later turn of the event loop, and never for a released graph.
    void completed();                     // end of stream (or failure while playing): completion_code() is 1
    void failed(const QString &message);  // an error while playing, already logged; completed follows
    void firstFrame();                    // the first video frame of the current file reached the UI thread
    void rendered();                      // start_render has ended: the song is ready (and runs if asked to)
    void renderFailed(const QString &message); // start_render failed, already logged; the graph is dead
    // start_song failed before the song began to get ready, already logged; the graph is dead.
    void openFailed(playback::Engine::OpenFailure failure, const QString &message);

private:
    // The current pipeline, for tests that hold its data up (engine.cpp).
    friend Pipeline *current_pipeline(const Engine &engine);

    struct Impl;
    std::unique_ptr<Impl> d;
};

Pipeline *current_pipeline(const Engine &engine);

} // namespace playback
