#pragma once
// Work handed from other threads (a file being read, a streaming thread) to an object on the UI
// thread. The owner closes the inbox before it goes; work handed in after that is dropped, so a
// thread that returns late, say from a read of a share that hung for minutes, touches nothing
// that is gone. Shared (std::shared_ptr) between the owner and the threads that post.

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace playback {

class Inbox {
public:
    static std::shared_ptr<Inbox> create(QObject *receiver) { return std::shared_ptr<Inbox>(new Inbox(receiver)); }

    // Any thread: runs `work` on the receiver's thread on a later turn of its event loop,
    // unless the inbox is closed (then, or before the work's turn comes, it never runs).
    void post(std::function<void()> work);
    // The receiver's thread, before the receiver goes.
    void close();

private:
    explicit Inbox(QObject *receiver) : receiver_(receiver) {}

    std::mutex mutex_;
    QObject *receiver_;
};

} // namespace playback
