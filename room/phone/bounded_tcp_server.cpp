/*
 * Accepts TCP connections for the phone page and wraps each one in an HttpConnection, which this
 * server tracks in a list and in per-address counts until the connection is destroyed. An address
 * that already has maxConnectionsPerClient open is refused at once. When the list is full, the
 * connection that has waited longest is forgotten and closed before the newcomer is counted.
 */
#include "bounded_tcp_server.h"
#include "phone_log.h"

#include <QTcpSocket>

#include <algorithm>

namespace phone {

void BoundedTcpServer::incomingConnection(qintptr descriptor) {
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress client = socket->peerAddress();
    // value() gives 0 for an address not seen yet, so its first connection always passes this
    // check.
    if (open_by_client_.value(client) >= limits_.maxConnectionsPerClient) {
        socket->abort();
        delete socket;
        return;
    }
    if (int(connections_.size()) >= limits_.maxConnections)
        closeLongestWaiting();
    ++open_by_client_[client];
    auto *connection = new HttpConnection(socket, handler_, limits_, this);
    connections_.append(connection);
    clients_.insert(connection, client);
    connect(connection, &QObject::destroyed, this, [this, connection] { forget(connection); });
}

void BoundedTcpServer::forget(HttpConnection *connection) {
    // removeOne fails when closeLongestWaiting has already forgotten this connection, so its later
    // destroyed signal does not lower the address's count a second time.
    if (!connections_.removeOne(connection))
        return; // counted out already
    const QHostAddress client = clients_.take(connection);
    if (--open_by_client_[client] <= 0)
        open_by_client_.remove(client);
}

void BoundedTcpServer::closeLongestWaiting() {
    const auto longest = std::max_element(connections_.begin(), connections_.end(), [](auto *a, auto *b) {
        return a->waitingMs() < b->waitingMs();
    });
    if (longest == connections_.end())
        return;
    HttpConnection *victim = *longest;
    qCInfo(lcPhone) << "all" << limits_.maxConnections << "connections are open; the one waiting longest for"
                    << victim->waitingMs() << "ms is closed for a newcomer";
    forget(victim); // at once: the connection itself goes later, in the event loop
    victim->close();
}

} // namespace phone
