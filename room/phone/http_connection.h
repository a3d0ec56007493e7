#pragma once
// One phone's connection to the page: reads its requests one at a time from the socket's
// bytes, hands each to the page's handler and writes the answer back, in order, until the
// client or a bound ends it:
//  - a request (head and body) must arrive whole within requestDeadlineMs of its first byte,
//    however slowly its bytes trickle in (408, closed); and within maxRequestBytes (cut off);
//  - between requests the connection may wait idleMs (closed);
//  - "Connection: close", and HTTP/1.0 without keep-alive, close after the answer;
//  - requests sent back to back (pipelined) are each bounded alone, answered a few per turn of
//    the event loop, and read no further while the client leaves its answers unread.

#include "http_message.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QTcpSocket;

namespace phone {

struct ConnectionLimits {
    int maxConnections = 256;
    int maxConnectionsPerClient = 16; // a phone's browser opens a handful
    int idleMs = 30000;
    int requestDeadlineMs = 10000;
    qint64 maxRequestBytes = 16 * 1024;
};

class HttpConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<Reply(const Request &)>;
    // Takes the socket over; the connection deletes itself once the socket is closed.
    HttpConnection(QTcpSocket *socket, Handler handler, const ConnectionLimits &limits, QObject *parent = nullptr);

    // How long the connection has waited in its present state: for the next request, or for
    // the rest of one. A busy server closes the connection that has waited longest.
    qint64 waitingMs() const { return waiting_.elapsed(); }
    void close();

private:
    void pump();
    void answer(const Request &request);
    void refuse(int status);
    void waitForNextRequest();
    void updateTimers();

    QTcpSocket *socket_;
    Handler handler_;
    ConnectionLimits limits_;
    QByteArray buffer_;        // the bytes read and not yet answered (at most one request's bound)
    QTimer idle_;
    QTimer deadline_;
    QElapsedTimer waiting_;
    bool closing_ = false;
    bool pump_queued_ = false;
};

} // namespace phone
