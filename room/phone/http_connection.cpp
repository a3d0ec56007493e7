#include "http_connection.h"
#include "phone_log.h"

#include <QTcpSocket>

namespace phone {

namespace {
// Requests answered in one turn of the event loop before keys and video get theirs.
constexpr int kAnswersPerTurn = 4;
// Answers the client has not taken yet, beyond which no further request is read.
constexpr qint64 kMaxUnsentBytes = 256 * 1024;
} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, Handler handler, const ConnectionLimits &limits, QObject *parent)
    : QObject(parent), socket_(socket), handler_(std::move(handler)), limits_(limits) {
    socket_->setParent(this);
    // Qt reads from the system no more than this ahead: the rest waits in the system's buffer
    // (and the client's), not in the room's memory.
    socket_->setReadBufferSize(limits_.maxRequestBytes + 1);
    idle_.setSingleShot(true);
    idle_.setInterval(limits_.idleMs);
    deadline_.setSingleShot(true);
    deadline_.setInterval(limits_.requestDeadlineMs);
    connect(&idle_, &QTimer::timeout, this, [this] { close(); });
    connect(&deadline_, &QTimer::timeout, this, [this] {
        qCInfo(lcPhone).noquote() << "a request from" << socket_->peerAddress().toString() << "took longer than"
                                  << limits_.requestDeadlineMs << "ms; its connection is closed";
        close();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::pump);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        // The client took its answers: requests held back meanwhile are read on.
        if (!closing_ && socket_->bytesToWrite() <= kMaxUnsentBytes &&
            (!buffer_.isEmpty() || socket_->bytesAvailable() > 0))
            pump();
    });
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    waitForNextRequest();
    pump();
}

void HttpConnection::close() {
    closing_ = true;
    socket_->flush(); // answers already given go out
    socket_->abort(); // disconnected follows: the connection goes
    deleteLater();
}

void HttpConnection::waitForNextRequest() {
    deadline_.stop();
    idle_.start();
    waiting_.start();
}

void HttpConnection::updateTimers() {
    if (closing_)
        return;
    // Bytes of a request are here: its deadline runs from the first of them.
    if (!buffer_.isEmpty() && socket_->bytesToWrite() <= kMaxUnsentBytes) {
        idle_.stop();
        if (!deadline_.isActive()) {
            deadline_.start();
            waiting_.start();
        }
    }
}

void HttpConnection::pump() {
    pump_queued_ = false;
    int answered = 0;
    while (!closing_) {
        if (socket_->bytesToWrite() > kMaxUnsentBytes) {
            // The client does not read its answers: nothing more is read until it does, and
            // it may wait so only as long as an idle connection.
            deadline_.stop();
            if (!idle_.isActive())
                idle_.start();
            return;
        }
        const ParsedRequest parsed = parseRequest(buffer_, limits_.maxRequestBytes);
        if (parsed.status == ParsedRequest::Status::Complete) {
            if (answered == kAnswersPerTurn) {
                if (!pump_queued_) {
                    pump_queued_ = true;
                    QMetaObject::invokeMethod(this, &HttpConnection::pump, Qt::QueuedConnection);
                }
                break;
            }
            buffer_.remove(0, parsed.consumed);
            Request request = parsed.request;
            request.client = socket_->peerAddress().toString();
            answer(request);
            ++answered;
            continue;
        }
        if (parsed.status == ParsedRequest::Status::TooLarge) {
            qCInfo(lcPhone).noquote() << "a request from" << socket_->peerAddress().toString() << "passed"
                                      << limits_.maxRequestBytes << "bytes; its connection is closed";
            close();
            return;
        }
        if (parsed.status == ParsedRequest::Status::Malformed) {
            refuse(parsed.refusal);
            return;
        }
        // The request is not whole yet: read on, never past one request's bound.
        const qint64 room = limits_.maxRequestBytes + 1 - buffer_.size();
        if (room <= 0 || socket_->bytesAvailable() == 0)
            break;
        buffer_ += socket_->read(room);
    }
    updateTimers();
}

void HttpConnection::answer(const Request &request) {
    const bool keepAlive = request.keepAlive();
    const Reply reply = handler_(request);
    socket_->write(serializeReply(reply, keepAlive, request.method == "HEAD", request.http10));
    waitForNextRequest();
    if (!keepAlive) {
        // Closed once the answer is out; a client that never takes it is cut off when idle.
        closing_ = true;
        buffer_.clear();
        socket_->disconnectFromHost();
    }
}

void HttpConnection::refuse(int status) {
    Reply reply;
    reply.status = status;
    reply.body = R"({"error":"malformed request"})";
    socket_->write(serializeReply(reply, false, false, false));
    closing_ = true;
    buffer_.clear();
    waitForNextRequest();
    socket_->disconnectFromHost();
}

} // namespace phone
