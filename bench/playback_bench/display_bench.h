#pragma once
// CPU of a song drawn on an X display at the display's size, for the room's view and for a bare
// playbin with GStreamer's own video sinks drawing into a window of the same size. Each figure
// is the program's CPU time plus the X server's, for the whole song.

#include <QSize>
#include <QString>

class XServer;

enum class DisplayWay {
    RoomView,    // the engine into the room's view: fitted and centred on black
    GlImageSink, // playbin, glimagesink into a window of the size (scaled by OpenGL)
    XImageSink,  // playbin, scaled to the fitted size by videoscale, ximagesink into the window
    FakeSink,    // playbin, pictures decoded and dropped: the decoding floor
};

bool display_way_available(DisplayWay way);
// Plays `path` (a picture of `shape` square pixels) to its end; CPU seconds, -1 on failure.
double display_cpu(DisplayWay way, const QString &path, QSize shape, QSize display, const XServer &server);
