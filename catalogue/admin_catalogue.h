#pragma once
// Everything the staff program reads from and writes to the catalogue: the singer and song
// grids, singer and song records, the hide rule and the picture-folder scan's inserts.
// Every value is a bound parameter. The forms read grid rows through the column names below.

#include "database.h"
#include "grid.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <optional>

namespace catalogue {

// Column names of the singer grid.
namespace singer_grid {
inline const QString kId = QStringLiteral("编号");
inline const QString kName = QStringLiteral("歌星姓名");
inline const QString kNameShort = QStringLiteral("姓名简称");
inline const QString kKind = QStringLiteral("歌星类型");
inline const QString kPicture = QStringLiteral("歌星图片");
} // namespace singer_grid

// Column names of the song grid.
namespace song_grid {
inline const QString kId = QStringLiteral("编号");
inline const QString kName = QStringLiteral("歌曲名");
inline const QString kNameShort = QStringLiteral("歌名简称");
inline const QString kLanguage = QStringLiteral("歌曲语言");
inline const QString kType = QStringLiteral("歌曲类型");
inline const QString kSingChannel = QStringLiteral("原唱声道");
inline const QString kMusicChannel = QStringLiteral("伴唱声道");
inline const QString kVolume = QStringLiteral("相对音量");
inline const QString kFile = QStringLiteral("歌曲文件");
} // namespace song_grid

struct SingerRecord {
    QString name;
    QString name_short;
    int kind = 1;
    QString picfile;
};

struct SongRecord {
    QString singer; // "12" or, for a duet, "12,34"
    QString name;
    QString name_short;
    int language = 1;
    int type = 0;
    int sing_channel = 0;
    int music_channel = 1;
    int volume = 100;
    QString songfile;
};

class AdminCatalogue {
public:
    explicit AdminCatalogue(Database &db) : db_(db) {}

    Database &database() { return db_; }

    // The singer grid, newest first, read into `grid`.
    void loadSingerGrid(Grid &grid);
    qint64 addSinger(const SingerRecord &singer);
    void correctSinger(qint64 id, const SingerRecord &singer);
    void deleteSinger(qint64 id);
    bool anySingerHidden();
    // Hides every singer whose id occurs in no song's singer list; returns the rows changed.
    // Singers that do occur keep their flag. Lists that are empty or hold no numbers count
    // for nobody.
    int hideSingersWithoutSongs();
    void showAllSingers();
    // Every singer name in name order (hidden singers too).
    QStringList singerNames();
    std::optional<QString> singerName(qint64 id);
    std::optional<qint64> singerIdByName(const QString &name);
    // A singer found by the picture-folder scan; kind and hide flag take their defaults.
    qint64 addScannedSinger(const QString &name, const QString &nameShort, const QString &picfile);

    // The songs of one singer (solo, or either partner of a duet), newest first, read into `grid`.
    void loadSongGrid(Grid &grid, qint64 singerId);
    qint64 songTotal();
    // The stored singer list of a song; empty when the song or the value is missing.
    QString songSingerList(qint64 songId);
    qint64 addSong(const SongRecord &song);
    void correctSong(qint64 id, const SongRecord &song);
    void deleteSong(qint64 id);

private:
    Database &db_;
};

// The ids named in a stored singer list ("12", "12,34"); entries that are not numbers are left out.
QList<qint64> singerIdsIn(const QString &singerList);

} // namespace catalogue
