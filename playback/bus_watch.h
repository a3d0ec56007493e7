#pragma once
// Delivers a pipeline's bus messages on the UI thread. With Qt's GLib event loop (the
// default on Linux) the bus gets a GLib watch on the default main context, which Qt runs;
// under any other event dispatcher the bus is polled by a timer instead.

#include "gst_handle.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace playback {

class BusWatch {
public:
    BusWatch(GstBus *bus, std::function<void(GstMessage *)> handle);
    ~BusWatch();
    BusWatch(const BusWatch &) = delete;
    BusWatch &operator=(const BusWatch &) = delete;

private:
    static gboolean dispatch(GstBus *bus, GstMessage *message, gpointer self);
    void drain();

    BusHandle bus_;
    std::function<void(GstMessage *)> handle_;
    bool glibWatch_ = false;
    std::unique_ptr<QTimer> poll_;
};

} // namespace playback
