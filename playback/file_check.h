#pragma once
// What a song file holds, found by opening and decoding its first seconds: whether it can
// be read, its kind, its streams, its length. probe_file does the work in the calling
// process; the probe service runs it for a stream of paths in a helper process, so that a
// file that hangs or crashes a decoder takes down only the helper (see ProbeBatch).

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QIODevice;

namespace playback {

struct FileFacts {
    enum class Access {
        Readable,   // opened; the fields below say what it holds
        Missing,    // no file (or a link to nothing) at the path
        Unreadable, // there, but not a regular file, not openable, or the probe of it failed
    };
    Access access = Access::Missing;
    QString canonical_path;   // the file with links resolved (to tell whether it leaves its folder)
    QString error;            // why it is missing, unreadable or not a stream
    bool stream = false;      // a demuxer or decoder accepts the file
    int kind = 0;             // 2 = MPEG-1 system stream (VideoCD), 1 = MPEG-2 program stream, 0 = other
    QString type;             // the stream's type as GStreamer names it ("video/mpeg", "text/plain")
    int video_streams = 0;
    QList<int> audio_channels; // the channel count of each audio stream
    qint64 duration_ms = -1;  // -1 when the length is unknown
    bool decoded = false;     // the first seconds of every stream decoded without an error
    QString decode_error;
};

struct ProbeOptions {
    qint64 decode_ms = 2000;     // how much of each stream must decode
    qint64 give_up_ms = 4000;    // the probe's own limit, below the helper's time limit
};

// Opens and probes one file. Bounded by options.give_up_ms once the file is open; it never
// opens anything but a regular file (a pipe or device could block for ever).
FileFacts probe_file(const QString &path, const ProbeOptions &options = {});

// The helper's line protocol: one JSON line in per file (the path), one JSON line out per
// file (its facts), and one ready line out before the first file.
QByteArray probe_request_line(const QString &path);
std::optional<QString> path_of_probe_request(const QByteArray &line);
QByteArray facts_line(const QString &path, const FileFacts &facts);
// The path and facts of an answer line; nothing when the line is not an answer.
std::optional<std::pair<QString, FileFacts>> facts_of_line(const QByteArray &line);
QByteArray probe_ready_line();
bool is_probe_ready_line(const QByteArray &line);

// The helper's main loop: starts GStreamer, says it is ready, then answers every request
// read from `in` on `out` until `in` ends. Returns the process's exit code.
int run_probe_service(QIODevice &in, QIODevice &out, const ProbeOptions &options = {});

} // namespace playback
