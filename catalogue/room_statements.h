#pragma once
// The statements behind the room's lists, each with its bound values. RoomCatalogue runs
// them; they are public so that tests and benchmarks can examine the very same text.

#include "dialect.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace catalogue {

// What a menu chose before it shows the song list.
struct SongSelection {
    int list_mode = 0;          // 1..7
    int title_length = 0;       // mode 1: 1..7 exactly, 8 = eight or more
    QString song_initials;      // mode 2: prefix of s_name_short
    qint64 chosen_singer_id = 0;// mode 3: solo songs and both partners of a duet
    QString singer_initials;    // mode 4: prefix of the (solo) singer's sg_name_short
    int chosen_language = 0;    // mode 5
    int chosen_type = 0;        // mode 6
};

struct Statement {
    QString sql;
    QVariantList params;
};

// Songs a list shows at most (most played first).
inline constexpr int kSongListLimit = 24;

// How a list that filters by a prefix or a range is read: from its matching songs (best
// when few match) or down the most played songs, keeping those that match (best when many
// match). Both give the same songs; lists with one good way ignore the route.
enum class ListRoute { Matches, MostPlayed };

// The song list of a selection; an empty statement for a list_mode outside 1..7.
Statement songListStatement(const SongSelection &selection, ListRoute route = ListRoute::Matches,
                            Dialect dialect = Dialect::sqlite());
// The route of a list whose better way is known without looking at the catalogue.
std::optional<ListRoute> knownRoute(const SongSelection &selection);
// Otherwise: counts the list's matching songs up to kRouteProbeLimit; at the limit the
// list is read down the most played songs. Empty when the route is known, and on a server,
// whose planner chooses the way by its statistics.
Statement songListProbe(const SongSelection &selection, Dialect dialect = Dialect::sqlite());
inline constexpr int kRouteProbeLimit = 5000;
// Waiting queue rows of one room joined with their songs and their singers' names (column
// singer_names, see singerNamesColumn), in queue order (the head is the first row). A
// one-room installation's room is "".
Statement waitingQueueStatement(const QString &room = QString(), Dialect dialect = Dialect::sqlite());
// One row when the song has a waiting queue row in the room.
Statement waitingCheckStatement(qint64 songId, const QString &room = QString());
// The song with the smallest s_id above `afterId`.
Statement nextSongStatement(qint64 afterId);
Statement songStatement(qint64 id);
// Every room's waiting rows with their songs, room by room, each room's in queue order.
Statement houseWaitingStatement();
// Every room's started rows with their songs, room by room, the latest start first.
Statement houseStartedStatement();
// A room's name as a bound value: "" (never NULL) for a one-room installation.
QString roomValue(const QString &room);
// Visible singers of one kind, newest first (run page by page).
Statement visibleSingersStatement(int kind);

// The song columns every song statement reads (Song's fields), for statements kept elsewhere.
QString songColumns();
// The singer text of a song row as the lists show it, read in the same statement as the song:
// for a love duet (s_type 1) whose s_singer is exactly two ids joined by "," the two singers'
// names joined by one blank, otherwise the name of the singer whose id is the whole s_singer;
// "" for a name not found. Named singer_names.
QString singerNamesColumn(Dialect dialect);
// The room's song list of a selection (songListStatement's rows, in its order, ties among
// equal play counts included) with each song's singer text (singer_names) and whether it has
// a waiting row in `room` (column waiting), all in one statement; empty for a list_mode
// outside 1..7. The names and the queue are read for the listed rows only.
Statement listedSongListStatement(const SongSelection &selection, ListRoute route, const QString &room,
                                  Dialect dialect = Dialect::sqlite());
// The songs of `songs` (a statement that selects songColumns(), in the phone lists' order:
// most played first, then the newest) with their singers' names and whether each has a
// waiting row in `room` (column waiting), all in one statement.
Statement listedSongsStatement(const Statement &songs, const QString &room, Dialect dialect);
// `text` with "\", "%" and "_" escaped by "\": inside a LIKE pattern with escape '\' it
// matches its characters literally.
QString likeLiteral(const QString &text);

} // namespace catalogue
