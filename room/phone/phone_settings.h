#pragma once
// The [phone] section of house.ini (beside setup.ini in the working folder):
//   [phone]
//   port=8080                     the phone page's port; absent or 0: no phone page
//   address=192.168.1.10          optional: listen on this address (or interface, "eth0") only
//   url=https://ktv.example/r3/   optional: the address guests reach the room at (a proxy)

#include <QString>

namespace phone {

inline constexpr char kHouseFile[] = "house.ini";

struct PhoneSettings {
    quint16 port = 0;  // 0: the room serves no phone page
    QString address;   // empty: every interface
    QString url;       // empty: http://<the room PC's address>:<port>/
    bool enabled() const { return port != 0; }
};

// Reads the [phone] section of `file`. A missing file or section gives the page off; a port
// that is not a number from 0 to 65535 turns it off with a warning.
PhoneSettings readPhoneSettings(const QString &file);

} // namespace phone
