#pragma once
// The phone page's HTTP/1.1 messages: a request read from the front of a connection's bytes,
// and the answer written back. Only what the page and its API use is understood: a request
// line in origin form ("GET /t/TOKEN/api/queue?x=1 HTTP/1.1"), header fields, and a body of
// Content-Length bytes. A request with Transfer-Encoding, obsolete line folding or a doubtful
// length is refused (it could be read two ways); nothing larger than the bound is kept.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace phone {

struct Request {
    QByteArray method;   // "GET", "POST", ...
    QString path;        // as sent, percent-encoding kept
    QUrlQuery query;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QString client;      // the sender's address
    bool http10 = false; // HTTP/1.0 (otherwise 1.1)

    QByteArray header(const QByteArray &lowerCaseName) const { return headers.value(lowerCaseName); }
    // Whether the connection stays open after the answer: HTTP/1.1 unless "Connection: close",
    // HTTP/1.0 only with "Connection: keep-alive".
    bool keepAlive() const;
};

struct Reply {
    int status = 200;
    QByteArray mimeType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct ParsedRequest {
    enum class Status {
        Incomplete, // more bytes are needed
        Complete,   // `request` holds the first request; it took `consumed` bytes
        Malformed,  // answered with `refusal` and the connection closed
        TooLarge,   // head and body pass the bound
    };
    Status status = Status::Incomplete;
    Request request;
    qint64 consumed = 0;
    int refusal = 400;
};

// Reads the first request of `bytes`, which must fit in `maxBytes` (head and body).
ParsedRequest parseRequest(const QByteArray &bytes, qint64 maxBytes);

// The answer's bytes: status line, header fields (Content-Type, Content-Length, Connection,
// then the reply's own), and the body (none for HEAD and 304).
QByteArray serializeReply(const Reply &reply, bool keepAlive, bool headRequest, bool http10);

} // namespace phone
