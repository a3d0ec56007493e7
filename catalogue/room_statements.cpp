#include "room_statements.h"

namespace catalogue {

namespace {

// The song columns every list reads, in one place.
const QString kSongColumns = QStringLiteral(
    "s_id, s_name, s_name_short, s_singer, s_language, s_type, s_sing_channel, s_music_channel, s_volume, "
    "s_songfile, s_hit");

// Rows moved to the front first, the latest move first; then rows never moved; each group
// in order of ordering. Written so that every engine agrees where empty times sort.
const QString kQueueOrder = QStringLiteral("order by (v_firsttime is null), v_firsttime desc, v_id");

// `text` as a LIKE prefix pattern that matches its characters literally.
QString prefixPattern(const QString &text) { return likeLiteral(text) + QLatin1Char('%'); }

} // namespace

QString roomValue(const QString &room) {
    // A null QString would be bound as NULL, which equals no room.
    return room.isNull() ? QStringLiteral("") : room;
}

Statement songListStatement(const SongSelection &selection, ListRoute route, Dialect dialect) {
    // A list that filters by a prefix or a range can be read two ways, with the same rows:
    // from the matching songs, sorted by play count ("+ 0" keeps the play-count index out of
    // it), or down the play-count index keeping the songs that match ("|| ''" and "+ 0" keep
    // the filter's index out of it). SQLite has no statistics to choose by, so the route is
    // chosen for it; PostgreSQL chooses by its own statistics from the plain statement, and
    // the route does not matter there.
    const bool planner = dialect.isServer();
    const bool byHits = route == ListRoute::MostPlayed && !planner;
    const QString hitOrder = byHits || planner ? QStringLiteral("s_hit desc") : QStringLiteral("s_hit + 0 desc");
    QString where;
    QString order = QStringLiteral("s_hit desc");
    QVariantList params;
    switch (selection.list_mode) {
    case 1:
        // Eight stands for eight characters or more.
        if (selection.title_length >= 8) {
            where = byHits ? QStringLiteral("where length(s_name_short) + 0 >= ?")
                           : QStringLiteral("where length(s_name_short) >= ?");
            order = hitOrder;
        } else {
            where = QStringLiteral("where length(s_name_short) = ?");
        }
        params << selection.title_length;
        break;
    case 2:
        where = QStringLiteral("where ") + dialect.likePrefix(QStringLiteral("s_name_short"), !byHits);
        order = hitOrder;
        params << prefixPattern(selection.song_initials);
        break;
    case 3:
        // Solo songs of the singer and duets that name the singer first or last. A song
        // names one singer at most twice, so the 48 best entries hold its 24 best songs.
        where = QStringLiteral("where s_id in (select ss_song from song_singer where ss_singer = ? "
                               "order by ss_hit desc limit %1)")
                    .arg(2 * kSongListLimit);
        params << QString::number(selection.chosen_singer_id);
        break;
    case 4:
        // Solo songs only: the whole s_singer is the id of a singer with those initials.
        // A solo song has one song_singer row, so its 24 best rows are 24 songs.
        where = byHits    ? QStringLiteral("where s_id in (select ss_song from song_singer join singer on sg_id = ss_solo_id "
                                           "where %1 order by ss_hit desc limit %2)")
                : planner ? QStringLiteral("where s_id in (select ss_song from singer join song_singer on ss_solo_id = sg_id "
                                           "where %1 order by ss_hit desc limit %2)")
                          : QStringLiteral("where s_id in (select ss_song from singer join song_singer on ss_solo_id = sg_id "
                                           "where %1 order by ss_hit + 0 desc limit %2)");
        where = where.arg(dialect.likePrefix(QStringLiteral("sg_name_short"), !byHits)).arg(kSongListLimit);
        params << prefixPattern(selection.singer_initials);
        break;
    case 5:
        where = QStringLiteral("where s_language = ?");
        params << selection.chosen_language;
        break;
    case 6:
        where = QStringLiteral("where s_type = ?");
        params << selection.chosen_type;
        break;
    case 7:
        break;
    default:
        return {};
    }
    if (planner && (selection.list_mode == 2 || (selection.list_mode == 1 && selection.title_length >= 8))) {
        // On the server the songs are chosen by their keys alone (the filter's index holds the
        // play count and the id): only the songs listed are read from the table.
        where = QStringLiteral("where s_id in (select s_id from song %1 order by %2 limit %3)")
                    .arg(where, order, QString::number(kSongListLimit));
        order = QStringLiteral("s_hit desc");
    }
    return {QStringLiteral("select %1 from song %2 order by %3 limit %4").arg(kSongColumns, where, order).arg(kSongListLimit),
            params};
}

std::optional<ListRoute> knownRoute(const SongSelection &selection) {
    switch (selection.list_mode) {
    case 1:
        if (selection.title_length >= 8)
            return std::nullopt;
        return ListRoute::Matches;
    case 2:
        // No letters typed: every song matches.
        if (selection.song_initials.isEmpty())
            return ListRoute::MostPlayed;
        return std::nullopt;
    case 4:
        // No letters typed: every solo song matches.
        if (selection.singer_initials.isEmpty())
            return ListRoute::MostPlayed;
        return std::nullopt;
    default:
        return ListRoute::Matches;
    }
}

Statement songListProbe(const SongSelection &selection, Dialect dialect) {
    if (knownRoute(selection) || dialect.isServer())
        return {};
    QString matches;
    QVariantList params;
    switch (selection.list_mode) {
    case 1:
        matches = QStringLiteral("song where length(s_name_short) >= ?");
        params << selection.title_length;
        break;
    case 2:
        matches = QStringLiteral("song where ") + dialect.likePrefix(QStringLiteral("s_name_short"));
        params << prefixPattern(selection.song_initials);
        break;
    default: // 4
        matches = QStringLiteral("singer join song_singer on ss_solo_id = sg_id where ") +
                  dialect.likePrefix(QStringLiteral("sg_name_short"));
        params << prefixPattern(selection.singer_initials);
        break;
    }
    return {QStringLiteral("select count(*) from (select 1 from %1 limit %2) probe").arg(matches).arg(kRouteProbeLimit),
            params};
}

Statement waitingQueueStatement(const QString &room, Dialect dialect) {
    return {QStringLiteral("select v_id, %1, %2 from vod join song on v_song = s_id where v_room = ? and v_iscompleted = 0 %3")
                .arg(kSongColumns, singerNamesColumn(dialect), kQueueOrder),
            {roomValue(room)}};
}

Statement waitingCheckStatement(qint64 songId, const QString &room) {
    return {QStringLiteral("select v_id from vod where v_room = ? and v_iscompleted = 0 and v_song = ? limit 1"),
            {roomValue(room), songId}};
}

Statement houseWaitingStatement() {
    QString order = kQueueOrder;
    order.replace(QLatin1String("order by "), QLatin1String("order by v_room, "));
    return {QStringLiteral("select v_room, v_id, %1 from vod join song on v_song = s_id where v_iscompleted = 0 %2")
                .arg(kSongColumns, order),
            {}};
}

Statement houseStartedStatement() {
    // Rows started before start times were kept have none: they count as started earliest.
    return {QStringLiteral("select v_room, v_id, %1 from vod join song on v_song = s_id where v_iscompleted = 1 "
                           "order by v_room, (v_starttime is null), v_starttime desc, v_id desc")
                .arg(kSongColumns),
            {}};
}

Statement nextSongStatement(qint64 afterId) {
    return {QStringLiteral("select %1 from song where s_id > ? order by s_id limit 1").arg(kSongColumns), {afterId}};
}

Statement songStatement(qint64 id) {
    return {QStringLiteral("select %1 from song where s_id = ?").arg(kSongColumns), {id}};
}

Statement visibleSingersStatement(int kind) {
    return {QStringLiteral("select sg_id, sg_name, sg_name_short, sg_kind, sg_picfile, sg_hide from singer "
                           "where sg_hide = 0 and sg_kind = ? order by sg_id desc"),
            {kind}};
}

QString songColumns() { return kSongColumns; }

QString singerNamesColumn(Dialect dialect) {
    const QString comma = dialect.commaPosition(QStringLiteral("s_singer"));
    const QString first = dialect.integerOf(QStringLiteral("substr(s_singer, 1, %1 - 1)").arg(comma));
    const QString last = dialect.integerOf(QStringLiteral("substr(s_singer, %1 + 1)").arg(comma));
    const auto name = [](const QString &id) {
        return QStringLiteral("coalesce((select sg_name from singer where sg_id = %1), '')").arg(id);
    };
    return QStringLiteral("case when s_type = 1 and length(s_singer) - length(replace(s_singer, ',', '')) = 1 "
                          "and %1 is not null and %2 is not null then %3 || ' ' || %4 else %5 end as singer_names")
        .arg(first, last, name(first), name(last), name(dialect.integerOf(QStringLiteral("s_singer"))));
}

namespace {

// The rows of `listed` (run as a subquery named listed) with their singers' names and whether
// each waits in `room`, followed by `tail`. The names and the queue are read for the rows the
// subquery gives, after its limit.
Statement withNamesAndQueue(const Statement &listed, const QString &room, Dialect dialect, const QString &tail) {
    QVariantList params{roomValue(room)};
    params += listed.params;
    return {QStringLiteral("select listed.*, %1, exists (select 1 from vod where v_room = ? and v_iscompleted = 0 "
                           "and v_song = listed.s_id) as waiting from (%2) as listed%3")
                .arg(singerNamesColumn(dialect), listed.sql, tail),
            params};
}

} // namespace

Statement listedSongListStatement(const SongSelection &selection, ListRoute route, const QString &room, Dialect dialect) {
    const Statement songs = songListStatement(selection, route, dialect);
    if (songs.sql.isEmpty())
        return {};
    // The list runs as it stands and its rows pass through in the order it gives them: its
    // ORDER BY leaves the order among equal play counts to the engine's way of reading, which
    // a second sort could change. SQLite never merges a subquery with an OFFSET into the
    // statement around it (it runs it as a co-routine, row by row), and PostgreSQL never a
    // subquery with a LIMIT; the outer statement adds columns only.
    return withNamesAndQueue({songs.sql + QStringLiteral(" offset 0"), songs.params}, room, dialect, QString());
}

Statement listedSongsStatement(const Statement &songs, const QString &room, Dialect dialect) {
    return withNamesAndQueue(songs, room, dialect, QStringLiteral(" order by s_hit desc, s_id desc"));
}

QString likeLiteral(const QString &text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

} // namespace catalogue
