/*
 * Keeps one song_loudness row per song, creating the table in the constructor, and reads it back
 * only through joins that match the row's songfile against the song's present s_songfile, so a
 * measurement of an older file reads as missing. record writes or replaces that row, while
 * measurement, loudnessOfMeasuredSongs, unmeasured and measuredCount read it; setVolume alone
 * touches the song table.
 */
#include "loudness_store.h"

namespace catalogue {

LoudnessStore::LoudnessStore(Database &db) : db_(db) {
    // Unprepared: PostgreSQL does not prepare a statement that makes a table.
    db_.executeScript(QStringLiteral("create table if not exists song_loudness("
                                     "s_id integer primary key, lufs real, songfile text, measured_at text);"));
}

void LoudnessStore::record(qint64 songId, const QString &songfile, std::optional<double> lufs,
                           const QDateTime &measuredAt) {
    // A silent song is stored as NULL in lufs, built as a null QVariant of type Double rather than
    // an invalid one.
    const QVariant value = lufs ? QVariant(*lufs) : QVariant(QMetaType(QMetaType::Double));
    // The upsert on the s_id key keeps one row per song: measuring again overwrites lufs, songfile
    // and time, so the row then names the newest file.
    db_.execute(QStringLiteral("insert into song_loudness(s_id, lufs, songfile, measured_at) values(?, ?, ?, ?) "
                               "on conflict(s_id) do update set lufs = excluded.lufs, songfile = excluded.songfile, "
                               "measured_at = excluded.measured_at"),
                {songId, value, songfile, measuredAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))});
}

std::optional<std::optional<double>> LoudnessStore::measurement(qint64 songId) {
    const auto row = db_.queryOne(QStringLiteral("select lufs from song_loudness, song where song_loudness.s_id = ? "
                                                 "and song.s_id = song_loudness.s_id and songfile = s_songfile"),
                                  {songId});
    // No row, or a row for a file the song no longer has, is "not measured"; a NULL lufs is
    // "measured and silent".
    if (!row)
        return std::nullopt;
    if (row->value(0).isNull())
        return std::optional<double>();
    return std::optional<double>(row->value(0).toDouble());
}

std::vector<SongToMeasure> LoudnessStore::unmeasured() { return songsNotIn(db_, QStringLiteral("song_loudness")); }

std::vector<std::pair<qint64, double>> LoudnessStore::loudnessOfMeasuredSongs() {
    std::vector<std::pair<qint64, double>> songs;
    const Rows rows = db_.query(QStringLiteral(
        "select song.s_id, lufs from song join song_loudness on song_loudness.s_id = song.s_id "
        "and song_loudness.songfile = song.s_songfile where lufs is not null order by song.s_id"));
    songs.reserve(rows.size());
    for (const Row &row : rows)
        songs.emplace_back(row.value(0).toLongLong(), row.value(1).toDouble());
    return songs;
}

qint64 LoudnessStore::measuredCount() { return songsIn(db_, QStringLiteral("song_loudness")); }

void LoudnessStore::setVolume(qint64 songId, int volume) {
    db_.execute(QStringLiteral("update song set s_volume = ? where s_id = ?"), {volume, songId});
}

} // namespace catalogue
