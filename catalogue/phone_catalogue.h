#pragma once
// What the room's phone page reads beyond the room's own lists: songs found by typing (title
// initials, title text, singer name), a singer's songs and one visible singer, page by page.
// The screens' lists stay in RoomCatalogue; both share the song columns and the queue.

#include "database.h"
#include "room_statements.h"
#include "songs.h"

#include <optional>
#include <vector>

namespace catalogue {

// One page of songs, most played first, and whether another page follows.
struct SongPage {
    std::vector<ListedSong> songs;
    int page = 1;
    bool more = false;
};

class PhoneCatalogue {
public:
    // Bounds of what one request may ask for: a page holds at most kMaxPageSize songs and
    // pages beyond kMaxPage are not read (a guest never pages that far; a script gains nothing).
    static constexpr int kMaxPageSize = 50;
    static constexpr int kMaxPage = 100;

    // The lists of the room `room` ("" for a one-room installation): a song waits when it has
    // a waiting row of that room.
    explicit PhoneCatalogue(Database &db, const QString &room = QString()) : db_(db), room_(roomValue(room)) {}

    // Songs whose title initials (s_name_short) start with `text`, whose title contains it,
    // or whose singer's name (either partner of a duet) contains it. Every character matches
    // itself ("%" and "_" too), without regard to ASCII case. Empty text: the most played songs.
    SongPage findSongs(const QString &text, int page, int pageSize);
    // Solo songs of the singer and duets that name the singer first or last.
    SongPage singerSongs(qint64 singerId, int page, int pageSize);
    // A singer the room shows (sg_hide = 0); nothing for an unknown or hidden id.
    std::optional<Singer> visibleSinger(qint64 singerId);

private:
    // Runs a list's statement with the names and the queue joined in: one statement.
    Rows listedRows(const Statement &songs);
    SongPage readPage(const Rows &rows, int page, int pageSize);

    Database &db_;
    QString room_;
};

// How a search with text reads the catalogue: first among the kSearchWindow most played songs,
// read down the play-count index (cheap, and enough whenever the text is common); when that
// window holds fewer matches than the page needs, from the indexes: the initials' index, the
// title text indexes (see title_index.sql and title_index_pg.sql) and the singers' songs, the
// few matches then sorted. Both give the same rows wherever the first one is complete.
enum class SearchRoute { MostPlayedWindow, Indexes };
inline constexpr int kSearchWindow = 2000;

// The statements, public so that tests can examine their plans. `limit` and `offset` are
// bound as values. They read the song columns; PhoneCatalogue adds the names and the queue
// (listedSongsStatement).
Statement phoneSearchStatement(Dialect dialect, const QString &text, int limit, int offset,
                               SearchRoute route = SearchRoute::Indexes, int window = kSearchWindow);
Statement singerSongsStatement(qint64 singerId, int limit, int offset);

} // namespace catalogue
