#pragma once
// The scores the room's singers earned, kept beside the catalogue's own tables (made when
// missing, on a catalogue file and on a house's server): one row per song sung in a room, with
// the room's name ("" for a room alone; a house's rooms share the server), the song, its title
// as it was, the time, the score 0..100 or none, its word and the reason for none.
//
// The room's group: the guests since the room last emptied its queue. startGroup() keeps that
// moment in room_group, so a room restarted in the middle of an evening keeps its group's
// scores. A room that has never emptied its queue counts its group from the start of the night.
// The night: from 06:00 local time (the last 06:00 at or before now) to the next 06:00, so a
// night's singing past midnight stays one night. The best of the night: the highest score sung
// in this room during the night; of equal scores, the first one sung.
// Times are the room PC's local time, stored as text in time order ("yyyy-MM-dd HH:mm:ss.zzz");
// each room compares only its own rows.
//
//   catalogue::ScoreStore scores(db);
//   scores.record(room, {songId, title, QDateTime::currentDateTime(), 87, "很棒", {}});
//   for (const auto &sung : scores.groupScores(room)) ...

#include "database.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace catalogue {

struct SungSong {
    qint64 song_id = 0;
    QString title;
    QDateTime sung_at;
    std::optional<int> score; // empty: not scored, `reason` says why
    QString word;
    QString reason;
};

class ScoreStore {
public:
    static constexpr int kNightStartHour = 6;
    // The group's list holds at most this many songs, the latest ones.
    static constexpr int kMaxGroupSongs = 200;

    // Makes room_score and room_group when they are missing; throws DbError when that fails.
    explicit ScoreStore(Database &db);

    void record(const QString &room, const SungSong &sung);
    // The room emptied its queue at `at`: a new group begins.
    void startGroup(const QString &room, const QDateTime &at = QDateTime::currentDateTime());
    // When the room's present group began (the start of the night when it never emptied its queue).
    QDateTime groupStart(const QString &room, const QDateTime &now = QDateTime::currentDateTime());
    // The songs sung by the room's present group, the latest first.
    std::vector<SungSong> groupScores(const QString &room, const QDateTime &now = QDateTime::currentDateTime());
    // The night's best score in the room, or none when nothing was scored this night.
    std::optional<SungSong> bestOfTheNight(const QString &room, const QDateTime &now = QDateTime::currentDateTime());
    // The last 06:00 local time at or before `now`.
    static QDateTime nightStart(const QDateTime &now);

private:
    Database &db_;
};

} // namespace catalogue
