/*
 * Small GStreamer helpers: starting it once with a readable failure, reading an error message into
 * a BusError, and finding a pad's caps. Every GLib or GStreamer allocation is held in a handle, so
 * it is released on each return.
 */
#include "gst_basics.h"

namespace playback {

bool start_gstreamer(QString *error) {
    if (gst_is_initialized())
        return true;
    GError *raw = nullptr;
    if (gst_init_check(nullptr, nullptr, &raw))
        return true;
    ErrorHandle failure(raw);
    if (error)
        *error = QString::fromUtf8(failure ? failure->message : "GStreamer cannot start");
    return false;
}

BusError bus_error(GstMessage *message) {
    GError *raw = nullptr;
    gchar *rawDetails = nullptr;
    // Both outputs go into handles and are freed on return, after their text is copied into
    // QStrings.
    gst_message_parse_error(message, &raw, &rawDetails);
    ErrorHandle error(raw);
    TextHandle details(rawDetails);
    BusError said;
    said.text = QString::fromUtf8(error ? error->message : "unknown error");
    if (error) {
        said.domain = QString::fromUtf8(g_quark_to_string(error->domain));
        said.code = error->code;
    }
    if (details)
        said.details = QString::fromUtf8(details.get());
    return said;
}

CapsHandle caps_of_pad(GstPad *pad) {
    CapsHandle caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    if (caps && gst_caps_is_empty(caps.get()))
        caps.reset();
    return caps;
}

QByteArray media_type_of_pad(GstPad *pad) {
    const CapsHandle caps = caps_of_pad(pad);
    return caps ? QByteArray(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0))) : QByteArray();
}

} // namespace playback
