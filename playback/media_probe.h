#pragma once
// Tells, from the first bytes of a file, what kind of stream it holds, the way the
// demuxers will see it. Synchronous: it reads at most a fixed amount, but a file on a share
// that hangs can hold any read (and open) up for as long as the share hangs, so the room and
// the preview call these on a thread of their own (Engine::start_song).

#include <QString>

namespace playback {

struct MediaProbe {
    bool playable = false; // a demuxer or decoder accepts the stream
    int kind = 0;          // 2 = MPEG-1 system stream (VideoCD, also RIFF/CDXA), 1 = MPEG-2 program stream, 0 = other
    QString type;          // the stream's type as GStreamer names it, e.g. "video/mpeg"
    QString error;         // why the stream is not playable
};

MediaProbe probe_media(const QString &path);

// Why `path` cannot be opened for reading ("the file does not exist", "it is not a file", the
// system's reason), or an empty string when it opens.
QString open_problem(const QString &path);

// Whether a song file opens, and what its first bytes hold: all the reading a song start does
// before GStreamer takes over.
struct FileLook {
    QString open_problem; // empty: the file opened, and probe says what it holds
    MediaProbe probe;
};
FileLook look_at_file(const QString &path);

} // namespace playback
