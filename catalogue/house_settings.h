#pragma once
// "house.ini": the optional second settings file beside setup.ini of a room PC that belongs
// to a house of rooms. Without it (or without a server in it) the installation keeps its
// catalogue in the local ktv.db, as a one-room installation always has.
//
//   [catalogue]
//   server=postgresql://ktv@desk.example:5432/ktv
//   [room]
//   name=A12
//   queue_limit=100      songs that may wait in the room's queue (1 to 1000; 100 without it)
//   [microphone]
//   source=              the sound server's source the room hears its singers by (absent: the
//                        default source; none: no microphone)
//   latency_ms=50        the delay from the room's sound to the microphone's hearing of it (0 to 2000)
//
// No password is ever written here: libpq reads it from ~/.pgpass or the file PGPASSFILE names.

#include "settings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace catalogue {

inline constexpr const char *kHouseSettingsFile = "house.ini";

// Where the house catalogue lives: a PostgreSQL connection URL without a password.
struct ServerAddress {
    QString url;       // as written in house.ini, for messages (it holds no secret)
    QString host;      // name, address, or a Unix socket folder (starts with "/"); empty = libpq's default
    int port = -1;     // -1 = libpq's default (5432)
    QString user;      // empty = libpq's default (the login name)
    QString database;  // empty = the user name
    QStringList options; // further "key=value" connection parameters from the URL's query

    // "postgresql://user@host:port/database?key=value&…"; a host with "/" in it is written
    // percent-encoded ("%2Frun%2Fpostgresql") or as "?host=/run/postgresql".
    // Throws StartupError when the text is no such URL or holds a password.
    static ServerAddress parse(const QString &url);
};

inline constexpr int kMaxQueueLimit = 1000;

struct HouseSettings {
    std::optional<ServerAddress> server; // nothing: the local ktv.db
    QString room_name;                   // this room's name in the shared queue ("" alone)
    int queue_limit = kDefaultQueueLimit; // songs that may wait in the room's queue
    std::optional<QString> microphone_source;  // [microphone] source= as written (nullopt: absent)
    std::optional<int> microphone_latency_ms;  // [microphone] latency_ms= (nullopt: absent)
};

// Reads `path` when it exists (a missing file gives the one-room defaults). Throws
// StartupError naming the file and the problem.
HouseSettings readHouseSettings(const QString &path);

} // namespace catalogue
