/*
 * Opens an installation's catalogue, either the server that the house settings name or the
 * folder's file. It also makes the house catalogue on a server, or upgrades an older one found
 * there.
 */
#include "house.h"

#include "builtin_files.h"
#include "catalogue_copy.h"
#include "catalogue_log.h"
#include "migration.h"
#include "startup.h"

#include <QDir>

namespace catalogue {

std::unique_ptr<Database> openCatalogue(const QString &folder, const HouseSettings &house,
                                        std::chrono::milliseconds busyTimeout) {
    // A configured server takes precedence over the folder's file, and busyTimeout applies only to
    // the file.
    if (house.server)
        return Database::openServer(*house.server);
    return Database::open(QDir(folder).filePath(QLatin1String(kCatalogueFile)), busyTimeout);
}

CreateOutcome createServerCatalogue(const ServerAddress &server, Database *seed) {
    // openServerForCreate skips the schema check that openServer runs, since the catalogue may not
    // exist yet.
    auto db = Database::openServerForCreate(server);
    if (db->scalar(QStringLiteral("select to_regclass('schema_version') is not null")).toBool()) {
        const int version = db->schemaVersion();
        if (version == Database::kSchemaVersion)
            return CreateOutcome::AlreadyThere;
        if (version < Database::kSchemaVersion) {
            upgradeServerCatalogue(*db, version);
            // An upgraded catalogue also counts as already there, so the seed is not copied into
            // it.
            return CreateOutcome::AlreadyThere;
        }
        // A newer schema than this program makes is refused without changing anything.
        throw DbError(QStringLiteral("The catalogue server %1 already holds a catalogue of schema version %2 "
                                     "(this program makes version %3); it was left untouched.")
                          .arg(server.url, QString::number(version), QString::number(Database::kSchemaVersion))
                          .toStdString());
    }
    const QString schema = builtinText(QStringLiteral("schema_pg.sql"));
    const QString titles = builtinText(QStringLiteral("title_index_pg.sql"));
    int spellings = 0;
    CopyCounts copied;
    // The schema, the title index, the spellings, the seed's rows and the version row run in one
    // transaction. The version row comes last, after everything it vouches for.
    db->transaction([&] {
        db->executeScript(schema);
        db->executeScript(titles);
        // The count is kept only for the log line below.
        spellings = loadSpellings(*db);
        if (seed)
            copied = copySongsAndSingers(*seed, *db);
        db->execute(QStringLiteral("insert into schema_version(version) values(?)"), {Database::kSchemaVersion});
    });
    qCInfo(lcCatalogue).noquote() << "made the house catalogue on" << server.url << "with" << spellings << "spellings,"
                                  << copied.singers << "singers and" << copied.songs << "songs";
    return CreateOutcome::Created;
}

} // namespace catalogue
