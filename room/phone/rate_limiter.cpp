/*
 * Keeps a token bucket per client. admit refills a bucket for the time since its last use, capped
 * at burst, and spends one token per admitted request; retryAfterSeconds reads the same bucket,
 * and dropIdle bounds the table when a new client arrives.
 */
#include "rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace phone {

bool RateLimiter::admit(const QString &client, qint64 nowMs) {
    auto found = buckets_.find(client);
    if (found == buckets_.end()) {
        // Eviction happens only when an unknown client arrives at a full table.
        if (buckets_.size() >= limits_.clients)
            dropIdle(nowMs);
        found = buckets_.insert(client, Bucket{limits_.burst, nowMs});
    }
    Bucket &bucket = *found;
    // Clamped so that a clock going backwards never drains a bucket.
    const qint64 elapsed = std::max<qint64>(0, nowMs - bucket.at);
    // With the defaults, an empty bucket after 300 ms holds 300 × 5 / 1000 = 1.5 tokens, enough
    // for one request.
    bucket.tokens = std::min(limits_.burst, bucket.tokens + elapsed * limits_.perSecond / 1000.0);
    bucket.at = nowMs;
    // A refusal keeps the refilled amount, so refused requests cost nothing.
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

int RateLimiter::retryAfterSeconds(const QString &client) const {
    const auto found = buckets_.constFind(client);
    if (found == buckets_.cend() || limits_.perSecond <= 0)
        return 1;
    // E.g. 0.2 tokens at 5 per second: 0.8 / 5 = 0.16 s, rounded up to 1.
    return std::max(1, int(std::ceil((1 - found->tokens) / limits_.perSecond)));
}

void RateLimiter::dropIdle(qint64 nowMs) {
    // Buckets that have refilled are as good as new: forgetting them changes nothing.
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double tokens = it->tokens + std::max<qint64>(0, nowMs - it->at) * limits_.perSecond / 1000.0;
        it = tokens >= limits_.burst ? buckets_.erase(it) : std::next(it);
    }
    // Still full of busy clients: the oldest go.
    while (buckets_.size() >= limits_.clients) {
        auto oldest = std::min_element(buckets_.begin(), buckets_.end(),
                                       [](const Bucket &a, const Bucket &b) { return a.at < b.at; });
        buckets_.erase(oldest);
    }
}

} // namespace phone
