#pragma once
// The few things every user of GStreamer in this program does the same way: starting it, reading
// the text of an error message from a bus, and telling what a new pad carries.

#include "gst_handle.h"

#include <QString>

namespace playback {

// Starts GStreamer once per process (later calls return at once). False, with `error` set to
// GStreamer's reason, when it cannot start.
bool start_gstreamer(QString *error = nullptr);

// What an error message on a bus says.
struct BusError {
    QString text;    // the message for people
    QString domain;  // GStreamer's error domain ("gst-stream-error-quark")
    int code = 0;
    QString details; // GStreamer's debug text: the element and source line
};
BusError bus_error(GstMessage *message);

// The caps a new pad carries: its current caps, or what it can carry when none are set yet.
// Empty when it says nothing; the media type is then unknown.
CapsHandle caps_of_pad(GstPad *pad);
// The media type of those caps ("audio/x-raw", "video/mpeg"), or an empty string.
QByteArray media_type_of_pad(GstPad *pad);

} // namespace playback
