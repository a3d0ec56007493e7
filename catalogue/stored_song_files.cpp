/*
 * Reads every song row's id, title, file and raw channel values, in id order.
 */
#include "stored_song_files.h"

namespace catalogue {

std::vector<StoredSongFile> storedSongFiles(Database &db) {
    std::vector<StoredSongFile> songs;
    const Rows rows = db.query(QStringLiteral(
        "select s_id, s_name, s_songfile, s_sing_channel, s_music_channel from song order by s_id"));
    songs.reserve(rows.size());
    // The channels stay QVariants exactly as stored, so empty or non-numeric values reach the
    // checker unchanged.
    for (const Row &row : rows)
        songs.push_back({row.value(0).toLongLong(), row.text(QStringLiteral("s_name")),
                         row.text(QStringLiteral("s_songfile")), row.value(QStringLiteral("s_sing_channel")),
                         row.value(QStringLiteral("s_music_channel"))});
    return songs;
}

} // namespace catalogue
