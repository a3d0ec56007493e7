#pragma once
// What the catalogue keeps about a song's file beside the song (song_loudness, song_melody):
// a table keyed by s_id whose `songfile` names the file the row was made from (s_songfile as
// it was). A row counts while it names the file the song has now; a song whose file changed
// is read again. These are the songs such a table lacks, and the ones it has.

#include "database.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace catalogue {

struct SongToRead {
    qint64 id = 0;          // s_id
    QString title;          // s_name
    QString songfile;       // s_songfile as stored
    QVariant sing_channel;  // s_sing_channel as stored
    QVariant music_channel; // s_music_channel as stored
};

// `table` is one of the catalogue's own table names, never a value from outside.
// Every song whose present file has no row in `table`, in id order.
std::vector<SongToRead> songsNotIn(Database &db, const QString &table);
// Songs whose present file has a row in `table`.
qint64 songsIn(Database &db, const QString &table);

} // namespace catalogue
