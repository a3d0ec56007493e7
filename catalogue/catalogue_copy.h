#pragma once
// Moving a room's catalogue into a house catalogue: the singers and songs of a catalogue file
// copied onto the server with their ids (a song's singer list names singer ids), many rows a
// statement. The queue and the pinyin table are not copied.

#include <QtGlobal>

namespace catalogue {

class Database;

struct CopyCounts {
    qint64 singers = 0;
    qint64 songs = 0;
};

// Copies into the empty catalogue `to` inside the caller's transaction; the server's triggers
// make the derived singer rows, and new rows on the server take ids after the copied ones.
CopyCounts copySongsAndSingers(Database &from, Database &to);

} // namespace catalogue
