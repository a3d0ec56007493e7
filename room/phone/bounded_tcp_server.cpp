#include "bounded_tcp_server.h"
#include "phone_log.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace phone {

namespace {

// Watches one connection's incoming bytes. Its readyRead handler is connected before the HTTP
// server's, so it sees each piece of a request first. The HTTP server reads a request inside
// a socket transaction that it commits when the request is complete: a connection with no
// transaction open is between requests, and the bytes counted start again from zero.
class RequestBounds : public QObject {
public:
    explicit RequestBounds(QTcpSocket *socket) : QObject(socket), socket_(socket) {
        idle_.setSingleShot(true);
        idle_.setInterval(BoundedTcpServer::kIdleMs);
        connect(&idle_, &QTimer::timeout, this, [this] { socket_->disconnectFromHost(); });
        connect(socket, &QTcpSocket::readyRead, this, &RequestBounds::bytesArrived);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { idle_.start(); });
        idle_.start();
    }

private:
    void bytesArrived() {
        idle_.start();
        if (!socket_->isTransactionStarted())
            received_ = 0;
        received_ += socket_->bytesAvailable();
        if (received_ <= BoundedTcpServer::kMaxRequestBytes)
            return;
        qCInfo(lcPhone).noquote() << "a request from" << socket_->peerAddress().toString() << "passed"
                                  << BoundedTcpServer::kMaxRequestBytes << "bytes; its connection is closed";
        // Nobody else reads these bytes: the HTTP server's handler, still to come in this
        // signal, is disconnected before the connection goes.
        disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
        socket_->abort();
    }

    QTcpSocket *socket_;
    QTimer idle_;
    qint64 received_ = 0;
};

} // namespace

void BoundedTcpServer::incomingConnection(qintptr descriptor) {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress client = socket->peerAddress();
    if (open_ >= kMaxConnections || open_by_client_.value(client) >= kMaxConnectionsPerClient) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++open_;
    ++open_by_client_[client];
    connect(socket, &QObject::destroyed, this, [this, client] {
        --open_;
        if (--open_by_client_[client] <= 0)
            open_by_client_.remove(client);
    });
    // A connection closed by the other side is deleted; the HTTP server may also delete it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    new RequestBounds(socket);
    addPendingConnection(socket);
}

} // namespace phone
