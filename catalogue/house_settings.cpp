#include "house_settings.h"

#include "settings.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace catalogue {

namespace {

constexpr int kMaxMicrophoneLatencyMs = 2000;

// Always throws, and [[noreturn]] lets the callers carry on straight after a refusal as if the
// value were good.
[[noreturn]] void refuse(const QString &url, const QString &problem) {
    throw StartupError(QStringLiteral("The catalogue server \"%1\" in %2 is not usable: %3")
                           .arg(url, QLatin1String(kHouseSettingsFile), problem)
                           .toStdString());
}

[[noreturn]] void refusePassword(const QString &shown) {
    refuse(shown, QStringLiteral("it holds a password. No password belongs in the installation's files: write it "
                                 "into ~/.pgpass of the user who runs the program (or the file PGPASSFILE names), "
                                 "one line host:port:database:user:password, readable by that user alone."));
}

QString decoded(const QString &part) { return QUrl::fromPercentEncoding(part.toUtf8()); }

// A QSettings value as written: a value with "," in it comes back as a list.
QString textValue(const QVariant &value) {
    // QSettings splits an unquoted value at commas into a QStringList, and joining with ","
    // restores the written text, though the list's parts are not trimmed.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString().trimmed();
}

} // namespace

ServerAddress ServerAddress::parse(const QString &text) {
    ServerAddress address;
    address.url = text;
    static const QRegularExpression scheme(QStringLiteral("^(postgresql|postgres)://"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch schemeMatch = scheme.match(text);
    if (!schemeMatch.hasMatch())
        refuse(text, QStringLiteral("it must start with postgresql://"));
    QString rest = text.mid(schemeMatch.capturedLength());

    QString query;
    // The query is cut off first, at the first "?", so a "/", "@" or ":" inside it is never read
    // as part of the path or the authority.
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest = rest.left(mark);
    }
    QString authority = rest;
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        authority = rest.left(slash);
        address.database = decoded(rest.mid(slash + 1));
    }
    // The last "@" ends the user part, so any earlier "@" stays in the user name.
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        // The refusal shows the scheme, the decoded user and the host, with "…" in place of
        // everything after the ":".
        if (userInfo.contains(QLatin1Char(':'))) {
            // Shown without what follows the ":", so the message repeats no secret.
            refusePassword(text.left(schemeMatch.capturedLength()) + decoded(userInfo.section(QLatin1Char(':'), 0, 0)) +
                           QStringLiteral(":…@") + authority);
        }
        address.user = decoded(userInfo);
    }
    // host, host:port, [v6 address]:port
    QString portText;
    // Example: "[::1]:5432" gives host "::1" and port "5432". A bracketed host is taken as
    // written, without percent-decoding.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            refuse(text, QStringLiteral("its host address lacks \"]\""));
        address.host = authority.mid(1, close - 1);
        portText = authority.mid(close + 1);
        if (!portText.isEmpty() && !portText.startsWith(QLatin1Char(':')))
            refuse(text, QStringLiteral("a port must follow the host after \":\""));
        portText = portText.mid(1);
    } else {
        // The last ":" splits host from port, so "db.local" alone leaves the port unset and the
        // driver's default in use.
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        address.host = decoded(colon >= 0 ? authority.left(colon) : authority);
        if (colon >= 0)
            portText = authority.mid(colon + 1);
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        address.port = portText.toInt(&ok);
        // Both "0" and "abc" are refused here, as is "70000".
        if (!ok || address.port < 1 || address.port > 65535)
            refuse(text, QStringLiteral("the port \"%1\" is not a number from 1 to 65535").arg(portText));
    }

    // Parameter names may hold only lowercase ASCII letters and "_". The value is passed on as
    // written and quoted later when the connection is made.
    static const QRegularExpression key(QStringLiteral("^[a-z_]+$"));
    const QStringList pairs = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const QString name = decoded(pair.section(QLatin1Char('='), 0, 0));
        const QString value = decoded(pair.section(QLatin1Char('='), 1));
        if (name == QLatin1String("password"))
            refusePassword(text.left(text.indexOf(QLatin1Char('?'))) + QStringLiteral("?password=…"));
        if (!key.match(name).hasMatch())
            refuse(text, QStringLiteral("\"%1\" is not a connection parameter").arg(name));
        // These four override the authority and path because they are read afterwards. Any other
        // name passes on as "name=value" to the connection options.
        if (name == QLatin1String("host"))
            address.host = value;
        else if (name == QLatin1String("port"))
            address.port = value.toInt();
        else if (name == QLatin1String("user"))
            address.user = value;
        else if (name == QLatin1String("dbname"))
            address.database = value;
        else
            address.options << name + QLatin1Char('=') + value;
    }
    return address;
}

HouseSettings readHouseSettings(const QString &path) {
    HouseSettings house;
    // A missing file is not an error: every setting keeps its default and no server is named, so
    // openCatalogue opens the folder's file.
    if (!QFileInfo::exists(path))
        return house;
    QSettings ini(path, QSettings::IniFormat);
    // A file that exists but cannot be read is refused rather than treated as empty.
    if (ini.status() != QSettings::NoError)
        throw StartupError(QStringLiteral("The settings file %1 cannot be read (%2).")
                               .arg(path, ini.status() == QSettings::FormatError ? QStringLiteral("not an INI file")
                                                                                 : QStringLiteral("access refused"))
                               .toStdString());
    const QString server = textValue(ini.value(QStringLiteral("catalogue/server")));
    // An empty or absent server value leaves house.server unset.
    if (!server.isEmpty())
        house.server = ServerAddress::parse(server);
    house.room_name = textValue(ini.value(QStringLiteral("room/name")));
    const QString limit = textValue(ini.value(QStringLiteral("room/queue_limit")));
    if (!limit.isEmpty()) {
        bool ok = false;
        house.queue_limit = limit.toInt(&ok);
        // The limit must lie from 1 to kMaxQueueLimit inclusive, so an explicit "0" is refused.
        if (!ok || house.queue_limit < 1 || house.queue_limit > kMaxQueueLimit)
            throw StartupError(QStringLiteral("%1: [room] queue_limit=%2 is not a number of songs from 1 to %3.")
                                   .arg(path, limit)
                                   .arg(kMaxQueueLimit)
                                   .toStdString());
    }
    // The source is assigned only when the key is present, so a key written empty stays distinct
    // from one left out.
    if (ini.contains(QStringLiteral("microphone/source")))
        house.microphone_source = textValue(ini.value(QStringLiteral("microphone/source")));
    const QString latency = textValue(ini.value(QStringLiteral("microphone/latency_ms")));
    if (!latency.isEmpty()) {
        bool ok = false;
        house.microphone_latency_ms = latency.toInt(&ok);
        // The latency must lie from 0 to 2000 inclusive: "2000" is accepted and "2001" refused.
        if (!ok || *house.microphone_latency_ms < 0 || *house.microphone_latency_ms > kMaxMicrophoneLatencyMs)
            throw StartupError(QStringLiteral("%1: [microphone] latency_ms=%2 is not a number of milliseconds from 0 to %3.")
                                   .arg(path, latency)
                                   .arg(kMaxMicrophoneLatencyMs)
                                   .toStdString());
    }
    return house;
}

} // namespace catalogue
