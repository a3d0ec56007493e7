#pragma once
// The content of the demo installation: its singers and songs, fixed and repeatable, so that
// every run writes the same catalogue and the same media.

#include <QString>
#include <QStringList>

#include <vector>

namespace demo {

enum class MediaKind { VideoCd, Dvd }; // .dat (one stereo stream) or .vob (two streams)

struct DemoSinger {
    QString name;
    int kind = 1;        // 1 male, 2 female, 3 band or group
    bool hidden = false; // offered in no singer list; has no songs
    QString picfile;     // file name in <data>/pic, empty for a singer without a picture
    quint32 look = 0;    // seed of the portrait's colours and features
};

struct DemoSong {
    QString title;
    int language = 1;       // s_language 1..6
    int type = 0;           // s_type 0..5 (1 = love duet)
    std::vector<int> singers; // indexes into DemoPlan::singers: one, or two for a duet
    MediaKind media = MediaKind::VideoCd;
    int sing_channel = 0;   // side (.dat) or stream (.vob) carrying the original vocal
    int music_channel = 1;  // side or stream carrying the accompaniment
    int volume = 100;       // s_volume, percent
    qint64 hit = 0;         // s_hit, spread so that "most played" orders something
    QString songfile;       // file name in the data folder
    QStringList lyrics;     // the caption lines shown during the song
    quint32 tune = 0;       // seed of the melody, key and tempo
};

struct DemoPlan {
    std::vector<DemoSinger> singers;
    std::vector<DemoSong> songs;
};

// The full demo: 26 singers (two of them hidden), over 120 songs in both file kinds.
DemoPlan fullPlan();

} // namespace demo
