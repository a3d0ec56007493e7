// The phone page's connections under a crowd and under abuse: slow requests, many addresses,
// clients that ask to close, requests sent back to back, and requests no browser sends.

#include "phone_client.h"

#include <QTest>

#include <algorithm>
#include <vector>

namespace {

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

qsizetype count(const Sockets &sockets, QAbstractSocket::SocketState state) {
    return std::count_if(sockets.begin(), sockets.end(), [&](const auto &s) { return s->state() == state; });
}

// Everything a socket has received so far.
struct Received {
    QByteArray bytes;
    explicit Received(QTcpSocket &socket) {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this, &socket] { bytes += socket.readAll(); });
    }
    int answers() const { return int(bytes.count("HTTP/1.1 ")); }
    int answers(int status) const { return int(bytes.count("HTTP/1.1 " + QByteArray::number(status) + ' ')); }
};

QByteArray get(const QByteArray &path, const QByteArray &version = "HTTP/1.1", const QByteArray &fields = {}) {
    return "GET " + path + ' ' + version + "\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

} // namespace

class PhoneConnectionsTest : public QObject {
    Q_OBJECT

private slots:
    void tricklingRequestsCannotLockPhonesOut() {
        PhoneRoom p;
        phone::ConnectionLimits limits;
        limits.requestDeadlineMs = 3000; // the idle limit stays 30 s: only the deadline can close them
        p.start({}, limits);
        // Sixteen addresses open every connection the server allows, each a request that
        // never ends: one more byte of its path every half second.
        Sockets slow;
        for (int address = 2; address < 2 + 16; ++address)
            for (int i = 0; i < limits.maxConnectionsPerClient; ++i)
                slow.push_back(p.connectFrom(QHostAddress(QStringLiteral("127.0.0.%1").arg(address))));
        QTRY_COMPARE_WITH_TIMEOUT(count(slow, QAbstractSocket::ConnectedState), qsizetype(limits.maxConnections), 30000);
        for (const auto &socket : slow)
            socket->write("GET /t/");
        QTimer trickle;
        trickle.setInterval(500);
        connect(&trickle, &QTimer::timeout, &trickle, [&] {
            for (const auto &socket : slow)
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write("x");
        });
        trickle.start();
        QTRY_COMPARE_WITH_TIMEOUT(p.server->openConnections(), limits.maxConnections, 30000);

        // A phone arrives: it is served, not refused.
        QCOMPARE(p.get(QStringLiteral("api/queue")).status, 200);
        // And every trickling request is cut off by its deadline, though bytes keep coming.
        QTRY_COMPARE_WITH_TIMEOUT(count(slow, QAbstractSocket::UnconnectedState), qsizetype(slow.size()), 60000);
        QCOMPARE(p.get(QStringLiteral("api/queue")).status, 200);
    }

    void connectionClosesWhenTheClientAsks_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1") << QByteArray() << true;
        QTest::newRow("HTTP/1.1, Connection: close") << QByteArray("HTTP/1.1") << QByteArray("Connection: close\r\n") << false;
        QTest::newRow("HTTP/1.1, close among others") << QByteArray("HTTP/1.1") << QByteArray("Connection: TE, Close\r\n")
                                                      << false;
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0") << QByteArray() << false;
        QTest::newRow("HTTP/1.0, keep-alive") << QByteArray("HTTP/1.0") << QByteArray("Connection: keep-alive\r\n") << true;
    }
    void connectionClosesWhenTheClientAsks() {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, fields);
        QFETCH(bool, staysOpen);
        PhoneRoom p;
        phone::ConnectionLimits limits;
        limits.idleMs = 10 * 60 * 1000; // nothing but the request's own words closes the connection
        p.start({}, limits);
        const auto socket = p.connectFrom();
        Received received(*socket);
        QVERIFY(socket->waitForConnected(20000));
        socket->write(get(p.pagePath() + "api/queue", version, fields));
        QTRY_COMPARE_WITH_TIMEOUT(received.answers(200), 1, 20000);
        if (staysOpen) {
            // The same connection takes the next request.
            socket->write(get(p.pagePath() + "api/queue", version, fields));
            QTRY_COMPARE_WITH_TIMEOUT(received.answers(200), 2, 20000);
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        } else {
            QVERIFY(received.bytes.contains("\r\nConnection: close\r\n"));
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(p.server->openConnections(), 0, 20000);
        }
    }

    void requestsSentBackToBackAreEachAnswered() {
        PhoneRoom p;
        p.start();
        // Twenty requests of 1 KB in one write: each is within the bound, their sum is not.
        QByteArray batch;
        for (int i = 0; i < 20; ++i)
            batch += get(p.pagePath() + "api/queue?n=" + QByteArray::number(i), "HTTP/1.1",
                         "X-Padding: " + QByteArray(1000, 'p') + "\r\n");
        QVERIFY(batch.size() > phone::ConnectionLimits{}.maxRequestBytes);
        const auto socket = p.connectFrom();
        Received received(*socket);
        QVERIFY(socket->waitForConnected(20000));
        socket->write(batch);
        QTRY_COMPARE_WITH_TIMEOUT(received.answers(200), 20, 20000);
        QCOMPARE(received.answers(), 20);
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        // One request over the bound still ends its connection, wherever it stands in a batch.
        socket->write(get(p.pagePath() + "api/queue") +
                      get(p.pagePath() + "api/queue", "HTTP/1.1", "X-Padding: " + QByteArray(20000, 'p') + "\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 20000);
        QCOMPARE(received.answers(200), 21);
    }

    void requestsNoBrowserSendsAreRefused_data() {
        QTest::addColumn<QByteArray>("request"); // "PAGE" stands for /t/TOKEN/
        QTest::addColumn<int>("status");
        QTest::newRow("chunked body") << QByteArray("POST PAGEapi/order HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                    "a\r\n{\"song\":1}\r\n0\r\n\r\n")
                                      << 501;
        QTest::newRow("two lengths") << QByteArray("POST PAGEapi/order HTTP/1.1\r\nContent-Length: 10\r\n"
                                                   "Content-Length: 2\r\n\r\n{\"song\":1}")
                                     << 400;
        QTest::newRow("length not a number") << QByteArray("POST PAGEapi/order HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << 400;
        QTest::newRow("folded field") << QByteArray("GET PAGE HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n") << 400;
        QTest::newRow("no version") << QByteArray("GET PAGE\r\n\r\n") << 400;
        QTest::newRow("HTTP/2 in plain text") << QByteArray("GET PAGE HTTP/2.0\r\n\r\n") << 505;
        QTest::newRow("absolute address") << QByteArray("GET http://127.0.0.1/ HTTP/1.1\r\n\r\n") << 400;
    }
    void requestsNoBrowserSendsAreRefused() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        PhoneRoom p;
        QCOMPARE(p.fx.addSong(QStringLiteral("A")), qint64(1)); // what the bodies order, were they read
        p.start();
        QCOMPARE(p.raw(request.replace("PAGE", p.pagePath())), status);
        QCOMPARE(p.fx.queueRows(), 0);
        QCOMPARE(p.get(QStringLiteral("api/queue")).status, 200);
    }

    void oversizedRequestsAreRefused() {
        PhoneRoom p;
        const qint64 a = p.fx.addSong(QStringLiteral("A"));
        p.start();
        // Over the API's 4 KB: answered 413, nothing ordered.
        QByteArray padded = QStringLiteral(R"({"song":%1,"pad":")").arg(a).toUtf8() + QByteArray(5000, 'x') + "\"}";
        QCOMPARE(p.post(QStringLiteral("api/order"), padded).status, 413);
        // Far over it: the connection is cut before the request piles up in memory.
        const QByteArray huge(1 << 20, 'x');
        QCOMPARE(p.raw("POST " + p.pagePath() + "api/order HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                       QByteArray::number(huge.size()) + "\r\n\r\n" + huge),
                 0);
        QCOMPARE(p.fx.queueRows(), 0);
        // The room still answers.
        QCOMPARE(p.get(QStringLiteral("api/queue")).status, 200);
    }

    void connectionsFromOneAddressAreBounded() {
        PhoneRoom p;
        p.start();
        // One client opening connection after connection keeps 16 of them; the rest are closed.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < 20; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, p.server->port());
        }
        const auto closed = [&] {
            return std::count_if(sockets.begin(), sockets.end(),
                                 [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; });
        };
        QTRY_COMPARE_WITH_TIMEOUT(closed(), 4, 20000);
        QCOMPARE(p.get(QStringLiteral("api/queue")).status, 0); // no room for one more
        sockets.clear();
        QTRY_COMPARE_WITH_TIMEOUT(p.get(QStringLiteral("api/queue")).status, 200, 20000);
    }

};

QTEST_MAIN(PhoneConnectionsTest)
#include "tst_phone_connections.moc"
