#include "inbox.h"

namespace playback {

void Inbox::post(std::function<void()> work) {
    // Held while posting: the receiver cannot be closed and go in the middle of it. Work already
    // posted is dropped by Qt with the receiver.
    std::lock_guard lock(mutex_);
    if (receiver_)
        QMetaObject::invokeMethod(receiver_, std::move(work), Qt::QueuedConnection);
}

void Inbox::close() {
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

} // namespace playback
