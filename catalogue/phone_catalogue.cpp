#include "phone_catalogue.h"
#include "room_catalogue.h"

#include <algorithm>

namespace catalogue {

namespace {
// Most played first; among equal play counts the newest song first, so that pages never
// overlap. Both columns are read from the play-count index (s_hit, then the row id).
const QString kPhoneOrder = QStringLiteral("order by s_hit desc, s_id desc");
} // namespace

Statement phoneSearchStatement(const QString &text, int limit, int offset, SearchRoute route, int window) {
    if (text.isEmpty())
        return {QStringLiteral("select %1 from song %2 limit ? offset ?").arg(songColumns(), kPhoneOrder), {limit, offset}};
    const QString contains = QLatin1Char('%') + likeLiteral(text) + QLatin1Char('%');
    // The singers whose names contain the text are found once; their songs come from the
    // song_singer index.
    const QString matches = QStringLiteral(
        "where s_name_short like ? escape '\\' or s_name like ? escape '\\' "
        "or s_id in (select ss_song from song_singer where ss_singer in "
        "(select cast(sg_id as text) from singer where sg_name like ? escape '\\'))");
    QVariantList params{likeLiteral(text) + QLatin1Char('%'), contains, contains};
    if (route == SearchRoute::MostPlayedWindow) {
        // The window's limit keeps the subquery apart: it is read in index order and stops.
        // (PostgreSQL wants the subquery named.)
        params.prepend(window);
        params << limit << offset;
        return {QStringLiteral("select %1 from (select %1 from song %2 limit ?) as most_played %3 %2 limit ? offset ?")
                    .arg(songColumns(), kPhoneOrder, matches),
                params};
    }
    // "+ 0" keeps the play-count index out of it: one pass through the table, then the few
    // matches are sorted.
    params << limit << offset;
    return {QStringLiteral("select %1 from song %2 order by s_hit + 0 desc, s_id desc limit ? offset ?")
                .arg(songColumns(), matches),
            params};
}

Statement singerSongsStatement(qint64 singerId, int limit, int offset) {
    return {QStringLiteral("select %1 from song where s_id in (select ss_song from song_singer where ss_singer = ?) "
                           "%2 limit ? offset ?")
                .arg(songColumns(), kPhoneOrder),
            {QString::number(singerId), limit, offset}};
}

SongPage PhoneCatalogue::readPage(const Rows &rows, int page, int pageSize) {
    SongPage out;
    out.page = page;
    // One row more than the page shows tells whether another page follows.
    for (const Row &row : rows) {
        if (int(out.songs.size()) == pageSize) {
            out.more = page < kMaxPage;
            break;
        }
        out.songs.push_back(songFrom(row));
    }
    return out;
}

namespace {
int boundedPage(int page) { return std::clamp(page, 1, PhoneCatalogue::kMaxPage); }
int boundedSize(int size) { return std::clamp(size, 1, PhoneCatalogue::kMaxPageSize); }
} // namespace

SongPage PhoneCatalogue::findSongs(const QString &text, int page, int pageSize) {
    page = boundedPage(page);
    pageSize = boundedSize(pageSize);
    const int limit = pageSize + 1;
    const int offset = (page - 1) * pageSize;
    if (!text.isEmpty() && offset + limit <= kSearchWindow) {
        const Statement window = phoneSearchStatement(text, limit, offset, SearchRoute::MostPlayedWindow);
        Rows rows = db_.query(window.sql, window.params);
        if (int(rows.size()) == limit)
            return readPage(rows, page, pageSize);
    }
    const Statement statement = phoneSearchStatement(text, limit, offset);
    return readPage(db_.query(statement.sql, statement.params), page, pageSize);
}

SongPage PhoneCatalogue::singerSongs(qint64 singerId, int page, int pageSize) {
    page = boundedPage(page);
    pageSize = boundedSize(pageSize);
    const Statement statement = singerSongsStatement(singerId, pageSize + 1, (page - 1) * pageSize);
    return readPage(db_.query(statement.sql, statement.params), page, pageSize);
}

std::optional<Singer> PhoneCatalogue::visibleSinger(qint64 singerId) {
    const auto row = db_.queryOne(QStringLiteral("select sg_id, sg_name, sg_name_short, sg_kind, sg_picfile, sg_hide "
                                                 "from singer where sg_id = ? and sg_hide = 0"),
                                  {singerId});
    if (!row)
        return std::nullopt;
    Singer s;
    s.id = row->integer(QStringLiteral("sg_id"));
    s.name = row->text(QStringLiteral("sg_name"));
    s.name_short = row->text(QStringLiteral("sg_name_short"));
    s.kind = int(row->integer(QStringLiteral("sg_kind"), 1));
    s.picfile = row->text(QStringLiteral("sg_picfile"));
    return s;
}

} // namespace catalogue
