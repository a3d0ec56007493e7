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

void upgradeCatalogueFile(Database &db, int version) {
    const QString file = db.fileName();
    if (version != 1)
        throw DbError(QStringLiteral("The catalogue %1 has schema version %2, which this program cannot upgrade.")
                          .arg(file, QString::number(version))
                          .toStdString());
    const QString upgrade = builtinText(QStringLiteral("upgrade_v1.sql"));
    const QString derived = builtinText(QStringLiteral("song_singer.sql"));
    const QString copy = freeCopyName(file, version);
    try {
        // A consistent copy even while the other program has the file open (WAL pages included).
        db.execute(QStringLiteral("vacuum into ?"), {copy});
    } catch (const DbError &error) {
        throw DbError(QStringLiteral("The catalogue %1 needs an upgrade from schema version 1, but no copy of it could be "
                                     "written to %2 first: %3")
                          .arg(file, copy, error.message())
                          .toStdString());
    }
    try {
        // "begin immediate": when both programs start at once, the second waits here and then
        // finds the file upgraded.
        db.executeScript(QStringLiteral("begin immediate;"));
        try {
            if (db.schemaVersion() == 1) {
                db.executeScript(upgrade);
                db.executeScript(derived);
                db.execute(QStringLiteral("insert into song_singer(ss_song, ss_singer, ss_hit, ss_solo_id) "
                                          "select ss_song, ss_singer, ss_hit, ss_solo_id from song_singer_rows"));
                db.executeScript(QStringLiteral("pragma user_version = %1;").arg(Database::kSchemaVersion));
            }
            db.executeScript(QStringLiteral("commit;"));
        } catch (...) {
            db.executeScript(QStringLiteral("rollback;"));
            throw;
        }
    } catch (const DbError &error) {
        throw DbError(QStringLiteral("The catalogue %1 could not be upgraded from schema version 1 (it is unchanged, "
                                     "and a copy is in %2): %3")
                          .arg(file, copy, error.message())
                          .toStdString());
    }
    qCInfo(lcCatalogue).noquote() << "upgraded the catalogue" << file << "to schema version" << Database::kSchemaVersion
                                  << "(the version 1 copy is" << copy << ")";
}

} // namespace catalogue
