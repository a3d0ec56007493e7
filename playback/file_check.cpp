/*
 * Tells, for one path, whether a file is there, whether it can be read and whether it decodes, and
 * carries these answers between processes as one JSON line each. probe_file checks the path with
 * the file system first and then asks probe_media for the file's kind and type. Only for a
 * playable type does decode_start build a filesrc-to-decodebin pipeline, pre-roll it, and play it
 * until every decoded stream has covered decode_ms or give_up_ms runs out. decodebin's pad-added
 * callback and the per-buffer pad probes run on streaming threads and write into one ProbeState
 * under its mutex, which the waiting thread reads. run_probe_service writes the ready line, then
 * reads, probes and answers one request line at a time until the input ends.
 */
#include "file_check.h"

#include "gst_basics.h"
#include "media_probe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <mutex>
#include <vector>

namespace playback {

namespace {

// One decoded stream of the probe's pipeline: its kind and how far it has decoded.
struct Branch {
    bool audio = false;
    // first stays GST_CLOCK_TIME_NONE until a stamped buffer arrives, so reached counts from the
    // stream's own first stamp, not from zero. For example, buffers at 10 s and 10.5 s, each
    // lasting 0.5 s, give first = 10 s and reached = 1 s.
    GstClockTime first = GST_CLOCK_TIME_NONE;
    GstClockTime reached = 0; // the end of the last buffer, from `first`
};

// What the streaming threads report while the probe waits on the bus.
struct ProbeState {
    // Guards every field below except pipeline, which is set before the pipeline starts and is
    // only read afterwards.
    std::mutex lock;
    // Holds one entry per audio or video pad. BranchProbe stores an index rather than a reference
    // because push_back may move the elements.
    std::vector<Branch> branches;
    int video = 0;
    QList<int> audio_channels;
    QStringList undecodable; // types decodebin found no decoder for
    GstElement *pipeline = nullptr;
};

// User data of one fakesink pad's buffer probe. It is allocated in on_pad_added and deleted by the
// probe's destroy notify.
struct BranchProbe {
    ProbeState *state;
    size_t index;
};

// Runs on the streaming thread for each buffer reaching one branch's fakesink. Buffers without a
// PTS pass unrecorded, and every buffer is let through to the sink.
GstPadProbeReturn on_buffer(GstPad *, GstPadProbeInfo *info, gpointer data) {
    auto *probe = static_cast<BranchProbe *>(data);
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    const GstClockTime start = GST_BUFFER_PTS(buffer);
    // A buffer without a valid duration counts as ending at its start.
    const GstClockTime end = start + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
    std::lock_guard guard(probe->state->lock);
    Branch &branch = probe->state->branches[probe->index];
    if (branch.first == GST_CLOCK_TIME_NONE || start < branch.first)
        branch.first = start;
    // The test keeps the unsigned subtraction from wrapping, and max keeps reached from moving
    // back when buffers arrive out of order.
    if (end > branch.first)
        branch.reached = std::max(branch.reached, end - branch.first);
    return GST_PAD_PROBE_OK;
}

// decodebin calls this on a streaming thread for each new source pad. It records the stream, then
// links it to a non-syncing fakesink that carries a buffer probe, so the stream is pulled through
// and measured. Pads without caps, or with caps that are neither audio/ nor video/, stay unlinked.
void on_pad_added(GstElement *, GstPad *pad, gpointer data) {
    auto *state = static_cast<ProbeState *>(data);
    const CapsHandle caps = caps_of_pad(pad);
    if (!caps)
        return;
    const GstStructure *s = gst_caps_get_structure(caps.get(), 0);
    const QString type = QString::fromUtf8(gst_structure_get_name(s));
    const bool audio = type.startsWith(QLatin1String("audio/"));
    const bool video = type.startsWith(QLatin1String("video/"));
    if (!audio && !video)
        return;
    size_t index = 0;
    {
        std::lock_guard guard(state->lock);
        if (audio) {
            int channels = 0;
            // When the caps carry no channels field, the value stays 0 and 0 is appended.
            gst_structure_get_int(s, "channels", &channels);
            state->audio_channels.append(channels);
        } else {
            ++state->video;
        }
        // A pad exposed in a non-raw type such as "audio/mpeg" still gets a branch; its type is
        // kept for finish to report.
        if (!type.endsWith(QLatin1String("/x-raw")))
            state->undecodable.append(type); // exposed undecoded: no decoder for it
        state->branches.push_back(Branch{audio});
        // The index is taken under the same lock as push_back, so two pads added at once get
        // distinct indices.
        index = state->branches.size() - 1;
    }
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return;
    // Without sync, the sink takes buffers as fast as they decode, so decode_ms of media takes
    // decoding time rather than real time.
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(state->pipeline), sink);
    PadHandle sinkPad(gst_element_get_static_pad(sink, "sink"));
    // The probe is in place before the link, so the first buffer is counted too.
    gst_pad_add_probe(sinkPad.get(), GST_PAD_PROBE_TYPE_BUFFER, &on_buffer, new BranchProbe{state, index},
                      [](gpointer data) { delete static_cast<BranchProbe *>(data); });
    // The sink joins a pipeline that is already pausing, so it is raised to the parent's state
    // before data can reach it.
    gst_element_sync_state_with_parent(sink);
    gst_pad_link(pad, sinkPad.get());
}

// Waits for one of `types` on the bus until `deadline` ms of `clock`; the message, or empty.
MessageHandle wait_for(GstBus *bus, GstMessageType types, const QElapsedTimer &clock, qint64 deadline,
                       const std::function<bool()> &done = {}) {
    // The 20 ms pop timeout bounds how often done and the deadline are checked. deadline is
    // measured from the clock's start, so successive calls share one budget.
    while (clock.elapsed() < deadline) {
        MessageHandle message(gst_bus_timed_pop_filtered(bus, 20 * GST_MSECOND, types));
        if (message)
            return message;
        if (done && done())
            return {};
    }
    return {};
}

// Decodes the start of a file that typefinding accepted: its streams, length and whether
// the first `decode_ms` of every stream decode.
void decode_start(const QString &path, const ProbeOptions &options, FileFacts &facts) {
    QElapsedTimer clock;
    clock.start();
    ProbeState state;
    // ref_sink takes the floating reference, so the handle owns the pipeline; source and decoder
    // belong to the bin once added.
    ElementHandle pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("probe"))));
    state.pipeline = pipeline.get();
    GstElement *source = gst_element_factory_make("filesrc", nullptr);
    GstElement *decoder = gst_element_factory_make("decodebin", nullptr);
    if (!source || !decoder) {
        facts.decode_error = QStringLiteral("GStreamer's file reader or decoder is missing");
        return;
    }
    g_object_set(source, "location", QFile::encodeName(path).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source, decoder, nullptr);
    gst_element_link(source, decoder);
    // The handler and the probes hold a pointer to the local state. Every return after this goes
    // through finish, whose switch to NULL stops the streaming threads before state is destroyed.
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&on_pad_added), &state);
    BusHandle bus(gst_element_get_bus(pipeline.get()));

    // Stops the pipeline before copying, so no callback writes state meanwhile. An explicit error
    // wins over the no-decoder note, and decoded is true only when neither is set.
    const auto finish = [&](const QString &error) {
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        std::lock_guard guard(state.lock);
        facts.video_streams = state.video;
        facts.audio_channels = state.audio_channels;
        facts.decode_error = error;
        if (error.isEmpty() && !state.undecodable.isEmpty())
            facts.decode_error = QStringLiteral("no decoder for %1").arg(state.undecodable.join(QLatin1String(", ")));
        facts.decoded = facts.decode_error.isEmpty();
    };

    // ASYNC_DONE means the pipeline has pre-rolled in PAUSED. EOS is accepted here too, so a file
    // that ends at once still goes on to the duration query.
    const auto types = GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_ASYNC_DONE);
    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    MessageHandle message = wait_for(bus.get(), types, clock, options.give_up_ms);
    if (!message)
        return finish(QStringLiteral("the streams did not start within %1 s").arg(options.give_up_ms / 1000.0));
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
        return finish(bus_error(message.get()).text);

    gint64 duration = -1;
    // On a failed or negative query, duration_ms keeps the value facts already had, -1 for a fresh
    // FileFacts.
    if (gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &duration) && duration >= 0)
        facts.duration_ms = duration / GST_MSECOND;

    // decode_ms = 2000 gives 2,000,000,000 ns, compared with each Branch's reached.
    const GstClockTime wanted = GstClockTime(options.decode_ms) * GST_MSECOND;
    // With no branches at all this is true, so a file with no audio or video pads stops waiting
    // after the first empty pop.
    const auto all_reached = [&] {
        std::lock_guard guard(state.lock);
        for (const Branch &branch : state.branches)
            if (branch.reached < wanted)
                return false;
        return true;
    };
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    const auto endTypes = GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS);
    // The same clock and deadline as the pre-roll wait, so the two waits together stay within
    // give_up_ms.
    message = wait_for(bus.get(), endTypes, clock, options.give_up_ms, all_reached);
    if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
        return finish(bus_error(message.get()).text);
    // EOS before some branch reaches wanted still counts as decoded, because a file shorter than
    // decode_ms decoded to its end. Only time running out with a branch short fails, for example
    // "the first 2 s did not decode within 4 s".
    if (!message && !all_reached())
        return finish(QStringLiteral("the first %1 s did not decode within %2 s")
                          .arg(options.decode_ms / 1000.0)
                          .arg(options.give_up_ms / 1000.0));
    finish({});
}

// Only QFileDevice outputs are flushed, so each answer leaves the process at once; other devices
// are written as they stand.
void flush(QIODevice &out) {
    if (auto *file = qobject_cast<QFileDevice *>(&out))
        file->flush();
}

QString access_name(FileFacts::Access access) {
    switch (access) {
    case FileFacts::Access::Readable:
        return QStringLiteral("readable");
    case FileFacts::Access::Missing:
        return QStringLiteral("missing");
    case FileFacts::Access::Unreadable:
        break;
    }
    return QStringLiteral("unreadable");
}

// Any name other than the two known ones, including a misspelled one, reads back as Unreadable.
FileFacts::Access access_of(const QString &name) {
    if (name == QLatin1String("readable"))
        return FileFacts::Access::Readable;
    if (name == QLatin1String("missing"))
        return FileFacts::Access::Missing;
    return FileFacts::Access::Unreadable;
}

} // namespace

// Checks run from cheapest to costliest, and each failure sets error and returns at once. access
// stays Missing only when nothing exists at the path; from there on it is Unreadable until a byte
// has been read.
FileFacts probe_file(const QString &path, const ProbeOptions &options) {
    FileFacts facts;
    const QFileInfo info(path);
    if (!info.exists()) {
        // exists() follows links, so a dangling link counts as absent, while isSymLink still sees
        // the link itself.
        facts.error = info.isSymLink() ? QStringLiteral("a link to a file that does not exist")
                                       : QStringLiteral("no such file");
        return facts;
    }
    facts.canonical_path = info.canonicalFilePath();
    facts.access = FileFacts::Access::Unreadable;
    if (info.isDir()) {
        facts.error = QStringLiteral("a folder, not a file");
        return facts;
    }
    // Pipes and devices are refused before open, because opening or reading one could block.
    if (!info.isFile()) {
        facts.error = QStringLiteral("not a regular file (a pipe or a device)");
        return facts;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        facts.error = QStringLiteral("cannot be opened: %1").arg(file.errorString());
        return facts;
    }
    char byte = 0;
    // Reading one byte shows the content is readable, not only openable. An empty file skips this
    // check and counts as readable.
    if (file.size() > 0 && file.read(&byte, 1) != 1) {
        facts.error = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return facts;
    }
    file.close();
    facts.access = FileFacts::Access::Readable;

    QString startError;
    // When GStreamer cannot start, access stays Readable and stream stays false, with GStreamer's
    // reason in error.
    if (!start_gstreamer(&startError)) {
        facts.error = startError;
        return facts;
    }
    const MediaProbe typed = probe_media(path);
    facts.kind = typed.kind;
    facts.type = typed.type;
    facts.stream = typed.playable;
    if (!typed.playable) {
        facts.error = typed.error;
        return facts;
    }
    decode_start(path, options, facts);
    return facts;
}

// The trailing newline ends the request for readLine on the other side.
QByteArray probe_request_line(const QString &path) {
    return QJsonDocument(QJsonObject{{QStringLiteral("path"), path}}).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QString> path_of_probe_request(const QByteArray &line) {
    // Malformed JSON or a non-object gives an empty object, so such a line yields nothing.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QJsonValue path = object.value(QStringLiteral("path"));
    if (!path.isString())
        return std::nullopt;
    return path.toString();
}

QByteArray facts_line(const QString &path, const FileFacts &facts) {
    QJsonArray channels;
    for (int n : facts.audio_channels)
        channels.append(n);
    // duration_ms is written as a double because JSON numbers are doubles; milliseconds stay exact
    // far beyond any song length.
    const QJsonObject object{
        {QStringLiteral("path"), path},
        {QStringLiteral("access"), access_name(facts.access)},
        {QStringLiteral("canonical"), facts.canonical_path},
        {QStringLiteral("error"), facts.error},
        {QStringLiteral("stream"), facts.stream},
        {QStringLiteral("kind"), facts.kind},
        {QStringLiteral("type"), facts.type},
        {QStringLiteral("video"), facts.video_streams},
        {QStringLiteral("audio"), channels},
        {QStringLiteral("duration_ms"), double(facts.duration_ms)},
        {QStringLiteral("decoded"), facts.decoded},
        {QStringLiteral("decode_error"), facts.decode_error},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<std::pair<QString, FileFacts>> facts_of_line(const QByteArray &line) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    // Only path and access are required. Other missing fields fall back to an empty string, false,
    // 0, or -1 for duration.
    if (!o.value(QStringLiteral("path")).isString() || !o.value(QStringLiteral("access")).isString())
        return std::nullopt;
    FileFacts facts;
    facts.access = access_of(o.value(QStringLiteral("access")).toString());
    facts.canonical_path = o.value(QStringLiteral("canonical")).toString();
    facts.error = o.value(QStringLiteral("error")).toString();
    facts.stream = o.value(QStringLiteral("stream")).toBool();
    facts.kind = o.value(QStringLiteral("kind")).toInt();
    facts.type = o.value(QStringLiteral("type")).toString();
    facts.video_streams = o.value(QStringLiteral("video")).toInt();
    for (const QJsonValue &n : o.value(QStringLiteral("audio")).toArray())
        facts.audio_channels.append(n.toInt());
    facts.duration_ms = qint64(o.value(QStringLiteral("duration_ms")).toDouble(-1));
    facts.decoded = o.value(QStringLiteral("decoded")).toBool();
    facts.decode_error = o.value(QStringLiteral("decode_error")).toString();
    return std::make_pair(o.value(QStringLiteral("path")).toString(), facts);
}

QByteArray probe_ready_line() { return QByteArrayLiteral("{\"ready\":true}\n"); }

bool is_probe_ready_line(const QByteArray &line) {
    // A facts line has no "ready" field, so it reads as false.
    return QJsonDocument::fromJson(line).object().value(QStringLiteral("ready")).toBool();
}

int run_probe_service(QIODevice &in, QIODevice &out, const ProbeOptions &options) {
    // The result is ignored because probe_file starts GStreamer again for each file and reports
    // any failure in that file's facts.
    start_gstreamer(); // a failure is reported per file, as the facts of each
    out.write(probe_ready_line());
    flush(out);
    while (true) {
        // A blocking read: an empty answer is the end of the input.
        const QByteArray line = in.readLine();
        if (line.isEmpty())
            return 0;
        const auto path = path_of_probe_request(line);
        // A line without a string path gets no answer, so the asker must not wait for one.
        if (!path)
            continue;
        out.write(facts_line(*path, probe_file(*path, options)));
        flush(out);
    }
}

} // namespace playback
