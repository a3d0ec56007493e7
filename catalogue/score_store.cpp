/*
 * Keeps each room's sung songs in room_score and the moment its group began in room_group.
 * record() writes the rows, and startGroup() upserts the group start. groupStart() reads that
 * start and falls back to nightStart(). groupScores() and bestOfTheNight() then select rows whose
 * text time lies at or after those moments. Every time goes through stored() and readTime() in one
 * fixed format, and roomKey() turns a null room name into "" so that no bind becomes NULL.
 */
#include "score_store.h"

namespace catalogue {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Every part of the format is zero-padded and fixed in width, so comparing the stored text in SQL
// orders rows by time. The conversion to local time makes all of a room's rows use the same clock.
QString stored(const QDateTime &time) { return time.toLocalTime().toString(kTimeFormat); }

QDateTime readTime(const QVariant &value) { return QDateTime::fromString(value.toString(), kTimeFormat); }

// A room alone is "" (never NULL: a null QString binds as NULL).
QString roomKey(const QString &room) { return room.isNull() ? QString(QLatin1String("")) : room; }

const QString kColumns = QStringLiteral("s_id, title, sung_at, score, word, reason");

// Reads by column position, so the indices must follow the order of kColumns. A NULL score leaves
// `score` empty.
SungSong sungOf(const Row &row) {
    SungSong sung;
    sung.song_id = row.value(0).toLongLong();
    sung.title = row.value(1).toString();
    sung.sung_at = readTime(row.value(2));
    if (!row.value(3).isNull())
        sung.score = row.value(3).toInt();
    sung.word = row.value(4).toString();
    sung.reason = row.value(5).toString();
    return sung;
}

} // namespace

// "if not exists" lets each ScoreStore construction run the script again without harm. The (room,
// sung_at) index serves the room-and-time filters below.
ScoreStore::ScoreStore(Database &db) : db_(db) {
    // Unprepared: PostgreSQL does not prepare a statement that makes a table.
    db_.executeScript(QStringLiteral(
        "create table if not exists room_score(room text not null, s_id bigint, title text, sung_at text not null, "
        "score integer, word text, reason text);\n"
        "create index if not exists room_score_by_room on room_score(room, sung_at);\n"
        "create table if not exists room_group(room text primary key, started_at text not null);\n"));
}

void ScoreStore::record(const QString &room, const SungSong &sung) {
    // A song without a score binds a typed null Int, so the column stores NULL rather than 0.
    const QVariant score = sung.score ? QVariant(*sung.score) : QVariant(QMetaType(QMetaType::Int));
    db_.execute(QStringLiteral("insert into room_score(room, s_id, title, sung_at, score, word, reason) "
                               "values(?, ?, ?, ?, ?, ?, ?)"),
                {roomKey(room), sung.song_id, sung.title, stored(sung.sung_at), score, sung.word, sung.reason});
}

// room is room_group's primary key, so each room keeps a single row. A later startGroup replaces
// the earlier start.
void ScoreStore::startGroup(const QString &room, const QDateTime &at) {
    db_.execute(QStringLiteral("insert into room_group(room, started_at) values(?, ?) "
                               "on conflict(room) do update set started_at = excluded.started_at"),
                {roomKey(room), stored(at)});
}

QDateTime ScoreStore::groupStart(const QString &room, const QDateTime &now) {
    // A value that is invalid or null means no group start was kept, so the group counts from the
    // start of the night.
    const QVariant started = db_.scalar(QStringLiteral("select started_at from room_group where room = ?"), {roomKey(room)});
    return started.isValid() && !started.isNull() ? readTime(started) : nightStart(now);
}

std::vector<SungSong> ScoreStore::groupScores(const QString &room, const QDateTime &now) {
    // The latest songs come first, and the limit keeps only the newest kMaxGroupSongs of the
    // group.
    const Rows rows = db_.query(QStringLiteral("select %1 from room_score where room = ? and sung_at >= ? "
                                               "order by sung_at desc limit ?")
                                    .arg(kColumns),
                                {roomKey(room), stored(groupStart(room, now)), kMaxGroupSongs});
    std::vector<SungSong> songs;
    songs.reserve(rows.size());
    for (const Row &row : rows)
        songs.push_back(sungOf(row));
    return songs;
}

// Rows without a score are left out. Ties on score go to the earlier sung_at: two scores of 90 at
// 21:00 and 23:00 give the 21:00 row.
std::optional<SungSong> ScoreStore::bestOfTheNight(const QString &room, const QDateTime &now) {
    const auto row = db_.queryOne(QStringLiteral("select %1 from room_score where room = ? and sung_at >= ? "
                                                 "and sung_at <= ? and score is not null "
                                                 "order by score desc, sung_at limit 1")
                                      .arg(kColumns),
                                  {roomKey(room), stored(nightStart(now)), stored(now)});
    if (!row)
        return std::nullopt;
    return sungOf(*row);
}

// With now at 02:30 on the 5th, 06:00 on the 5th is later, so the start becomes 06:00 on the 4th.
// With now at exactly 06:00, the start is that same 06:00.
QDateTime ScoreStore::nightStart(const QDateTime &now) {
    const QDateTime local = now.toLocalTime();
    QDateTime start(local.date(), QTime(kNightStartHour, 0));
    if (start > local)
        start = start.addDays(-1);
    return start;
}

} // namespace catalogue
