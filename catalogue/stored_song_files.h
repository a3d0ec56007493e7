#pragma once
// Every song's file and channel choice, for checking the song files against the catalogue.

#include "database.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace catalogue {

struct StoredSongFile {
    qint64 id = 0;           // s_id
    QString title;           // s_name
    QString songfile;        // s_songfile as stored
    QVariant sing_channel;   // s_sing_channel as stored (may be empty or not a number)
    QVariant music_channel;  // s_music_channel as stored
};

// Every song, in id order.
std::vector<StoredSongFile> storedSongFiles(Database &db);

} // namespace catalogue
