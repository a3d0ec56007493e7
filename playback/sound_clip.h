#pragma once
// A short sound held in memory, decoded once: interleaved stereo 32-bit floats at 48 kHz, what
// the atmosphere's mix plays from without touching a file again.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace playback {

struct SoundClip {
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    std::vector<float> samples;
    long frames() const { return long(samples.size() / kChannels); }
    double seconds() const { return double(frames()) / kRate; }
};

// Decodes a whole sound file held in `bytes` (any format GStreamer reads: Ogg Opus or Vorbis,
// FLAC, WAV, MP3 …), keeping at most `maxSeconds` (the rest is cut off with a short fade).
// Null, with `error` saying why, when it holds no sound GStreamer can decode.
std::shared_ptr<const SoundClip> decode_sound_clip(const QByteArray &bytes, double maxSeconds, QString *error);

} // namespace playback
