#pragma once
// The catalogue of an installation that may belong to a house of rooms: the house catalogue on
// the PostgreSQL server that house.ini names, or the room's own ktv.db.

#include "database.h"
#include "house_settings.h"

#include <memory>

namespace catalogue {

// Opens the catalogue of the installation in `folder`. Throws DbError naming the file or the
// server and the problem.
std::unique_ptr<Database> openCatalogue(const QString &folder, const HouseSettings &house,
                                        std::chrono::milliseconds busyTimeout = Database::kBusyTimeout);

// Makes the house catalogue on the server: the schema, the pinyin table, the singers and songs
// of `seed` when given (a room's catalogue file moving into the house), and its version,
// written last, all in one transaction. A catalogue of this version already there is left
// alone (and nothing is copied into it); one of an older version is upgraded.
enum class CreateOutcome { Created, AlreadyThere };
CreateOutcome createServerCatalogue(const ServerAddress &server, Database *seed = nullptr);

} // namespace catalogue
