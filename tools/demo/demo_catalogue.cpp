/*
 * Writes a demo catalogue database from a DemoPlan. It creates a fresh catalogue under a side
 * name, inserts the singers and then the songs in one transaction, and switches the journal to
 * delete mode so the file stands alone. It then renames that file over the target; if the rename
 * fails, it removes the half-built file and throws. Songs name their singers by index into the
 * plan's singer list; fill turns those indices into the inserted row ids, and singerLine turns
 * them into display names.
 */
#include "demo_catalogue.h"

#include "catalogue/database.h"
#include "catalogue/pinyin.h"
#include "catalogue/startup.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace demo {
namespace {

// A database file with the files SQLite keeps beside it.
void removeDatabaseFiles(const QString &file)
{
    // The empty suffix stands for the database file itself.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(file + suffix);
}

// Singers must be inserted first: singerIds[i] holds the row id of plan.singers[i], and each
// song's s_singer is built from those ids. A null picfile is stored as an empty string.
void fill(catalogue::Database &db, const DemoPlan &plan)
{
    catalogue::PinyinAbbreviator keys(db);
    std::vector<qint64> singerIds;
    db.transaction([&] {
        for (const DemoSinger &singer : plan.singers) {
            singerIds.push_back(db.insert(
                QStringLiteral("insert into singer (sg_name, sg_name_short, sg_kind, sg_picfile, sg_hide) "
                               "values (?, ?, ?, ?, ?)"),
                {singer.name, keys.singerKey(singer.name), singer.kind,
                 singer.picfile.isNull() ? QStringLiteral("") : singer.picfile, singer.hidden ? 1 : 0}));
        }
        for (const DemoSong &song : plan.songs) {
            QStringList ids;
            for (int index : song.singers)
                ids << QString::number(singerIds.at(std::size_t(index)));
            // A song with singers {0, 2} whose rows got ids 12 and 14 stores "12,14" as its singer
            // list.
            db.insert(QStringLiteral("insert into song (s_name, s_name_short, s_singer, s_language, s_type, "
                                     "s_sing_channel, s_music_channel, s_volume, s_songfile, s_hit) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {song.title, keys.songKey(song.title), ids.join(QLatin1Char(',')), song.language, song.type,
                       song.sing_channel, song.music_channel, song.volume, song.songfile, song.hit});
        }
    });
}

} // namespace

void writeCatalogue(const DemoPlan &plan, const QString &file)
{
    const QString building = file + QStringLiteral(".building");
    removeDatabaseFiles(building); // what an interrupted run left
    catalogue::createCatalogue(building);
    {
        auto db = catalogue::Database::open(building);
        fill(*db, plan);
        // Leave one self-contained file: no write-ahead log to carry along with the rename.
        db->query(QStringLiteral("pragma journal_mode=delete"));
    }
    // A log or shared-memory file of the catalogue being replaced must not be read against
    // the new one.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(file + suffix);
    // The error_code form of rename reports failure instead of throwing, so the half-built file
    // can be removed before the error is raised with the system's message.
    std::error_code code;
    std::filesystem::rename(building.toStdString(), file.toStdString(), code);
    if (code) {
        removeDatabaseFiles(building);
        throw std::runtime_error(QStringLiteral("cannot put the new catalogue in place as %1: %2")
                                     .arg(file, QString::fromStdString(code.message()))
                                     .toStdString());
    }
}

// Joins the names of the song's singers in plan order, for example "A / B"; a song with no singers
// gives an empty string.
QString singerLine(const DemoPlan &plan, const DemoSong &song)
{
    QStringList names;
    for (int index : song.singers)
        names << plan.singers.at(std::size_t(index)).name;
    return names.join(QStringLiteral(" / "));
}

} // namespace demo
