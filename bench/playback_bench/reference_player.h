#pragma once
// A bare playbin for comparison: the same file, the same kinds of sinks as the engine.

#include "playback/audio_tap.h"
#include "playback/gst_handle.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <memory>

class ReferencePlayer {
public:
    enum class Picture { FakeSink, Frames }; // Frames: BGRx appsink like the engine's
    enum class Sound { FakeSink, Tap };
    ReferencePlayer(const QString &path, Picture picture, Sound sound, bool sideFilter = false);
    ~ReferencePlayer();

    bool start();                              // to PLAYING
    qint64 first_frame_ms() const;             // after start(), -1 until a frame came
    bool wait_end(int timeoutMs);              // EOS or error
    void select_stream(int index);             // current-audio
    void select_side(int channel);             // audiochannelmix inside playbin (sideFilter)
    double tone_power(double hz, int windowMs) const { return tap_->tone_power(hz, windowMs); }

private:
    playback::ElementHandle playbin_, mix_;
    std::shared_ptr<playback::AudioTap> tap_ = std::make_shared<playback::AudioTap>();
    QElapsedTimer clock_;
    std::atomic<qint64> firstFrameMs_{-1};
};
