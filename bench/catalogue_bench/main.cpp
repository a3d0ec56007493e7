// Times every list the room reads on generated catalogues of 100,000 and 1,000,000 songs,
// beside the same list read from a copy without indexes (the plain statements a catalogue
// without indexes would run). Prints medians in milliseconds and the ratio.
//
//   bench_catalogue [--plans] [--keep] [songs ...]      default: 100000 1000000

#include "synthetic_catalogue.h"

#include "catalogue/phone_catalogue.h"
#include "catalogue/room_catalogue.h"
#include "catalogue/startup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace catalogue;

namespace {

struct Case {
    QString name;
    Statement indexed; // for song lists: the room's own call, which picks its route first
    Statement plain; // the same list without the help of indexes or the song_singer table
    bool paged = false; // run as the room pages it: page count plus page 1
    SongSelection selection = {};
};

// Mode 3 as three text alternatives, which no index can serve for the last one.
Statement plainSingerSongs(qint64 id) {
    QString sql = songListStatement(selectionFor(7)).sql;
    sql.replace(QStringLiteral(" order by "),
                QStringLiteral(" where s_singer = ? or s_singer like ? or s_singer like ? order by "));
    const QString text = QString::number(id);
    return {sql, {text, text + QStringLiteral(",%"), QStringLiteral("%,") + text}};
}

// Mode 4 as one join of song and singer on the text of the id, which no index serves.
Statement plainSingerInitials(const QString &initials) {
    QString sql = songListStatement(selectionFor(7)).sql;
    sql.replace(QStringLiteral(" from song "),
                QStringLiteral(" from song join singer on s_singer = cast(sg_id as text) where sg_name_short like ? "));
    return {sql, {initials + QLatin1Char('%')}};
}

// The phone search as one pass through the whole song table, which no index serves.
Statement plainSearch(const QString &text) {
    const QString contains = QLatin1Char('%') + likeLiteral(text) + QLatin1Char('%');
    return {QStringLiteral("select %1 from song where s_name_short like ? escape '\\' or s_name like ? escape '\\' "
                           "or s_id in (select ss_song from song_singer where ss_singer in "
                           "(select cast(sg_id as text) from singer where sg_name like ? escape '\\')) "
                           "order by s_hit + 0 desc, s_id desc limit 21")
                .arg(songColumns()),
            {likeLiteral(text) + QLatin1Char('%'), contains, contains}};
}

std::vector<Case> cases(Database &db) {
    // A busy singer and a quiet one, and initials that many or few names start with.
    const qint64 busy = db.scalar(QStringLiteral("select ss_singer from song_singer group by ss_singer "
                                                 "order by count(*) desc limit 1")).toLongLong();
    const qint64 quiet = db.scalar(QStringLiteral("select ss_singer from song_singer group by ss_singer "
                                                  "order by count(*), ss_singer limit 1")).toLongLong();
    const QString rareSong = db.scalar(QStringLiteral("select s_name_short from song where length(s_name_short) = 6 "
                                                      "order by s_id limit 1")).toString().left(4);
    const QString rareSinger = db.scalar(QStringLiteral("select sg_name_short from singer where sg_hide = 0 "
                                                        "and length(sg_name_short) = 3 order by sg_id limit 1")).toString();
    std::vector<Case> list;
    const auto same = [&](const QString &name, const SongSelection &s) {
        list.push_back({name, songListStatement(s), songListStatement(s), false, s});
    };
    for (int n : {1, 3, 5, 7, 8})
        same(QStringLiteral("1 title length %1%2").arg(n).arg(n == 8 ? "+" : ""), selectionFor(1, n));
    same(QStringLiteral("2 initials ''"), selectionFor(2, QString()));
    same(QStringLiteral("2 initials 'z'"), selectionFor(2, QStringLiteral("z")));
    same(QStringLiteral("2 initials 'zg'"), selectionFor(2, QStringLiteral("zg")));
    same(QStringLiteral("2 initials '%1'").arg(rareSong), selectionFor(2, rareSong));
    list.push_back({QStringLiteral("3 busy singer %1").arg(busy), songListStatement(selectionFor(3, busy)), plainSingerSongs(busy),
                    false, selectionFor(3, busy)});
    list.push_back({QStringLiteral("3 quiet singer %1").arg(quiet), songListStatement(selectionFor(3, quiet)),
                    plainSingerSongs(quiet), false, selectionFor(3, quiet)});
    for (const QString &initials : {QString(), QStringLiteral("z"), rareSinger})
        list.push_back({QStringLiteral("4 singer initials '%1'").arg(initials), songListStatement(selectionFor(4, initials)),
                        plainSingerInitials(initials), false, selectionFor(4, initials)});
    same(QStringLiteral("5 language 1"), selectionFor(5, 1));
    same(QStringLiteral("5 language 6"), selectionFor(5, 6));
    same(QStringLiteral("6 category 1"), selectionFor(6, 1));
    same(QStringLiteral("6 category 5"), selectionFor(6, 5));
    same(QStringLiteral("7 most played"), selectionFor(7));
    list.push_back({QStringLiteral("queue (head is row 1)"), waitingQueueStatement(), waitingQueueStatement()});
    list.push_back({QStringLiteral("background next song"), nextSongStatement(4711), nextSongStatement(4711)});
    list.push_back({QStringLiteral("red check"), waitingCheckStatement(4711), waitingCheckStatement(4711)});
    list.push_back({QStringLiteral("singer wall page 1 + count"), visibleSingersStatement(2), visibleSingersStatement(2), true});
    return list;
}

// Median milliseconds of `run`: at least 5 runs, more while under ~0.3 s; a run slower
// than a second (a list read without indexes) is taken once.
double medianMs(const std::function<QList<qint64>()> &run, QList<qint64> *firstResult) {
    std::vector<double> times;
    QElapsedTimer total;
    total.start();
    while (times.empty() || (times.size() < 5 && total.elapsed() < 1000) || (total.elapsed() < 300 && times.size() < 201)) {
        QElapsedTimer t;
        t.start();
        const QList<qint64> result = run();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (times.size() == 1)
            *firstResult = result;
    }
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return times[times.size() / 2];
}

QList<qint64> hitsOf(const std::vector<Song> &songs) {
    QList<qint64> hits;
    for (const Song &s : songs)
        hits << s.hit;
    return hits;
}

// The play counts of a song list (ties may pick other songs), or the first column.
QList<qint64> keysOf(Database &db, const Statement &s, bool paged) {
    const Rows rows = paged ? db.queryPage(s.sql, s.params, 1).rows : db.query(s.sql, s.params);
    QList<qint64> keys;
    for (const Row &r : rows)
        keys << r.integer(r.has(QStringLiteral("s_hit")) ? QStringLiteral("s_hit") : r.columns().first());
    return keys;
}

QString planOf(Database &db, const Statement &s) {
    QStringList steps;
    for (const Row &r : db.query(QStringLiteral("explain query plan ") + s.sql, s.params))
        steps << r.text(QStringLiteral("detail"));
    return steps.join(QStringLiteral("; "));
}

void runSize(const QString &folder, int songs, bool showPlans) {
    const QString file = QStringLiteral("%1/songs-%2.db").arg(folder).arg(songs);
    const QString plainFile = QStringLiteral("%1/songs-%2-plain.db").arg(folder).arg(songs);
    QElapsedTimer build;
    build.start();
    createCatalogue(file);
    double keySeconds = 0;
    {
        auto db = Database::open(file);
        // Room for the whole index set in memory while loading: without it every random
        // index insert rewrites pages through the write-ahead log over and over.
        db->execute(QStringLiteral("pragma cache_size = -1000000"));
        SyntheticShape shape;
        shape.songs = songs;
        keySeconds = fillCatalogue(*db, shape);
        // No ANALYZE: a room's catalogue has no planner statistics either.
        db->execute(QStringLiteral("vacuum into ?"), {plainFile});
    }
    {
        auto plain = Database::openForCreate(plainFile);
        const Rows indexes = plain->query(QStringLiteral("select name from sqlite_master where type = 'index' "
                                                         "and sql is not null"));
        for (const Row &r : indexes)
            plain->execute(QStringLiteral("drop index \"%1\"").arg(r.text(QStringLiteral("name"))));
    }
    std::printf("\n%d songs: built in %.1f s (pinyin keys %.2f s)\n", songs, build.elapsed() / 1000.0, keySeconds);
    std::printf("%-30s %10s %12s %8s  %-9s %s\n", "list", "indexed ms", "no index ms", "ratio", "same rows", "route");
    auto db = Database::open(file);
    auto plain = Database::openForCreate(plainFile);
    RoomCatalogue room(*db);
    for (const Case &c : cases(*db)) {
        QList<qint64> fast, slow;
        const double a = c.selection.list_mode ? medianMs([&] { return hitsOf(room.songList(c.selection)); }, &fast)
                                               : medianMs([&] { return keysOf(*db, c.indexed, c.paged); }, &fast);
        const double b = medianMs([&] { return keysOf(*plain, c.plain, c.paged); }, &slow);
        QString route;
        if (const Statement probe = songListProbe(c.selection); !probe.sql.isEmpty())
            route = db->scalar(probe.sql, probe.params).toInt() >= kRouteProbeLimit ? QStringLiteral("probe: most played")
                                                                                   : QStringLiteral("probe: matches");
        else if (c.selection.list_mode && knownRoute(c.selection) == ListRoute::MostPlayed)
            route = QStringLiteral("most played");
        std::printf("%-30s %10.3f %12.3f %8.0f  %-9s %s\n", qPrintable(c.name), a, b, b / a, fast == slow ? "yes" : "NO",
                    qPrintable(route));
        if (showPlans)
            std::printf("    plan: %s\n", qPrintable(planOf(*db, c.indexed)));
    }
    // The phone page's search as guests type (page 1 of 20): nothing, one and two initials, a
    // common and a rare character, text found nowhere; beside it one pass through the table
    // without indexes. And the page of a busy singer's songs.
    PhoneCatalogue phone(*db);
    for (const QString &text : phoneSearchTexts(*db)) {
        QList<qint64> fast, slow;
        const double a = medianMs([&] {
            QList<qint64> ids;
            for (const ListedSong &listed : phone.findSongs(text, 1, 20).songs)
                ids << listed.song.id;
            return ids;
        }, &fast);
        const Statement whole = text.isEmpty() ? phoneSearchStatement(plain->dialect(), text, 21, 0) : plainSearch(text);
        const double b = medianMs([&] {
            QList<qint64> ids;
            for (const Row &row : plain->query(whole.sql, whole.params))
                ids << row.integer(QStringLiteral("s_id"));
            return ids.mid(0, 20);
        }, &slow);
        std::printf("%-30s %10.3f %12.3f %8.0f  %-9s\n", qPrintable(QStringLiteral("phone search '%1'").arg(text)), a, b,
                    b / a, fast == slow ? "yes" : "NO");
    }
    const qint64 busy = db->scalar(QStringLiteral("select ss_singer from song_singer group by ss_singer "
                                                  "order by count(*) desc limit 1")).toLongLong();
    QList<qint64> songsOfBusy;
    const double singerMs = medianMs([&] {
        QList<qint64> ids;
        for (const ListedSong &listed : phone.singerSongs(busy, 1, 20).songs)
            ids << listed.song.id;
        return ids;
    }, &songsOfBusy);
    std::printf("%-30s %10.3f\n", "phone busy singer's songs", singerMs);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool showPlans = args.removeAll(QStringLiteral("--plans")) > 0;
    const bool keep = args.contains(QStringLiteral("--keep"));
    QList<int> sizes;
    for (const QString &a : args)
        if (a.toInt() > 0)
            sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {100000, 1000000};
    QTemporaryDir dir;
    dir.setAutoRemove(!keep);
    if (keep)
        std::printf("catalogues kept in %s\n", qPrintable(dir.path()));
    std::printf("bench_catalogue: median ms of at least 5 runs (1 run when slower than 1 s); ratio = no index / indexed\n");
    try {
        for (int songs : sizes)
            runSize(dir.path(), songs, showPlans);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_catalogue: %s\n", e.what());
        return 1;
    }
    return 0;
}
