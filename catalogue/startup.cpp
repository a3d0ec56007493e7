/*
 * Opens an installation by reading setup.ini and house.ini into one Settings and then opening the
 * catalogue, and makes a new catalogue file from the built-in SQL scripts. Database errors from
 * either step come out as StartupError. A failed creation first deletes the database file and its
 * side files, so a retry does not find an existing file.
 */
#include "startup.h"

#include "builtin_files.h"
#include "catalogue_log.h"
#include "house.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace catalogue {

Q_LOGGING_CATEGORY(lcCatalogue, "songbooth.catalogue")

namespace {

// Removes the main file together with the write-ahead log, shared-memory and rollback-journal
// files that SQLite may leave next to it.
void removeDatabaseFiles(const QString &file) {
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

Installation openInstallation(const QString &folder, int requiredFields, std::chrono::milliseconds busyTimeout) {
    const QDir dir(folder);
    Installation installation;
    installation.settings = readSettings(dir.filePath(QLatin1String(kSettingsFile)), requiredFields);
    const HouseSettings house = readHouseSettings(dir.filePath(QLatin1String(kHouseSettingsFile)));
    // These four fields come from house.ini and replace whatever readSettings put in them.
    installation.settings.room_name = house.room_name;
    installation.settings.queue_limit = house.queue_limit;
    installation.settings.microphone_source = house.microphone_source;
    installation.settings.microphone_latency_ms = house.microphone_latency_ms;
    try {
        installation.db = openCatalogue(folder, house, busyTimeout);
    } catch (const DbError &error) {
        throw StartupError(error.what());
    }
    return installation;
}

void createCatalogue(const QString &file) {
    if (QFileInfo::exists(file))
        throw StartupError(QStringLiteral("The catalogue %1 already exists; it was left untouched.").arg(file).toStdString());
    const QString schema = builtinText(QStringLiteral("schema.sql"));
    const QString derived = builtinText(QStringLiteral("song_singer.sql"));
    const QString titles = builtinText(QStringLiteral("title_index.sql"));
    int spellings = 0;
    try {
        auto db = Database::openForCreate(file);
        db->transaction([&] {
            db->executeScript(schema);
            db->executeScript(derived);
            db->executeScript(titles);
            spellings = loadSpellings(*db);
            db->executeScript(QStringLiteral("pragma user_version = %1;").arg(Database::kSchemaVersion));
        });
        if (db->schemaVersion() != Database::kSchemaVersion)
            throw DbError(QStringLiteral("The schema written to %1 has the wrong version.").arg(file).toStdString());
    } catch (const DbError &error) {
        removeDatabaseFiles(file);
        throw StartupError(QStringLiteral("The catalogue %1 could not be made: %2").arg(file, error.message()).toStdString());
    }
    qCDebug(lcCatalogue) << "made the catalogue" << file << "with" << spellings << "spellings";
}

} // namespace catalogue
