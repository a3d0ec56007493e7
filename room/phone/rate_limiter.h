#pragma once
// How often one client may ask: each client address has a bucket of `burst` requests that
// refills at `perSecond`; a request finding the bucket empty is refused (429) and costs nothing.
// A page load (page, script, style, queue, a page of pictures) fits in the burst; a steady
// stream above the refill rate does not, so one phone cannot keep the room busy.

#include <QHash>
#include <QString>

namespace phone {

class RateLimiter {
public:
    struct Limits {
        double burst = 40;
        double perSecond = 5;
        int clients = 1024; // buckets kept at most; full (idle) buckets are dropped first
    };
    explicit RateLimiter(Limits limits) : limits_(limits) {}
    RateLimiter() : RateLimiter(Limits{}) {}

    // Whether a request of `client` at `nowMs` (a steady clock) may be served; counted if so.
    bool admit(const QString &client, qint64 nowMs);
    // Seconds until the client's next request is admitted (for Retry-After), at least 1.
    int retryAfterSeconds(const QString &client) const;

private:
    struct Bucket {
        double tokens = 0;
        qint64 at = 0;
    };
    void dropIdle(qint64 nowMs);

    Limits limits_;
    QHash<QString, Bucket> buckets_;
};

} // namespace phone
