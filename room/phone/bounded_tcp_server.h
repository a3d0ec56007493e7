#pragma once
// The phone page's listening socket, with bounds for the whole server: at most
// maxConnections open at once and maxConnectionsPerClient from one address. Each accepted
// connection is an HttpConnection (its own bounds: a deadline per request, an idle limit, a
// size limit per request). When every place is taken, a newcomer does not wait: the
// connection that has waited longest (for its next request, or for the rest of a slow one)
// is closed to make room, so a few addresses holding their connections open cannot lock the
// room's phones out.

#include "http_connection.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

namespace phone {

class BoundedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    BoundedTcpServer(HttpConnection::Handler handler, const ConnectionLimits &limits, QObject *parent = nullptr)
        : QTcpServer(parent), handler_(std::move(handler)), limits_(limits) {}
    int openConnections() const { return int(connections_.size()); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void closeLongestWaiting();
    void forget(HttpConnection *connection);

    HttpConnection::Handler handler_;
    ConnectionLimits limits_;
    QList<HttpConnection *> connections_;
    QHash<HttpConnection *, QHostAddress> clients_;
    QHash<QHostAddress, int> open_by_client_;
};

} // namespace phone
