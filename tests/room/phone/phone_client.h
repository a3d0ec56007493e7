#pragma once
// A room with its phone page on 127.0.0.1 (a free port), and a client that speaks real HTTP to
// it over the loopback: QNetworkAccessManager for what a browser sends, a bare socket for
// what no browser would send (paths as typed, oversized requests).

#include "../room_fixture.h"

#include "room/phone/phone_server.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

struct PhoneAnswer {
    int status = 0; // 0: no HTTP answer (the connection was closed)
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// The titles of the room's waiting songs, in play order.
inline QStringList waitingTitles(RoomFixture &fx) {
    QStringList titles;
    for (const catalogue::QueueEntry &entry : fx.room->catalogue().waitingQueue())
        titles << entry.song.name;
    return titles;
}

struct PhoneRoom {
    RoomFixture fx;
    std::unique_ptr<phone::PhoneServer> server;
    QNetworkAccessManager network;

    // Starts the room as at start-up, then its phone page.
    void start(phone::RateLimiter::Limits limits = {}, const phone::ConnectionLimits &connections = {}) {
        fx.start();
        phone::PhoneSettings settings;
        settings.address = QStringLiteral("127.0.0.1");
        settings.port = 0;
        server = std::make_unique<phone::PhoneServer>(*fx.room, settings, limits, connections);
        QVERIFY(server->start());
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server->port()); }
    QString page() const { return server->pageUrl(); }

    static PhoneAnswer wait(QNetworkReply *reply) {
        if (!reply->isFinished()) {
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(20000);
        }
        PhoneAnswer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        reply->deleteLater();
        return answer;
    }
    // `path` relative to the page: "api/queue".
    PhoneAnswer get(const QString &path, const QString &page = {}) {
        return wait(network.get(QNetworkRequest(QUrl((page.isEmpty() ? this->page() : page) + path))));
    }
    // The answer with its header fields, to a request with `headers`.
    QNetworkReply *send(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers) {
        QNetworkRequest request(QUrl(page() + path));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        return network.get(request);
    }
    PhoneAnswer post(const QString &path, const QByteArray &body, const QString &page = {}) {
        QNetworkRequest request(QUrl((page.isEmpty() ? this->page() : page) + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return wait(network.post(request, body));
    }
    PhoneAnswer order(qint64 songId, const QString &page = {}) {
        return post(QStringLiteral("api/order"), QStringLiteral(R"({"song":%1})").arg(songId).toUtf8(), page);
    }

    // A connection to the page from `from` (any loopback address: 127.0.0.2, ...).
    std::unique_ptr<QTcpSocket> connectFrom(const QHostAddress &from = QHostAddress::LocalHost) const {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(from);
        socket->connectToHost(QHostAddress::LocalHost, server->port());
        return socket;
    }

    // One request written as given on a fresh connection; the status of the answer, or 0
    // when the connection closed without one.
    int raw(const QByteArray &request) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        if (!socket.waitForConnected(5000))
            return -1;
        socket.write(request);
        QByteArray answer;
        QEventLoop loop;
        QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
            answer += socket.readAll();
            if (answer.contains("\r\n"))
                loop.quit();
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        if (answer.isEmpty())
            loop.exec();
        const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
        return statusLine.size() >= 2 ? statusLine.at(1).toInt() : 0;
    }
    int rawGet(const QByteArray &path) {
        return raw("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    }
    // The page's path: /t/TOKEN/
    QByteArray pagePath() const { return QUrl(page()).path(QUrl::FullyEncoded).toLatin1(); }
};
