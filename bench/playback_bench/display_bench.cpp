/*
 * Measures the CPU cost of playing one file to its end into a frameless window of the display's
 * size, either through the engine and its view or through a bare playbin with one of three video
 * sinks. display_cpu reads the process's and the X server's CPU time before and after, and hands
 * the play to room_view or playbin. Both return 0 when the play finished and -1 otherwise, and
 * both give up after 90 s. display_way_available lets a caller skip a way whose GStreamer element
 * factory is not installed.
 */
#include "display_bench.h"

#include "../common/engine_bench.h"
#include "x_server.h"

#include "playback/engine.h"
#include "playback/gst_handle.h"
#include "playback/video_view.h"
#include "ui/fit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <gst/video/videooverlay.h>

using namespace playback;

namespace {

// The offset is half the space left over on each axis; with a 1280 x 720 box and a fitted size of
// 1200 x 720 the picture starts at (40, 0).
QRect centred(QSize picture, QSize box) {
    const QSize size = ui::fitInto(picture, box);
    return QRect(QPoint((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

// Lets the window reach the screen before the clock starts.
void settle() {
    // Each processEvents call waits at most 50 ms, so the loop ends a little after 300 ms.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Returns 0 only when the engine reports completion code 1. It returns -1 when the graph or the
// source cannot be built, when the 90 s timer ends the loop first, or for any other code.
double room_view(const QString &path, QSize display) {
    EngineOptions options;
    options.audio = EngineOptions::Audio::Null;
    Engine engine(options);
    VideoView view;
    view.setWindowFlag(Qt::FramelessWindowHint);
    view.setPlacement(centred);
    view.resize(display);
    view.show();
    engine.set_video_view(&view);
    settle();
    QEventLoop loop;
    QObject::connect(&engine, &Engine::completed, &loop, &QEventLoop::quit);
    QTimer::singleShot(90000, &loop, &QEventLoop::quit);
    engine.set_play_state(0);
    if (!engine.build_graph(path) || !engine.connect_source(path))
        return -1;
    engine.render_streams(path);
    engine.select_channel(0);
    loop.exec();
    return engine.completion_code() == 1 ? 0 : -1;
}

double playbin(DisplayWay way, const QString &path, QSize shape, QSize display) {
    QWidget window(nullptr, Qt::FramelessWindowHint);
    // A native window gives winId() a real X window that the video overlay can draw into.
    window.setAttribute(Qt::WA_NativeWindow);
    window.setStyleSheet(QStringLiteral("background: black"));
    window.resize(display);
    window.show();
    settle();

    ElementHandle player = make_element("playbin");
    TextHandle uri(gst_filename_to_uri(path.toUtf8().constData(), nullptr));
    g_object_set(player.get(), "uri", uri.get(), nullptr);
    ElementHandle sound = make_element("fakesink");
    // With sync on, the discarded sound still plays at the clock's pace, so the song takes its
    // real length.
    g_object_set(sound.get(), "sync", TRUE, nullptr);
    g_object_set(player.get(), "audio-sink", sound.get(), nullptr);

    ElementHandle picture;
    GstElement *overlay = nullptr;
    if (way == DisplayWay::FakeSink) {
        picture = make_element("fakesink");
        g_object_set(picture.get(), "sync", TRUE, nullptr);
    } else if (way == DisplayWay::GlImageSink) {
        picture = make_element("glimagesink");
        overlay = picture.get();
    } else {
        // Here scaling happens in GStreamer: videoscale scales to the fitted size with square
        // pixels, and the sink is named "out" so it can be found in the bin.
        const QSize size = ui::fitInto(shape, display);
        const QByteArray chain = QStringLiteral("videoscale ! video/x-raw,width=%1,height=%2,pixel-aspect-ratio=1/1 "
                                                "! ximagesink name=out")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .toUtf8();
        GError *error = nullptr;
        // gst_object_ref_sink takes the floating reference, so the handle owns the bin; a bin that
        // was not made leaves picture empty, and the way returns -1 below.
        picture.reset(GST_ELEMENT(gst_object_ref_sink(gst_parse_bin_from_description(chain, TRUE, &error))));
        if (error)
            g_error_free(error);
        if (picture)
            overlay = gst_bin_get_by_name(GST_BIN(picture.get()), "out");
    }
    if (!picture)
        return -1;
    if (overlay)
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(overlay), guintptr(window.winId()));
    if (overlay && overlay != picture.get())
        gst_object_unref(overlay);
    g_object_set(player.get(), "video-sink", picture.get(), nullptr);

    if (gst_element_set_state(player.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return -1;
    BusHandle bus(gst_element_get_bus(player.get()));
    bool ended = false;
    QElapsedTimer clock;
    clock.start();
    // Each pass serves Qt events for up to 20 ms, then waits up to 20 ms for EOS or an error. An
    // error ends the loop with ended still false.
    while (clock.elapsed() < 90000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        MessageHandle message(gst_bus_timed_pop_filtered(bus.get(), 20 * GST_MSECOND,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (message) {
            ended = GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
            break;
        }
    }
    // The pipeline is stopped before the window goes out of scope.
    gst_element_set_state(player.get(), GST_STATE_NULL);
    return ended ? 0 : -1;
}

} // namespace

bool display_way_available(DisplayWay way) {
    // RoomView falls through to "fakesink" here, so its check is only that fakesink exists.
    const char *factory = way == DisplayWay::GlImageSink ? "glimagesink"
                          : way == DisplayWay::XImageSink ? "ximagesink"
                                                          : "fakesink";
    GstElementFactory *found = gst_element_factory_find(factory);
    if (found)
        gst_object_unref(found);
    return found != nullptr;
}

double display_cpu(DisplayWay way, const QString &path, QSize shape, QSize display, const XServer &server) {
    // The difference counts the bench process and the X server over the whole call, settle's 300
    // ms and the window set-up included.
    const double processBefore = bench::cpu_seconds(), serverBefore = server.cpu_seconds();
    const double failed = way == DisplayWay::RoomView ? room_view(path, display) : playbin(way, path, shape, display);
    if (failed < 0)
        return -1;
    return bench::cpu_seconds() - processBefore + server.cpu_seconds() - serverBefore;
}
