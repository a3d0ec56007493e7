#pragma once
// Tells, from the first bytes of a file, what kind of stream it holds, the way the
// demuxers will see it. Synchronous and bounded: it reads at most a fixed amount.

#include <QString>

namespace playback {

struct MediaProbe {
    bool playable = false; // a demuxer or decoder accepts the stream
    int kind = 0;          // 2 = MPEG-1 system stream (VideoCD, also RIFF/CDXA), 1 = MPEG-2 program stream, 0 = other
    QString type;          // the stream's type as GStreamer names it, e.g. "video/mpeg"
    QString error;         // why the stream is not playable
};

MediaProbe probe_media(const QString &path);

} // namespace playback
