#pragma once
// The phone page's listening socket, with bounds the HTTP server itself does not keep: at most
// kMaxConnections open at once and kMaxConnectionsPerClient from one address (a phone's
// browser opens a handful), a connection idle for kIdleMs closed, and a request whose bytes
// (head and body) pass kMaxRequestBytes cut off before they pile up in memory. Requests within
// these bounds go on to the HTTP server untouched; the API refuses bodies over its own, smaller
// limit with an answer.

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

namespace phone {

class BoundedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 256;
    static constexpr int kMaxConnectionsPerClient = 16;
    static constexpr int kIdleMs = 30000;
    static constexpr qint64 kMaxRequestBytes = 16 * 1024;

    explicit BoundedTcpServer(QObject *parent = nullptr) : QTcpServer(parent) {}
    int openConnections() const { return open_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    int open_ = 0;
    QHash<QHostAddress, int> open_by_client_;
};

} // namespace phone
