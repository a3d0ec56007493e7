#include "phone_catalogue.h"
#include "room_catalogue.h"

#include <algorithm>

namespace catalogue {

namespace {
// Most played first; among equal play counts the newest song first, so that pages never
// overlap. Both columns are read from the play-count index (s_hit, then the row id).
const QString kPhoneOrder = QStringLiteral("order by s_hit desc, s_id desc");
} // namespace

namespace {

// Songs whose title contains `text`, found through the title text indexes and checked with
// the catalogue's own LIKE (`contains`, bound as a pattern). One or two characters are looked
// up as a whole piece of title_gram; longer text through its trigrams.
QString titleMatches(Dialect dialect, const QString &text, const QString &contains, QVariantList &params) {
    const bool shortText = text.toUcs4().size() <= 2;
    QString candidates;
    if (dialect.isServer()) {
        if (!shortText) {
            // ILIKE is what citext's LIKE is; pg_trgm's index answers it exactly.
            params << contains;
            return QStringLiteral("select s_id from song where s_name::text ilike ? escape '\\'");
        }
        candidates = QStringLiteral("title_grams(s_name::text) @> array[lower(?)]");
        params << text;
    } else if (shortText) {
        candidates = QStringLiteral("s_id in (select tg_song from title_gram where tg_gram = lower(?))");
        params << text;
    } else {
        // One FTS5 phrase: the text's trigrams in a row. A '"' is doubled inside it.
        QString phrase = text;
        phrase.replace(QLatin1Char('"'), QLatin1String("\"\""));
        candidates = QStringLiteral("s_id in (select rowid from song_title where song_title match ?)");
        params << QLatin1Char('"') + phrase + QLatin1Char('"');
    }
    params << contains;
    return QStringLiteral("select s_id from song where %1 and s_name like ? escape '\\'").arg(candidates);
}

// The songs of singers whose names contain the text (bound as `contains`): the singers are
// found once, their songs from the song_singer index.
const QString kSingerMatches = QStringLiteral(
    "select ss_song from song_singer where ss_singer in (select cast(sg_id as text) from singer where sg_name like ? escape '\\')");

} // namespace

Statement phoneSearchStatement(Dialect dialect, const QString &text, int limit, int offset, SearchRoute route, int window) {
    if (text.isEmpty()) {
        if (dialect.isServer()) {
            // The page's ids from the play-count index alone (it holds the id after the count),
            // then only the page's rows from the table: the rows before the page are skipped in
            // the index, never fetched.
            const QString page = QStringLiteral("select s_id from song %1 limit ? offset ?").arg(kPhoneOrder);
            return {QStringLiteral("select %1 from song where %2 %3")
                        .arg(songColumns(), dialect.inSubquery(QStringLiteral("s_id"), page), kPhoneOrder),
                    {limit, offset}};
        }
        return {QStringLiteral("select %1 from song %2 limit ? offset ?").arg(songColumns(), kPhoneOrder), {limit, offset}};
    }
    const QString prefix = likeLiteral(text) + QLatin1Char('%');
    const QString contains = QLatin1Char('%') + likeLiteral(text) + QLatin1Char('%');
    if (route == SearchRoute::MostPlayedWindow) {
        // The window's limit keeps the subquery apart: it is read in index order and stops.
        // (PostgreSQL wants the subquery named.)
        // The songs of the singers the text matches: on the file gathered once (cheap when few
        // singers match, and then the window is read fastest); on the server each song of the
        // window looks up its own singers by their keys (PostgreSQL would otherwise hash the songs
        // of every matching singer, many for common text).
        const QString singerOf =
            dialect.isServer()
                ? QStringLiteral("exists (select 1 from song_singer join singer on sg_id = %1 where ss_song = most_played.s_id "
                                 "and cast(sg_id as text) = ss_singer and sg_name like ? escape '\\')")
                      .arg(dialect.integerOf(QStringLiteral("ss_singer")))
                : QStringLiteral("s_id in (%1)").arg(kSingerMatches);
        return {QStringLiteral("select %1 from (select %1 from song %2 limit ?) as most_played "
                               "where s_name_short like ? escape '\\' or s_name like ? escape '\\' or %3 "
                               "%2 limit ? offset ?")
                    .arg(songColumns(), kPhoneOrder, singerOf),
                {window, prefix, contains, contains, limit, offset}};
    }
    // Each way a song can match is read from its own index; "+ 0" keeps the play-count index
    // out of it, so that only the few matches are sorted.
    QVariantList params{prefix};
    const QString byTitle = titleMatches(dialect, text, contains, params);
    params << contains << limit << offset;
    const QString matches = QStringLiteral("select s_id from song where %1 union %2 union %3")
                                .arg(dialect.likePrefix(QStringLiteral("s_name_short")), byTitle, kSingerMatches);
    return {QStringLiteral("select %1 from song where %2 order by s_hit + 0 desc, s_id desc limit ? offset ?")
                .arg(songColumns(), dialect.inSubquery(QStringLiteral("s_id"), matches)),
            params};
}

Statement singerSongsStatement(qint64 singerId, int limit, int offset) {
    return {QStringLiteral("select %1 from song where s_id in (select ss_song from song_singer where ss_singer = ?) "
                           "%2 limit ? offset ?")
                .arg(songColumns(), kPhoneOrder),
            {QString::number(singerId), limit, offset}};
}

Rows PhoneCatalogue::listedRows(const Statement &songs) {
    const Statement listed = listedSongsStatement(songs, room_, db_.dialect());
    return db_.query(listed.sql, listed.params);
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
        out.songs.push_back(listedSongFrom(row));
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
        const Rows rows = listedRows(phoneSearchStatement(db_.dialect(), text, limit, offset, SearchRoute::MostPlayedWindow));
        if (int(rows.size()) == limit)
            return readPage(rows, page, pageSize);
    }
    return readPage(listedRows(phoneSearchStatement(db_.dialect(), text, limit, offset)), page, pageSize);
}

SongPage PhoneCatalogue::singerSongs(qint64 singerId, int page, int pageSize) {
    page = boundedPage(page);
    pageSize = boundedSize(pageSize);
    return readPage(listedRows(singerSongsStatement(singerId, pageSize + 1, (page - 1) * pageSize)), page, pageSize);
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
