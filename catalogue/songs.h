#pragma once
// Catalogue rows as the programs use them.

#include <QString>
#include <QStringList>

namespace catalogue {

// `text` as the catalogue compares text (COLLATE NOCASE): ASCII letters without regard to
// case, every other character as it is. Two names are the same when these are equal.
QString comparableText(const QString &text);

struct Song {
    qint64 id = 0;          // s_id
    QString name;           // s_name
    QString name_short;     // s_name_short
    QString singer;         // s_singer: one sg_id, or two joined by "," for a duet
    int language = 0;       // s_language 1..6
    int type = 0;           // s_type 0..5 (1 = love duet)
    int sing_channel = 0;   // s_sing_channel
    int music_channel = 1;  // s_music_channel
    int volume = 100;       // s_volume, percent
    QString songfile;       // s_songfile, relative to the data folder
    qint64 hit = 0;         // s_hit
};

struct Singer {
    qint64 id = 0;          // sg_id
    QString name;           // sg_name
    QString name_short;     // sg_name_short
    int kind = 1;           // sg_kind 1 male, 2 female, 3 band or group
    QString picfile;        // sg_picfile, relative to <data folder>/pic
    int hide = 0;           // sg_hide
};

// A song as a list shows it: the row, its singers' names (both partners of a duet, as
// RoomCatalogue::singerNames gives them) and whether it waits in the room's queue.
struct ListedSong {
    Song song;
    QString singers;
    bool waiting = false;
};

// The ids of a duet: exactly two ids when `singer` is "a,b" with both numbers, else empty.
QStringList duetIds(const QString &singer);

} // namespace catalogue
