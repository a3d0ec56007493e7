/*
 * The staff program's catalogue work: grids are filled through `db_.run` with column aliases the
 * forms look up by name, singer and song rows are inserted, updated and deleted with bound
 * parameters, and singers without songs can be hidden and shown again. `hideSingersWithoutSongs`
 * reads every stored singer list and parses it with `singerIdsIn`. It then fills a temporary table
 * with the ids in use and hides the rest, all in one transaction. `loadSongGrid` finds a singer's
 * duets by matching the id at either end of a comma list.
 */
#include "admin_catalogue.h"

#include <QSet>

namespace catalogue {

// Splits on commas and keeps only entries that parse as integers after trimming, so " 12, 34,x"
// gives [12, 34] and an empty list gives nothing, because its single empty entry fails to parse.
QList<qint64> singerIdsIn(const QString &singerList) {
    QList<qint64> ids;
    const QStringList entries = singerList.split(QLatin1Char(','));
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 id = entry.trimmed().toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

void AdminCatalogue::loadSingerGrid(Grid &grid) {
    grid.load(db_.run(QStringLiteral("select sg_id as 编号,sg_name as 歌星姓名,sg_name_short as 姓名简称,"
                                        "sg_kind as 歌星类型,sg_picfile as 歌星图片 from singer order by sg_id desc"),
                      {}));
}

qint64 AdminCatalogue::addSinger(const SingerRecord &s) {
    return db_.insert(QStringLiteral("insert into singer(sg_name,sg_name_short,sg_kind,sg_picfile) values(?,?,?,?)"),
                      {s.name, s.name_short, s.kind, s.picfile});
}

void AdminCatalogue::correctSinger(qint64 id, const SingerRecord &s) {
    db_.execute(QStringLiteral("update singer set sg_name=?,sg_name_short=?,sg_kind=?,sg_picfile=? where sg_id=?"),
                {s.name, s.name_short, s.kind, s.picfile, id});
}

void AdminCatalogue::deleteSinger(qint64 id) {
    db_.execute(QStringLiteral("delete from singer where sg_id=?"), {id});
}

// Only existence matters, so the query stops at the first hidden row.
bool AdminCatalogue::anySingerHidden() {
    return db_.queryOne(QStringLiteral("select sg_hide from singer where sg_hide=1 limit 1")).has_value();
}

int AdminCatalogue::hideSingersWithoutSongs() {
    // The singer lists are parsed here rather than pasted into the statement: a list that is
    // empty or holds something other than numbers simply names nobody.
    QSet<qint64> inUse;
    // `distinct` skips repeated lists such as many solo songs by one singer; the set then merges
    // ids shared across lists, so each id is inserted once.
    for (const Row &row : db_.query(QStringLiteral("select distinct s_singer from song")))
        for (qint64 id : singerIdsIn(row.value(0).toString()))
            inUse.insert(id);
    int changed = 0;
    db_.transaction([&] {
        // A temporary table of this connection; both engines look for an unqualified name among
        // the temporary tables first. Made unprepared: PostgreSQL does not prepare it.
        db_.executeScript(QStringLiteral("create temp table if not exists singer_in_use(id bigint primary key);"));
        // `if not exists` keeps the table, and its rows, from an earlier call on this connection,
        // so it is emptied before refilling.
        db_.execute(QStringLiteral("delete from singer_in_use"));
        for (qint64 id : inUse)
            db_.execute(QStringLiteral("insert into singer_in_use(id) values(?)"), {id});
        // When no song names anyone, the table is empty and every singer is hidden.
        changed = db_.execute(
            QStringLiteral("update singer set sg_hide=1 where sg_id not in (select id from singer_in_use)"));
    });
    return changed;
}

// Clears every flag, which undoes `hideSingersWithoutSongs` completely.
void AdminCatalogue::showAllSingers() { db_.execute(QStringLiteral("update singer set sg_hide=0")); }

QStringList AdminCatalogue::singerNames() {
    QStringList names;
    for (const Row &row : db_.query(QStringLiteral("select sg_name from singer order by sg_name")))
        names.append(row.value(0).toString());
    return names;
}

std::optional<QString> AdminCatalogue::singerName(qint64 id) {
    const auto row = db_.queryOne(QStringLiteral("select sg_name from singer where sg_id=?"), {id});
    if (!row)
        return std::nullopt;
    return row->value(0).toString();
}

std::optional<qint64> AdminCatalogue::singerIdByName(const QString &name) {
    // When several singers share a name, the lowest id, the oldest row, is returned.
    const auto row = db_.queryOne(QStringLiteral("select sg_id from singer where sg_name=? order by sg_id limit 1"), {name});
    if (!row)
        return std::nullopt;
    return row->value(0).toLongLong();
}

qint64 AdminCatalogue::addScannedSinger(const QString &name, const QString &nameShort, const QString &picfile) {
    return db_.insert(QStringLiteral("insert into singer(sg_name,sg_name_short,sg_picfile) values(?,?,?)"),
                      {name, nameShort, picfile});
}

void AdminCatalogue::loadSongGrid(Grid &grid, qint64 singerId) {
    // The singer column holds text lists, so the id is compared as text. For id 12, the three
    // patterns match "12", "12,34" and "34,12".
    const QString id = QString::number(singerId);
    grid.load(db_.run(
        QStringLiteral("select s_id as 编号,s_name as 歌曲名,s_name_short as 歌名简称,s_language as 歌曲语言,"
                       "s_type as 歌曲类型,s_sing_channel as 原唱声道,s_music_channel as 伴唱声道,"
                       "s_volume as 相对音量,s_songfile as 歌曲文件 from song "
                       "where s_singer=? or s_singer like ? or s_singer like ? order by s_id desc"),
        {id, id + QStringLiteral(",%"), QStringLiteral("%,") + id}));
}

// Counts every song row, including songs whose singers are hidden.
qint64 AdminCatalogue::songTotal() { return db_.scalar(QStringLiteral("select count(*) from song")).toLongLong(); }

QString AdminCatalogue::songSingerList(qint64 songId) {
    return db_.scalar(QStringLiteral("select s_singer from song where s_id=?"), {songId}).toString();
}

qint64 AdminCatalogue::addSong(const SongRecord &s) {
    return db_.insert(QStringLiteral("insert into song(s_singer,s_name,s_name_short,s_language,s_type,s_sing_channel,"
                                     "s_music_channel,s_volume,s_songfile) values(?,?,?,?,?,?,?,?,?)"),
                      {s.singer, s.name, s.name_short, s.language, s.type, s.sing_channel, s.music_channel, s.volume,
                       s.songfile});
}

void AdminCatalogue::correctSong(qint64 id, const SongRecord &s) {
    db_.execute(QStringLiteral("update song set s_singer=?,s_name=?,s_name_short=?,s_language=?,s_type=?,"
                               "s_sing_channel=?,s_music_channel=?,s_volume=?,s_songfile=? where s_id=?"),
                {s.singer, s.name, s.name_short, s.language, s.type, s.sing_channel, s.music_channel, s.volume,
                 s.songfile, id});
}

void AdminCatalogue::deleteSong(qint64 id) { db_.execute(QStringLiteral("delete from song where s_id=?"), {id}); }

} // namespace catalogue
