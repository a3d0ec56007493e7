/*
 * Hands each message of a GStreamer bus to one handler on the constructing thread. It uses a GLib
 * bus watch when that thread runs Qt's GLib dispatcher, and otherwise pops the bus from a 20 ms
 * QTimer.
 */
#include "bus_watch.h"

#include <QAbstractEventDispatcher>
#include <QThread>

namespace playback {

namespace {
bool runs_glib_loop() {
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}
} // namespace

BusWatch::BusWatch(GstBus *bus, std::function<void(GstMessage *)> handle)
    : bus_(share(bus)), handle_(std::move(handle)) {
    if (runs_glib_loop()) {
        // gst_bus_add_watch returns 0 when it cannot add a watch, for example on a bus that
        // already has one; the timer then takes over.
        glibWatch_ = gst_bus_add_watch(bus_.get(), &BusWatch::dispatch, this) != 0;
        if (glibWatch_)
            return;
    }
    poll_ = std::make_unique<QTimer>();
    poll_->setInterval(20);
    QObject::connect(poll_.get(), &QTimer::timeout, [this] { drain(); });
    poll_->start();
}

BusWatch::~BusWatch() {
    if (glibWatch_)
        gst_bus_remove_watch(bus_.get());
}

gboolean BusWatch::dispatch(GstBus *, GstMessage *message, gpointer self) {
    static_cast<BusWatch *>(self)->handle_(message);
    // Keeps the watch installed until the destructor removes it.
    return G_SOURCE_CONTINUE;
}

void BusWatch::drain() {
    // Empties the bus on every tick, so a burst of messages is handled in one go.
    while (MessageHandle message{gst_bus_pop(bus_.get())})
        handle_(message.get());
}

} // namespace playback
