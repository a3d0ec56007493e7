#pragma once
// The room's phone page: an HTTP server on the room's event loop that answers the page and
// its API (PhoneApi) for whoever holds the room's current access token, shows its address
// and QR code on the room's menus, and takes a new token whenever the room empties its queue.
//
//   phone::PhoneServer server(room, phone::readPhoneSettings("house.ini"));
//   if (settings.enabled()) server.start();

#include "access_token.h"
#include "http_connection.h"
#include "phone_settings.h"
#include "rate_limiter.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>

#include <memory>

namespace room {
class Room;
}

namespace phone {

class PhoneApi;
class BoundedTcpServer;

class PhoneServer : public QObject {
    Q_OBJECT
public:
    PhoneServer(room::Room &room, const PhoneSettings &settings, RateLimiter::Limits limits = {},
                const ConnectionLimits &connectionLimits = {});
    ~PhoneServer() override;

    // Listens on the settings' address and port (port 0: any free port), shows the page's
    // address on the room's menus and logs it. False, with one warning, when it cannot listen.
    bool start();
    bool isListening() const;
    quint16 port() const;
    // Connections open now (each phone's browser keeps a few).
    int openConnections() const;
    // The page's full address as guests reach it: http://<room PC>:<port>/t/<token>/.
    QString pageUrl() const;
    const AccessToken &token() const { return token_; }
    // A new token: the old address stops working at once, the room shows the new one.
    void renewToken();

    // The address shown to guests when none is configured: the first IPv4 address of an
    // interface that is up, not the loopback; the loopback when there is none.
    static QHostAddress roomAddress();

private:
    void publish();
    // Every request's answer: the rate limit, then the page and its API, with the headers
    // every answer carries.
    Reply answer(const Request &request);

    room::Room &room_;
    PhoneSettings settings_;
    AccessToken token_;
    RateLimiter limiter_;
    ConnectionLimits connection_limits_;
    QElapsedTimer clock_;
    std::unique_ptr<PhoneApi> api_;
    BoundedTcpServer *listener_ = nullptr; // child of this
    QHostAddress listen_address_;
};

} // namespace phone
