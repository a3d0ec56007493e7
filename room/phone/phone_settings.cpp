/*
 * Reads the [phone] section of an INI file into PhoneSettings; a missing file or a bad port
 * returns the defaults, whose port 0 means no phone page.
 */
#include "phone_settings.h"
#include "phone_log.h"

#include <QFileInfo>
#include <QSettings>

namespace phone {

PhoneSettings readPhoneSettings(const QString &file) {
    PhoneSettings settings;
    if (!QFileInfo(file).isFile())
        return settings;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("phone"));
    const QString port = ini.value(QStringLiteral("port")).toString().trimmed();
    bool ok = true;
    // An absent or blank port reads as 0. Text such as "80a" fails toUInt and 70000 exceeds the
    // range; both return every setting at its default.
    const uint number = port.isEmpty() ? 0 : port.toUInt(&ok);
    if (!ok || number > 65535) {
        qCWarning(lcPhone).noquote()
            << QStringLiteral("%1: [phone] port %2 is not a port number; the phone page stays off").arg(file, port);
        return settings;
    }
    settings.port = quint16(number);
    settings.address = ini.value(QStringLiteral("address")).toString().trimmed();
    settings.url = ini.value(QStringLiteral("url")).toString().trimmed();
    return settings;
}

} // namespace phone
