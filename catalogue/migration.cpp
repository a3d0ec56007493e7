#include "migration.h"

#include "builtin_files.h"
#include "catalogue_log.h"
#include "database.h"

#include <QFileInfo>

namespace catalogue {

namespace {

// "ktv.db.v1.bak", or "ktv.db.v1.2.bak" and on when an earlier copy is still there: a copy
// is never overwritten.
QString freeCopyName(const QString &file, int version) {
    QString name = QStringLiteral("%1.v%2.bak").arg(file, QString::number(version));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1.v%2.%3.bak").arg(file, QString::number(version), QString::number(n));
    return name;
}

} // namespace

namespace {

// The last schema version whose upgrade changes the SQLite file beyond its version number:
// version 4 changed the house catalogue's play-count index alone (SQLite's carries the id).
constexpr int kLastFileSchemaChange = 3;

// The SQLite file's steps of the upgrade from `version`, run inside the upgrade's transaction
// (without raising the version).
void upgradeFileSchema(Database &db, int version) {
    if (version < 2) {
        db.executeScript(builtinText(QStringLiteral("upgrade_v1.sql")));
        db.executeScript(builtinText(QStringLiteral("song_singer.sql")));
        db.execute(QStringLiteral("insert into song_singer(ss_song, ss_singer, ss_hit, ss_solo_id) "
                                  "select ss_song, ss_singer, ss_hit, ss_solo_id from song_singer_rows"));
    }
    if (version < 3) {
        // The title text indexes, filled from the songs already there.
        db.executeScript(builtinText(QStringLiteral("title_index.sql")));
        db.execute(QStringLiteral("insert into song_title(song_title) values('rebuild')"));
        db.execute(QStringLiteral("insert or ignore into title_gram(tg_gram, tg_song) select tg_gram, tg_song from title_gram_rows"));
    }
}

} // namespace

void upgradeCatalogueFile(Database &db, int version) {
    const QString file = db.fileName();
    if (version < 1 || version >= Database::kSchemaVersion)
        throw DbError(QStringLiteral("The catalogue %1 has schema version %2, which this program cannot upgrade.")
                          .arg(file, QString::number(version))
                          .toStdString());
    // A file whose schema stays as it is apart from its version number needs no copy.
    const QString copy = version < kLastFileSchemaChange ? freeCopyName(file, version) : QString();
    try {
        // A consistent copy even while the other program has the file open (WAL pages included).
        if (!copy.isEmpty())
            db.execute(QStringLiteral("vacuum into ?"), {copy});
    } catch (const DbError &error) {
        throw DbError(QStringLiteral("The catalogue %1 needs an upgrade from schema version %2, but no copy of it could be "
                                     "written to %3 first: %4")
                          .arg(file, QString::number(version), copy, error.message())
                          .toStdString());
    }
    const QString copyNote = copy.isEmpty() ? QStringLiteral("no copy was needed") : QStringLiteral("a copy is in ") + copy;
    try {
        // "begin immediate": when both programs start at once, the second waits here and then
        // finds the file upgraded.
        db.executeScript(QStringLiteral("begin immediate;"));
        try {
            const int found = db.schemaVersion();
            if (found < Database::kSchemaVersion) {
                upgradeFileSchema(db, found);
                db.executeScript(QStringLiteral("pragma user_version = %1;").arg(Database::kSchemaVersion));
            }
            db.executeScript(QStringLiteral("commit;"));
        } catch (...) {
            db.executeScript(QStringLiteral("rollback;"));
            throw;
        }
    } catch (const DbError &error) {
        throw DbError(QStringLiteral("The catalogue %1 could not be upgraded from schema version %2 (it is unchanged, "
                                     "and %3): %4")
                          .arg(file, QString::number(version), copyNote, error.message())
                          .toStdString());
    }
    qCInfo(lcCatalogue).noquote() << "upgraded the catalogue" << file << "from schema version" << version << "to"
                                  << Database::kSchemaVersion << "(" + copyNote + ")";
}

void upgradeServerCatalogue(Database &db, int version) {
    // The house catalogue came with schema version 2; version 3 added the title text indexes,
    // version 4 the id to the play-count index.
    if (version < 2 || version >= Database::kSchemaVersion)
        throw DbError(QStringLiteral("The catalogue on the server %1 has schema version %2, which this program cannot upgrade.")
                          .arg(db.name(), QString::number(version))
                          .toStdString());
    try {
        db.transaction([&] {
            db.executeScript(QStringLiteral("lock table schema_version in exclusive mode;"));
            const int found = db.schemaVersion();
            if (found >= Database::kSchemaVersion)
                return;
            if (found < 3)
                db.executeScript(builtinText(QStringLiteral("title_index_pg.sql")));
            if (found < 4)
                db.executeScript(builtinText(QStringLiteral("hit_index_pg.sql")));
            db.execute(QStringLiteral("update schema_version set version = ?"), {Database::kSchemaVersion});
        });
    } catch (const DbError &error) {
        throw DbError(QStringLiteral("The catalogue on the server %1 could not be upgraded from schema version %2 (it is "
                                     "unchanged): %3")
                          .arg(db.name(), QString::number(version), error.message())
                          .toStdString());
    }
    qCInfo(lcCatalogue).noquote() << "upgraded the catalogue on" << db.name() << "to schema version" << Database::kSchemaVersion;
}

} // namespace catalogue
