#pragma once
// The start-up steps both programs share: read setup.ini (and house.ini, when the room belongs
// to a house) and open the catalogue: ktv.db in the working folder, or the house's server.

#include "database.h"
#include "settings.h"

#include <memory>

namespace catalogue {

inline constexpr const char *kSettingsFile = "setup.ini";
inline constexpr const char *kCatalogueFile = "ktv.db";

struct Installation {
    Settings settings;
    std::unique_ptr<Database> db;
};

// Reads `folder`/setup.ini (at least `requiredFields` fields) and `folder`/house.ini, and
// opens the catalogue house.ini names, or `folder`/ktv.db (waiting up to `busyTimeout` for a
// file that another program holds locked). Throws StartupError with one message naming the
// file or the server and the problem.
Installation openInstallation(const QString &folder, int requiredFields,
                              std::chrono::milliseconds busyTimeout = Database::kBusyTimeout);

// Makes an empty catalogue at `file`: the schema and the spell table. Refuses (StartupError)
// when the file already exists.
void createCatalogue(const QString &file);

} // namespace catalogue
