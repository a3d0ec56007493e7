/*
 * Runs the phone page's HTTP listener. start resolves the configured address, creates a
 * BoundedTcpServer whose handler is answer, and on success publishes the page address and its QR
 * code to the room. Every request passes the per-client rate limiter first, then PhoneApi, and
 * gets the common headers in front of its own. The access token is shared by reference with
 * PhoneApi, so renewToken, connected to the room's queueEmptied, changes the address the API
 * accepts and republishes it. The destructor withdraws the invitation and deletes the listener
 * before the api_ member is destroyed.
 */
#include "phone_server.h"
#include "bounded_tcp_server.h"
#include "phone_api.h"
#include "phone_log.h"
#include "qr_code.h"

#include "room/room.h"

#include <QNetworkInterface>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPhone, "songbooth.phone")

namespace phone {

namespace {

// The address to listen on: every interface, an address, or an interface's first IPv4 address.
std::optional<QHostAddress> listenAddress(const QString &setting) {
    // An empty setting listens on every interface.
    if (setting.isEmpty())
        return QHostAddress(QHostAddress::Any);
    if (QHostAddress address; address.setAddress(setting))
        return address;
    // An unknown name gives an interface with no address entries, and an interface with only IPv6
    // addresses finds none either: both end in nullopt.
    const QNetworkInterface interface = QNetworkInterface::interfaceFromName(setting);
    for (const QNetworkAddressEntry &entry : interface.addressEntries())
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return entry.ip();
    return std::nullopt;
}

// IPv6 addresses are bracketed so that a port can follow them in a URL, e.g. [fe80::1]:8080.
QString hostText(const QHostAddress &address) {
    return address.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                                                               : address.toString();
}

} // namespace

// token_ is declared before api_, so it is built first, and PhoneApi holds a reference to this
// same token, seeing every later renewal.
PhoneServer::PhoneServer(room::Room &room, const PhoneSettings &settings, RateLimiter::Limits limits,
                         const ConnectionLimits &connectionLimits)
    : room_(room), settings_(settings), limiter_(limits), connection_limits_(connectionLimits),
      api_(std::make_unique<PhoneApi>(room, token_)) {
    // clock_ supplies the rate limiter's steady milliseconds and must be running before the first
    // request reaches answer.
    clock_.start();
    // The guests leave when the room empties its queue: the next group gets a new address.
    connect(&room_, &room::Room::queueEmptied, this, &PhoneServer::renewToken);
}

PhoneServer::~PhoneServer() {
    // Only a started server has published an invitation; a failed start leaves the room's
    // invitation untouched.
    if (isListening())
        room_.setPhoneInvitation({});
    delete listener_; // with its connections, before the API they call goes
}

QHostAddress PhoneServer::roomAddress() {
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // Interfaces that are down, not running or the loopback are skipped.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip();
    }
    // With no other interface, the page is only reachable from this PC.
    return QHostAddress(QHostAddress::LocalHost);
}

bool PhoneServer::start() {
    // A setting that is neither an address nor an interface with IPv4 turns the page off before
    // any socket is made.
    const auto address = listenAddress(settings_.address);
    if (!address) {
        qCWarning(lcPhone).noquote() << "phone ordering off: no interface or address" << settings_.address;
        return false;
    }
    // The listener is a QObject child of this server; its handler calls back into answer for each
    // request.
    listener_ = new BoundedTcpServer([this](const Request &request) { return answer(request); }, connection_limits_,
                                     this);
    if (!listener_->listen(*address, settings_.port)) {
        qCWarning(lcPhone).noquote() << "phone ordering off: cannot listen on" << hostText(*address) + QLatin1Char(':') +
                                                                                       QString::number(settings_.port)
                                     << "-" << listener_->errorString();
        // Deleted and reset to null so that isListening, port and openConnections report a stopped
        // server.
        delete listener_;
        listener_ = nullptr;
        return false;
    }
    // Kept so that pageUrl can tell a wildcard bind from a specific address.
    listen_address_ = *address;
    publish();
    return true;
}

Reply PhoneServer::answer(const Request &request) {
    Reply reply;
    // A refused request never reaches PhoneApi, so it changes nothing in the room.
    if (!limiter_.admit(request.client, clock_.elapsed())) {
        reply.status = 429;
        reply.body = R"({"error":"too many requests"})";
        reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(limiter_.retryAfterSeconds(request.client))));
    } else {
        reply = api_->answer(request);
    }
    // The page holds the room's token: no other site may frame it, read its answers, or
    // learn its address from a link.
    QList<QPair<QByteArray, QByteArray>> headers{
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Content-Security-Policy", "default-src 'self'; img-src 'self'; style-src 'self'; script-src 'self'; "
                                    "connect-src 'self'; frame-ancestors 'none'"},
    };
    // An answer that sets its own Cache-Control keeps it; every other one gets no-store.
    const bool cacheSet = std::any_of(reply.headers.begin(), reply.headers.end(),
                                      [](const auto &header) { return header.first == "Cache-Control"; });
    if (!cacheSet)
        headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    // The common headers come first, then the answer's own.
    reply.headers = headers + reply.headers;
    return reply;
}

bool PhoneServer::isListening() const { return listener_ && listener_->isListening(); }

int PhoneServer::openConnections() const { return listener_ ? listener_->openConnections() : 0; }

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
    // The token changes even when the page is off or the room is quitting; only publishing is
    // skipped.
    token_.renew();
    // A room that is ending answers no more; its new address is not worth showing.
    if (isListening() && !room_.state().quitting)
        publish();
}

void PhoneServer::publish() {
    const QString url = pageUrl();
    // The room receives the address and its QR image together; PhoneCorner shows them only when
    // both are present.
    room_.setPhoneInvitation({url, qrCode(url)});
    qCInfo(lcPhone).noquote() << "phone ordering at" << url;
}

} // namespace phone
