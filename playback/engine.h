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

    // Building the pipeline for one file, called in this order; 1 = done, 0 = failed.
    int build_graph(const QString &path);     // 0: the file cannot be opened, or a needed element is missing
    int connect_source(const QString &path);  // 0: the file is not a stream the demuxer accepts
    // Sets media_kind and prerolls (at most 3 s), so video_size() and duration() are known
    // when it returns; throws EngineError when the streams cannot be prepared.
    void render_streams(const QString &path);
    void release_graph();                     // drops the pipeline (no Stop issued by the caller)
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
    void stop_playback();
    // 0 or 1, changed live without a restart; runs the pipeline (a paused song plays again);
    // nothing while play_state is -1.
    void select_channel(int channel);
    void volume_up();
    void volume_down();
    int volume() const; // hundredths of a decibel, -10000 (silent) .. 0 (full); a new graph starts at 0
    void set_volume(int hundredthsDb); // nothing while play_state is -1
    static int song_volume(double percent); // the song volume rule: percent of full → hundredths of a dB

    // End-of-song poll: 1 when the stream has played to its end (or failed while playing), else 0.
    int completion_code() const;
    QString last_error() const;

    double duration() const; // seconds, 0 when unknown
    double position() const; // seconds from the start of the file
    void seek(double seconds);
    void stop(); // Stop without releasing (used around a seek): the position and picture stay
    void run();

    QSize video_size() const; // the video's own size in square pixels, known after render_streams
    void set_video_view(VideoView *view);
    VideoView *video_view() const;

    // Audio::Tap only: power of a tone at `hz` in the newest `windowMs` of sound, relative to
    // the window's total power (0..1), over both channels mixed.
    double tone_power(double hz, int windowMs = 200) const;
    // Audio::Tap only: loudness of the newest `windowMs` of sound, RMS in dB below full scale.
    double sound_level(int windowMs = 200) const;

signals:
    // All three arrive on the next turn of the event loop, and never for a released graph.
    void completed();                     // end of stream (or failure while playing): completion_code() is 1
    void failed(const QString &message);  // an error while playing, already logged; completed follows
    void firstFrame();                    // the first video frame of the current file reached the UI thread

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace playback
