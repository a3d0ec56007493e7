/*
 * Lists or counts songs by whether a side table holds a row for their current file. The song table
 * is joined to `table` on both s_id and songfile. `table` is pasted into the SQL text rather than
 * bound.
 */
#include "song_file_table.h"

namespace catalogue {

std::vector<SongToRead> songsNotIn(Database &db, const QString &table) {
    std::vector<SongToRead> songs;
    // A row made from an older s_songfile does not match the join, so its %1.s_id stays null and
    // the song is listed to be read again.
    const Rows rows = db.query(QStringLiteral("select song.s_id, s_name, s_songfile, s_sing_channel, s_music_channel from song "
                                              "left join %1 on %1.s_id = song.s_id and %1.songfile = song.s_songfile "
                                              "where %1.s_id is null order by song.s_id")
                                   .arg(table));
    songs.reserve(rows.size());
    for (const Row &row : rows)
        songs.push_back({row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(), row.value(3),
                         row.value(4)});
    return songs;
}

qint64 songsIn(Database &db, const QString &table) {
    // The inner join counts only rows whose songfile equals the song's present s_songfile.
    return db.scalar(QStringLiteral("select count(*) from song join %1 on %1.s_id = song.s_id and %1.songfile = song.s_songfile")
                         .arg(table))
        .toLongLong();
}

} // namespace catalogue
