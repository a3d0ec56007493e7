#pragma once
// Everything the room program reads from and writes to the catalogue: the song lists,
// the queue ("vod") and the singer wall. Screens call these; none of them holds SQL.

#include "database.h"
#include "room_statements.h"
#include "songs.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace catalogue {

// A song read by a statement that selects songColumns().
Song songFrom(const Row &row);

struct QueueEntry {
    qint64 queue_id = 0; // v_id
    Song song;
    QString singers;     // the singer text the lists show (RoomCatalogue::singerNames)
};

// A queue row read with v_id, the song columns and singer_names.
QueueEntry queueEntryFrom(const Row &row);

// A list row read with the song columns, singer_names and waiting.
ListedSong listedSongFrom(const Row &row);

class RoomCatalogue {
public:
    // Songs a list shows at most (most played first).
    static constexpr int kListLimit = kSongListLimit;

    // The room `room` of a house ("" for a one-room installation): every queue statement
    // reads and writes that room's rows only.
    explicit RoomCatalogue(Database &db, const QString &room = QString()) : db_(db), room_(roomValue(room)) {}

    const QString &room() const { return room_; }

    // The song list of a selection: up to kListLimit songs, most played first. A list_mode
    // outside 1..7 gives an empty list.
    std::vector<Song> songList(const SongSelection &selection);
    // The same list as the screen shows it: each song with its singer text (singerNames) and
    // whether it waits in this room (isWaiting), read in one statement (on a file, after the
    // route probe of a list that has one) however many rows it holds.
    std::vector<ListedSong> listedSongList(const SongSelection &selection);

    // Head of the queue: the first waiting row in queue order whose song exists.
    std::optional<QueueEntry> queueHead();
    // Background play: the song with the smallest s_id above `afterId`, wrapping round to the
    // smallest s_id; nothing when the catalogue has no songs.
    std::optional<Song> nextSongAfter(qint64 afterId);
    std::optional<Song> song(qint64 id);

    // Waiting queue rows (not started) joined with their songs, in queue order.
    std::vector<QueueEntry> waitingQueue();
    // Whether the song has a waiting queue row (shown red in the lists).
    bool isWaiting(qint64 songId);

    qint64 orderSong(qint64 songId);                       // new queue row; returns v_id
    void markStarted(qint64 queueId);                      // v_iscompleted = 1, v_starttime = now
    void raiseHit(qint64 songId);                          // s_hit + 1, in one statement
    void removeFromQueue(qint64 queueId);
    // Moves the row to the front at the catalogue's clock (the server's in a house), later than
    // any earlier move of this room.
    void moveToFront(qint64 queueId);
    void moveToFront(qint64 queueId, const QDateTime &when); // v_firsttime = when (milliseconds kept)
    void clearQueue();                                     // every row of the room, waiting and started

    // sg_name of the singer whose id is `id` written in decimal; empty when there is none or
    // `id` is not a number.
    QString singerName(const QString &id);
    // The singer text of a list row: for a love duet (type 1) with exactly two ids the two
    // names joined by one blank, otherwise singerName(s_singer).
    QString singerNames(const Song &song);

    // Visible (sg_hide = 0) singers of one kind, newest (highest sg_id) first, page by page.
    struct SingerPage {
        std::vector<Singer> singers;
        int page = 1;
        int page_count = 0;
    };
    SingerPage visibleSingers(int kind, int page, int pageSize = 8);

    // The room's waiting songs (as waitingQueue() lists them), counted in one statement.
    int waitingCount();
    // A text that changes whenever the room's queue changes, whoever changes it (this room,
    // another program on the same catalogue): a song ordered, removed, moved to the front or
    // started, the queue emptied, a queued song deleted from the catalogue. One aggregate
    // statement over the room's queue rows; nothing is listed.
    QString queueVersion();

private:
    // The way to read the selection's list (a route probe on a file when it has one).
    ListRoute routeOf(const SongSelection &selection);

    Database &db_;
    QString room_;
};

} // namespace catalogue
