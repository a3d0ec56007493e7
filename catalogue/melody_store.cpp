/*
 * Keeps one song_melody row per song, creating the table in the constructor with a byte column
 * type suited to the dialect, and writes it through one private upsert that the two public
 * recorders call with exactly one of contour and reason non-null. Reads go through presentRow,
 * which joins on the song's present s_songfile, so a row prepared from an older file is treated as
 * absent; melodyOf and notScorableReason then split the row by whether contour is NULL.
 */
#include "melody_store.h"

namespace catalogue {

namespace {
constexpr QLatin1String kTable("song_melody");
} // namespace

MelodyStore::MelodyStore(Database &db) : db_(db) {
    // Unprepared: PostgreSQL does not prepare a statement that makes a table.
    const QString bytes = db_.dialect().isServer() ? QStringLiteral("bytea") : QStringLiteral("blob");
    db_.executeScript(QStringLiteral("create table if not exists song_melody("
                                     "s_id integer primary key, songfile text, contour %1, reason text, prepared_at text);")
                          .arg(bytes));
}

void MelodyStore::record(qint64 songId, const QString &songfile, const QVariant &contour, const QVariant &reason,
                         const QDateTime &preparedAt) {
    // Overwriting all columns on conflict clears a former melody or reason when a song changes
    // between scorable and not.
    db_.execute(QStringLiteral("insert into song_melody(s_id, songfile, contour, reason, prepared_at) values(?, ?, ?, ?, ?) "
                               "on conflict(s_id) do update set songfile = excluded.songfile, contour = excluded.contour, "
                               "reason = excluded.reason, prepared_at = excluded.prepared_at"),
                {songId, songfile, contour, reason, preparedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))});
}

void MelodyStore::recordMelody(qint64 songId, const QString &songfile, const QByteArray &contour,
                               const QDateTime &preparedAt) {
    record(songId, songfile, contour, QVariant(QMetaType(QMetaType::QString)), preparedAt);
}

void MelodyStore::recordNotScorable(qint64 songId, const QString &songfile, const QString &reason,
                                    const QDateTime &preparedAt) {
    record(songId, songfile, QVariant(QMetaType(QMetaType::QByteArray)), reason, preparedAt);
}

std::optional<Row> MelodyStore::presentRow(qint64 songId) {
    return db_.queryOne(QStringLiteral("select contour, reason from song_melody, song where song_melody.s_id = ? "
                                       "and song.s_id = song_melody.s_id and songfile = s_songfile"),
                        {songId});
}

std::optional<QByteArray> MelodyStore::melodyOf(qint64 songId) {
    const auto row = presentRow(songId);
    // A NULL contour marks a not-scorable row, so it gives no melody.
    if (!row || row->value(0).isNull())
        return std::nullopt;
    return row->value(0).toByteArray();
}

std::optional<QString> MelodyStore::notScorableReason(qint64 songId) {
    const auto row = presentRow(songId);
    // Only a row without a contour carries a reason.
    if (!row || !row->value(0).isNull())
        return std::nullopt;
    return row->value(1).toString();
}

std::vector<SongToRead> MelodyStore::unprepared() { return songsNotIn(db_, kTable); }

qint64 MelodyStore::preparedCount() { return songsIn(db_, kTable); }

} // namespace catalogue
