/*
 * Turns the room's catalogue requests into bound statements and their rows into Song, QueueEntry,
 * ListedSong and Singer values. Song lists get their statements from room_statements, after
 * routeOf has chosen how SQLite reads them; queue reads and writes are limited to room_. The room
 * value is fixed at construction and shared by every queue statement. Lookups run one statement
 * each, except nextSongAfter, which may need two.
 */
#include "room_catalogue.h"

#include <limits>

namespace catalogue {

namespace {

// A fixed-width layout with milliseconds, so the text sorts as the time does; the queue order
// sorts v_firsttime as stored.
const QString kFirstTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

} // namespace

// Reads the columns of kSongColumns by name. The channels and volume pass 0, 1 and 100 as the
// integer reader's second argument.
Song songFrom(const Row &row) {
    Song s;
    s.id = row.integer(QStringLiteral("s_id"));
    s.name = row.text(QStringLiteral("s_name"));
    s.name_short = row.text(QStringLiteral("s_name_short"));
    s.singer = row.text(QStringLiteral("s_singer"));
    s.language = int(row.integer(QStringLiteral("s_language")));
    s.type = int(row.integer(QStringLiteral("s_type")));
    s.sing_channel = int(row.integer(QStringLiteral("s_sing_channel"), 0));
    s.music_channel = int(row.integer(QStringLiteral("s_music_channel"), 1));
    s.volume = int(row.integer(QStringLiteral("s_volume"), 100));
    s.songfile = row.text(QStringLiteral("s_songfile"));
    s.hit = row.integer(QStringLiteral("s_hit"));
    return s;
}

QueueEntry queueEntryFrom(const Row &row) {
    return QueueEntry{row.integer(QStringLiteral("v_id")), songFrom(row), row.text(QStringLiteral("singer_names"))};
}

ListedSong listedSongFrom(const Row &row) {
    return {songFrom(row), row.text(QStringLiteral("singer_names")), row.value(QStringLiteral("waiting")).toBool()};
}

namespace {

std::vector<Song> songsFrom(const Rows &rows) {
    std::vector<Song> songs;
    songs.reserve(rows.size());
    for (const Row &row : rows)
        songs.push_back(songFrom(row));
    return songs;
}

// Only a whole decimal number gives an id, so text like "12a" or "" ends singerName before any
// query runs.
std::optional<qint64> parseId(const QString &text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

// A probe counts matches only up to kRouteProbeLimit. Reaching it means that matches are common,
// so walking the play-count index fills the list soonest. Fewer matches are read and sorted
// directly. Without a probe (on the server, or when the mode fixes the route), an undecided
// knownRoute falls back to Matches.
ListRoute RoomCatalogue::routeOf(const SongSelection &selection) {
    if (const Statement probe = songListProbe(selection, db_.dialect()); !probe.sql.isEmpty())
        return db_.scalar(probe.sql, probe.params).toInt() >= kRouteProbeLimit ? ListRoute::MostPlayed : ListRoute::Matches;
    return knownRoute(selection).value_or(ListRoute::Matches);
}

std::vector<Song> RoomCatalogue::songList(const SongSelection &selection) {
    const Statement statement = songListStatement(selection, routeOf(selection), db_.dialect());
    // An empty statement stands for a list_mode outside 1..7.
    if (statement.sql.isEmpty())
        return {};
    return songsFrom(db_.query(statement.sql, statement.params));
}

std::vector<ListedSong> RoomCatalogue::listedSongList(const SongSelection &selection) {
    const Statement statement = listedSongListStatement(selection, routeOf(selection), room_, db_.dialect());
    if (statement.sql.isEmpty())
        return {};
    std::vector<ListedSong> songs;
    for (const Row &row : db_.query(statement.sql, statement.params))
        songs.push_back(listedSongFrom(row));
    return songs;
}

std::vector<QueueEntry> RoomCatalogue::waitingQueue() {
    const Statement statement = waitingQueueStatement(room_, db_.dialect());
    const Rows rows = db_.query(statement.sql, statement.params);
    std::vector<QueueEntry> entries;
    entries.reserve(rows.size());
    for (const Row &row : rows)
        entries.push_back(queueEntryFrom(row));
    return entries;
}

std::optional<QueueEntry> RoomCatalogue::queueHead() {
    const Statement statement = waitingQueueStatement(room_, db_.dialect());
    // The waiting statement ends in the queue order, so the first row is the head. Its join drops
    // rows whose song has been deleted.
    const auto row = db_.queryOne(statement.sql + QStringLiteral(" limit 1"), statement.params);
    if (!row)
        return std::nullopt;
    return queueEntryFrom(*row);
}

// Example: with s_ids 3, 7 and 9, afterId 9 finds nothing above it, and the second pass, above the
// lowest qint64, returns 3. An empty catalogue fails both passes.
std::optional<Song> RoomCatalogue::nextSongAfter(qint64 afterId) {
    // Past the highest s_id the catalogue starts again from its first song.
    for (const qint64 after : {afterId, std::numeric_limits<qint64>::min()}) {
        const Statement statement = nextSongStatement(after);
        if (const auto row = db_.queryOne(statement.sql, statement.params))
            return songFrom(*row);
    }
    return std::nullopt;
}

std::optional<Song> RoomCatalogue::song(qint64 id) {
    const Statement statement = songStatement(id);
    const auto row = db_.queryOne(statement.sql, statement.params);
    if (!row)
        return std::nullopt;
    return songFrom(*row);
}

bool RoomCatalogue::isWaiting(qint64 songId) {
    const Statement statement = waitingCheckStatement(songId, room_);
    return db_.queryOne(statement.sql, statement.params).has_value();
}

qint64 RoomCatalogue::orderSong(qint64 songId) {
    // Returns the new row's id, the queue_id that the other queue calls take.
    return db_.insert(QStringLiteral("insert into vod(v_song, v_room) values(?, ?)"), {songId, room_});
}

void RoomCatalogue::markStarted(qint64 queueId) {
    // v_room in the condition keeps one room from starting another room's row, even when given its
    // v_id.
    db_.execute(QStringLiteral("update vod set v_iscompleted = 1, v_starttime = %1 where v_id = ? and v_room = ?")
                    .arg(db_.dialect().now()),
                {queueId, room_});
}

void RoomCatalogue::raiseHit(qint64 songId) {
    db_.execute(QStringLiteral("update song set s_hit = s_hit + 1 where s_id = ?"), {songId});
}

void RoomCatalogue::removeFromQueue(qint64 queueId) {
    db_.execute(QStringLiteral("delete from vod where v_id = ? and v_room = ?"), {queueId, room_});
}

void RoomCatalogue::moveToFront(qint64 queueId) {
    // The SQL after the move time holds two placeholders, so the first room_ binds a placeholder
    // inside the dialect's moveTime() text. The parameter order must follow the text's order.
    db_.execute(QStringLiteral("update vod set v_firsttime = %1 where v_id = ? and v_room = ?").arg(db_.dialect().moveTime()),
                {room_, queueId, room_});
}

void RoomCatalogue::moveToFront(qint64 queueId, const QDateTime &when) {
    db_.execute(QStringLiteral("update vod set v_firsttime = ? where v_id = ? and v_room = ?"),
                {when.toString(kFirstTimeFormat), queueId, room_});
}

void RoomCatalogue::clearQueue() { db_.execute(QStringLiteral("delete from vod where v_room = ?"), {room_}); }

QString RoomCatalogue::singerName(const QString &id) {
    const auto number = parseId(id);
    if (!number)
        return {};
    return db_.scalar(QStringLiteral("select sg_name from singer where sg_id = ?"), {*number}).toString();
}

QString RoomCatalogue::singerNames(const Song &song) {
    // Only a duet with exactly two ids is split. Any other s_singer is looked up whole as one id.
    if (song.type == 1) {
        const QStringList ids = duetIds(song.singer);
        if (ids.size() == 2)
            return singerName(ids.at(0)) + QLatin1Char(' ') + singerName(ids.at(1));
    }
    return singerName(song.singer);
}

RoomCatalogue::SingerPage RoomCatalogue::visibleSingers(int kind, int page, int pageSize) {
    const Statement statement = visibleSingersStatement(kind);
    const Page result = db_.queryPage(statement.sql, statement.params, page, pageSize);
    SingerPage out;
    out.page = result.page;
    out.page_count = result.page_count;
    for (const Row &row : result.rows) {
        Singer s;
        s.id = row.integer(QStringLiteral("sg_id"));
        s.name = row.text(QStringLiteral("sg_name"));
        s.name_short = row.text(QStringLiteral("sg_name_short"));
        s.kind = int(row.integer(QStringLiteral("sg_kind"), 1));
        s.picfile = row.text(QStringLiteral("sg_picfile"));
        // sg_hide is kept here, although the statement only returns rows where it is 0.
        s.hide = int(row.integer(QStringLiteral("sg_hide")));
        out.singers.push_back(s);
    }
    return out;
}

int RoomCatalogue::waitingCount() {
    // Joined with song like waitingQueue, so rows whose song was deleted are not counted.
    return db_
        .scalar(QStringLiteral("select count(*) from vod join song on v_song = s_id where v_room = ? and v_iscompleted = 0"),
                {room_})
        .toInt();
}

QString RoomCatalogue::queueVersion() {
    // Row ids are never reused (autoincrement, a sequence): an order raises the highest id, a
    // removal lowers the count and the sum of ids, a start the number started, a move to the
    // front the latest first time (each move is later than the ones before), a song deleted
    // from the catalogue the number of rows with a song.
    const auto row = db_.queryOne(
        QStringLiteral("select count(*) as n, count(s_id) as with_song, coalesce(max(v_id), 0) as last_id, "
                       "coalesce(sum(v_id), 0) as id_sum, coalesce(sum(v_iscompleted), 0) as started, "
                       "max(v_firsttime) as moved from vod left join song on v_song = s_id "
                       "where v_room = ?"),
        {room_});
    if (!row)
        return {};
    // Example: waiting rows 10 and 11 and started row 12 give "3/3/12/33/1/" followed by the
    // latest move time. Any change listed above alters at least one part.
    QStringList parts;
    for (const char *column : {"n", "with_song", "last_id", "id_sum", "started", "moved"})
        parts << row->text(QLatin1String(column));
    return parts.join(QLatin1Char('/'));
}

} // namespace catalogue
