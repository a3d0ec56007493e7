/*
 * Identifies a file's stream from its first megabyte with GStreamer's type-find helper, using the
 * file's extension as a hint, and classifies MPEG-1 system streams and MPEG-2 program streams.
 * probe_media reports a stream as playable only when its type is not text and some registered
 * decodable element of marginal rank or higher accepts it as input. look_at_file first checks that
 * the path exists, is a regular file and opens, and probes only then.
 */
#include "media_probe.h"

#include "gst_handle.h"

#include <QFile>
#include <QFileInfo>

#include <gst/base/gsttypefindhelper.h>

namespace playback {

namespace {

// Enough for the program-stream detectors, which want several pack headers in a row.
constexpr qint64 probeBytes = 1024 * 1024;

// CDXA and MPEG version 1 system streams give 2 and version 2 gives 1. Any other type, including
// MPEG without the systemstream flag set, gives 0.
int kind_of(const GstStructure *type) {
    const char *name = gst_structure_get_name(type);
    if (g_str_equal(name, "video/x-cdxa"))
        return 2;
    gboolean system = FALSE;
    int version = 0;
    if (g_str_equal(name, "video/mpeg") && gst_structure_get_boolean(type, "systemstream", &system) && system
        && gst_structure_get_int(type, "mpegversion", &version)) {
        if (version == 1)
            return 2;
        if (version == 2)
            return 1;
    }
    return 0;
}

// True when a registered demuxer, parser or decoder takes this type as its input.
bool has_reader_for(GstCaps *caps) {
    GList *all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODABLE, GST_RANK_MARGINAL);
    // With subset matching off, a factory qualifies when its sink templates can accept any part of
    // the caps.
    GList *fitting = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
    const bool found = fitting != nullptr;
    gst_plugin_feature_list_free(fitting);
    gst_plugin_feature_list_free(all);
    return found;
}

} // namespace

MediaProbe probe_media(const QString &path) {
    MediaProbe probe;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        probe.error = QStringLiteral("cannot read the file: %1").arg(file.errorString());
        return probe;
    }
    // At most probeBytes are read; a shorter file is probed on what it holds.
    const QByteArray head = file.read(probeBytes);
    if (head.isEmpty()) {
        probe.error = QStringLiteral("the file is empty");
        return probe;
    }
    GstTypeFindProbability certainty = GST_TYPE_FIND_NONE;
    const QByteArray extension = QFileInfo(path).suffix().toLower().toUtf8();
    CapsHandle caps(gst_type_find_helper_for_data_with_extension(
        nullptr, reinterpret_cast<const guint8 *>(head.constData()), gsize(head.size()),
        extension.isEmpty() ? nullptr : extension.constData(), &certainty));
    if (!caps || gst_caps_is_empty(caps.get())) {
        probe.error = QStringLiteral("the type of the stream cannot be determined");
        return probe;
    }
    // Only the first structure of the detected caps decides the type and kind.
    const GstStructure *type = gst_caps_get_structure(caps.get(), 0);
    probe.type = QString::fromUtf8(gst_structure_get_name(type));
    probe.kind = kind_of(type);
    // Text types are rejected even if some element could read them.
    if (probe.type.startsWith(QLatin1String("text/")) || !has_reader_for(caps.get())) {
        probe.error = QStringLiteral("the file holds %1, not a video stream").arg(probe.type);
        return probe;
    }
    probe.playable = true;
    return probe;
}

QString open_problem(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("the file does not exist");
    if (!info.isFile())
        return QStringLiteral("it is not a file");
    if (QFile file(path); !file.open(QIODevice::ReadOnly))
        return file.errorString();
    return {};
}

FileLook look_at_file(const QString &path) {
    FileLook look;
    look.open_problem = open_problem(path);
    // A file that does not open is not probed, so probe keeps its defaults: not playable and with
    // no error.
    if (look.open_problem.isEmpty())
        look.probe = probe_media(path);
    return look;
}

} // namespace playback
