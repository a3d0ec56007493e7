#include "phone_server.h"
#include "bounded_tcp_server.h"
#include "phone_api.h"
#include "phone_log.h"
#include "qr_code.h"

#include "room/room.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <functional>

Q_LOGGING_CATEGORY(lcPhone, "songbooth.phone")

namespace phone {

// Hands every request to one function and writes back its reply: the routes are PhoneApi's.
class HttpFrontDoor : public QAbstractHttpServer {
public:
    using Handler = std::function<Reply(const QHttpServerRequest &)>;
    HttpFrontDoor(Handler handler, QObject *parent) : QAbstractHttpServer(parent), handler_(std::move(handler)) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override {
        const Reply reply = handler_(request);
        QHttpServerResponse response(reply.mimeType, reply.body, QHttpServerResponse::StatusCode(reply.status));
        // The page holds the room's token: no other site may frame it, read its answers, or
        // learn its address from a link.
        response.setHeader("X-Content-Type-Options", "nosniff");
        response.setHeader("X-Frame-Options", "DENY");
        response.setHeader("Referrer-Policy", "no-referrer");
        response.setHeader("Content-Security-Policy",
                           "default-src 'self'; img-src 'self'; style-src 'self'; script-src 'self'; "
                           "connect-src 'self'; frame-ancestors 'none'");
        if (!response.hasHeader("Cache-Control"))
            response.setHeader("Cache-Control", "no-store");
        for (const auto &[name, value] : reply.headers)
            response.setHeader(name, value);
        response.write(makeResponder(request, socket));
        return true;
    }
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    Handler handler_;
};

namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

// The address to listen on: every interface, an address, or an interface's first IPv4 address.
std::optional<QHostAddress> listenAddress(const QString &setting) {
    if (setting.isEmpty())
        return QHostAddress(QHostAddress::Any);
    if (QHostAddress address; address.setAddress(setting))
        return address;
    const QNetworkInterface interface = QNetworkInterface::interfaceFromName(setting);
    for (const QNetworkAddressEntry &entry : interface.addressEntries())
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return entry.ip();
    return std::nullopt;
}

QString hostText(const QHostAddress &address) {
    return address.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                                                               : address.toString();
}

} // namespace

PhoneServer::PhoneServer(room::Room &room, const PhoneSettings &settings, RateLimiter::Limits limits)
    : room_(room), settings_(settings), limiter_(limits), api_(std::make_unique<PhoneApi>(room, token_)) {
    clock_.start();
    // The guests leave when the room empties its queue: the next group gets a new address.
    connect(&room_, &room::Room::queueEmptied, this, &PhoneServer::renewToken);
}

PhoneServer::~PhoneServer() {
    if (isListening())
        room_.setPhoneInvitation({});
}

QHostAddress PhoneServer::roomAddress() {
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip();
    }
    return QHostAddress(QHostAddress::LocalHost);
}

bool PhoneServer::start() {
    const auto address = listenAddress(settings_.address);
    if (!address) {
        qCWarning(lcPhone).noquote() << "phone ordering off: no interface or address" << settings_.address;
        return false;
    }
    http_ = new HttpFrontDoor(
        [this](const QHttpServerRequest &request) {
            const QString client = request.remoteAddress().toString();
            if (!limiter_.admit(client, clock_.elapsed())) {
                Reply reply;
                reply.status = 429;
                reply.body = R"({"error":"too many requests"})";
                reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(limiter_.retryAfterSeconds(client))));
                return reply;
            }
            const QUrl url = request.url();
            return api_->answer(Request{methodName(request.method()), url.path(QUrl::FullyEncoded), request.query(),
                                        request.body()});
        },
        this);
    listener_ = new BoundedTcpServer;
    if (!listener_->listen(*address, settings_.port)) {
        qCWarning(lcPhone).noquote() << "phone ordering off: cannot listen on" << hostText(*address) + QLatin1Char(':') +
                                                                                       QString::number(settings_.port)
                                     << "-" << listener_->errorString();
        delete listener_;
        listener_ = nullptr;
        return false;
    }
    listen_address_ = *address;
    http_->bind(listener_);
    publish();
    return true;
}

bool PhoneServer::isListening() const { return listener_ && listener_->isListening(); }

quint16 PhoneServer::port() const { return listener_ ? listener_->serverPort() : 0; }

QString PhoneServer::pageUrl() const {
    if (!isListening())
        return {};
    QString base = settings_.url;
    if (base.isEmpty()) {
        const bool everywhere = listen_address_ == QHostAddress(QHostAddress::Any) ||
                                listen_address_ == QHostAddress(QHostAddress::AnyIPv4) ||
                                listen_address_ == QHostAddress(QHostAddress::AnyIPv6);
        const QHostAddress shown = everywhere ? roomAddress() : listen_address_;
        base = QStringLiteral("http://%1:%2/").arg(hostText(shown)).arg(port());
    } else if (!base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    return base + QStringLiteral("t/") + token_.value() + QLatin1Char('/');
}

void PhoneServer::renewToken() {
    token_.renew();
    // A room that is ending answers no more; its new address is not worth showing.
    if (isListening() && !room_.state().quitting)
        publish();
}

void PhoneServer::publish() {
    const QString url = pageUrl();
    room_.setPhoneInvitation({url, qrCode(url)});
    qCInfo(lcPhone).noquote() << "phone ordering at" << url;
}

} // namespace phone
