/*
 * Reads the first request at the front of a connection's bytes and writes replies. parseRequest
 * first finds where the head ends and checks the bound. Only then does it split the lines, check
 * each header field and the request line, and refuse Transfer-Encoding and doubtful lengths. Last
 * of all it splits the target into path and query and cuts out the body. The helpers in the
 * anonymous namespace serve these two functions: the token check, list lookup, refusal results and
 * reason phrases.
 */
#include "http_message.h"

namespace phone {

namespace {

// A header field's name: RFC 9110 token characters.
bool isToken(const QByteArray &text) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c))
            return false;
    }
    return true;
}

// Splits a comma list such as "keep-alive, Upgrade" and compares each trimmed item without regard
// to case, so "Close" matches "close".
bool hasToken(const QByteArray &list, const char *token) {
    for (const QByteArray &item : list.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

ParsedRequest refused(int status) {
    ParsedRequest parsed;
    parsed.status = ParsedRequest::Status::Malformed;
    parsed.refusal = status;
    return parsed;
}

const char *reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // A status not listed here still gets a phrase, so the status line keeps its three parts.
    default: return "Status";
    }
}

} // namespace

bool Request::keepAlive() const {
    const QByteArray connection = header("connection");
    return http10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
}

ParsedRequest parseRequest(const QByteArray &bytes, qint64 maxBytes) {
    // Empty lines before a request are allowed (a client may end a body with an extra CRLF).
    qsizetype start = 0;
    // Each leading CRLF pair is skipped: for "\r\n\r\nGET / HTTP/1.1..." start becomes 4, and the
    // search for the head's end begins there.
    while (bytes.mid(start, 2) == "\r\n")
        start += 2;
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n", start);
    if (headEnd < 0) {
        ParsedRequest parsed;
        // pump reads at most maxBytes + 1 bytes, so a head whose end has not come is known to be
        // too large as soon as one byte passes the bound.
        parsed.status = bytes.size() > maxBytes ? ParsedRequest::Status::TooLarge : ParsedRequest::Status::Incomplete;
        return parsed;
    }
    // The head with its closing blank line must already fit: with maxBytes 16384, a head whose
    // CRLF CRLF starts at offset 16381 needs 16385 bytes and is too large.
    if (headEnd + 4 > maxBytes)
        return ParsedRequest{ParsedRequest::Status::TooLarge, {}, 0, 0};

    // The slice stops before the closing CRLF CRLF, so every line but the last still ends in CR.
    const QList<QByteArray> lines = bytes.mid(start, headEnd - start).split('\n');
    QList<QByteArray> requestLine;
    Request request;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // Only the last line may lack its CR. A bare LF anywhere else could split lines
        // differently for another reader, so the request is refused.
        if (!line.endsWith('\r') && i + 1 < lines.size())
            return refused(400); // a bare LF: the line ends are not what they seem
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == 0) {
            requestLine = line.split(' ');
            continue;
        }
        if (line.startsWith(' ') || line.startsWith('\t'))
            return refused(400); // obsolete line folding
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).toLower();
        if (colon < 0 || !isToken(name))
            return refused(400);
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A repeated Content-Length is accepted only when its value is identical, because
        // differing values leave the body's end open to two readings.
        if (request.headers.contains(name) && name == "content-length" && request.headers.value(name) != value)
            return refused(400);
        // For example, two Connection lines "keep-alive" and "close" become "keep-alive, close",
        // and hasToken then finds both.
        if (request.headers.contains(name) && name != "content-length")
            request.headers[name] += ", " + value; // repeated fields form one list
        else
            request.headers.insert(name, value);
    }
    // The line must split on single spaces into exactly three parts: a token method, a target
    // starting with "/", and a version. Two spaces in a row give an empty part and too many parts.
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)) || !requestLine.at(1).startsWith('/'))
        return refused(400);
    if (requestLine.at(2) == "HTTP/1.0")
        request.http10 = true;
    else if (requestLine.at(2) != "HTTP/1.1")
        return refused(requestLine.at(2).startsWith("HTTP/") ? 505 : 400);
    // A body framed by Transfer-Encoding is never read, so such a request is refused rather than
    // having its length guessed.
    if (request.headers.contains("transfer-encoding"))
        return refused(501);

    qint64 length = 0;
    if (request.headers.contains("content-length")) {
        const QByteArray text = request.header("content-length");
        // Only 1 to 12 decimal digits are accepted, with no sign or spaces. This keeps the value
        // far inside qint64, so total below cannot overflow.
        bool ok = text.size() <= 12 && !text.isEmpty();
        for (const char c : text)
            ok = ok && c >= '0' && c <= '9';
        if (!ok)
            return refused(400);
        length = text.toLongLong();
    }
    // total counts from the start of bytes, skipped CRLFs included, so consumed removes them too.
    // For example, a head ending at 100 with length 20 gives 124.
    const qint64 total = headEnd + 4 + length;
    if (total > maxBytes)
        return ParsedRequest{ParsedRequest::Status::TooLarge, {}, 0, 0};
    // A default ParsedRequest means Incomplete: the head is whole but the body is still short.
    if (bytes.size() < total)
        return {};

    request.method = requestLine.at(0);
    const QByteArray target = requestLine.at(1);
    const qsizetype question = target.indexOf('?');
    request.path = QString::fromLatin1(question < 0 ? target : target.left(question));
    if (question >= 0)
        request.query = QUrlQuery(QString::fromLatin1(target.mid(question + 1)));
    request.body = bytes.mid(headEnd + 4, length);
    return ParsedRequest{ParsedRequest::Status::Complete, std::move(request), total, 0};
}

QByteArray serializeReply(const Reply &reply, bool keepAlive, bool headRequest, bool http10) {
    // The status line always names HTTP/1.1, even when it answers an HTTP/1.0 request.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    // A 304 carries neither Content-Type nor Content-Length, and below it gets no body either.
    if (reply.status != 304) {
        out += "Content-Type: " + reply.mimeType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    if (!keepAlive)
        out += "Connection: close\r\n";
    else if (http10)
        out += "Connection: keep-alive\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    // HEAD keeps the Content-Length its body would have had, but sends no body bytes.
    if (!headRequest && reply.status != 304)
        out += reply.body;
    return out;
}

} // namespace phone
