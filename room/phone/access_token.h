#pragma once
// The secret part of the phone page's address: whoever knows it can order in this room. It
// is new at every start and whenever the room empties its queue (the guests leave), so a phone
// of an earlier group, or of another room, orders nothing here.

#include <QString>

namespace phone {

class AccessToken {
public:
    static constexpr int kBits = 128;

    AccessToken() { renew(); }
    // A new value: 128 bits from the system's random source, as 22 URL-safe characters.
    void renew();
    const QString &value() const { return value_; }
    // Compared in constant time: how much of a guess is right does not show in the answer time.
    bool matches(const QString &candidate) const;

private:
    QString value_;
};

} // namespace phone
