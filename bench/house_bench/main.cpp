// The house of rooms: the room's list queries on one generated catalogue of 1,000,000 songs,
// in the SQLite file and on a PostgreSQL server (a fresh cluster on a Unix socket, as the tests
// start it) in one run; the phone page's searches on both; then the queue operations of 8 rooms
// busy at once, p50 and p99.
//
//   bench_house [--plans] [songs]      default: 1000000; --plans: the server's plans of the lists

#include "../catalogue_bench/synthetic_catalogue.h"
#include "house_catalogues.h"

#include "catalogue/house.h"
#include "catalogue/phone_catalogue.h"
#include "catalogue/room_catalogue.h"
#include "catalogue/startup.h"
#include "pg/pg_test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

using namespace catalogue;

namespace {

// A named operation that can run on either catalogue. main recognises song lists by
// selection.list_mode, and only for those does it print the server's plan.
struct ListCase {
    QString name;
    std::function<void(RoomCatalogue &)> run;
    SongSelection selection = {}; // song lists only
};

// The statement the room runs for a song list on `db`, after its route probe.
Statement chosenStatement(Database &db, const SongSelection &s) {
    ListRoute route = knownRoute(s).value_or(ListRoute::Matches);
    // A non-empty probe overrides the known route: if its count is at or above kRouteProbeLimit,
    // the statement is the MostPlayed one, and below that it is the Matches one. This way the
    // printed plan belongs to the statement the room would run.
    if (const Statement probe = songListProbe(s, db.dialect()); !probe.sql.isEmpty())
        route = db.scalar(probe.sql, probe.params).toInt() >= kRouteProbeLimit ? ListRoute::MostPlayed : ListRoute::Matches;
    return songListStatement(s, route, db.dialect());
}

std::vector<ListCase> listCases(Database &db) {
    // busy is the singer with the most song_singer rows and quiet the one with the fewest, ties
    // going to the lowest ss_singer. The two singer lists therefore cover the largest and smallest
    // result sizes.
    const qint64 busy = db.scalar(QStringLiteral("select ss_singer from song_singer group by ss_singer order by count(*) desc limit 1")).toLongLong();
    const qint64 quiet = db.scalar(QStringLiteral("select ss_singer from song_singer group by ss_singer order by count(*), ss_singer limit 1")).toLongLong();
    std::vector<ListCase> cases;
    const auto list = [&](const QString &name, const SongSelection &s) {
        // The lambda captures the selection by value, so it stays valid after list returns. The
        // selection is stored beside it for plan printing.
        cases.push_back({name, [s](RoomCatalogue &room) { room.songList(s); }, s});
    };
    for (int length : {1, 3, 5, 8})
        list(QStringLiteral("1 by %1 characters").arg(length), selectionFor(1, length));
    for (const char *initials : {"", "z", "zg", "txyp"})
        list(QStringLiteral("2 title initials '%1'").arg(QLatin1String(initials)), selectionFor(2, QString::fromLatin1(initials)));
    list(QStringLiteral("3 busiest singer"), selectionFor(3, busy));
    list(QStringLiteral("3 quietest singer"), selectionFor(3, quiet));
    for (const char *initials : {"", "z", "jmh"})
        list(QStringLiteral("4 singer initials '%1'").arg(QLatin1String(initials)), selectionFor(4, QString::fromLatin1(initials)));
    list(QStringLiteral("5 language"), selectionFor(5, 2));
    list(QStringLiteral("6 category"), selectionFor(6, 3));
    list(QStringLiteral("7 most played"), selectionFor(7));
    // These cases are not song lists: queue and singer-wall operations with fixed arguments.
    cases.push_back({QStringLiteral("queue (whole, head first)"), [](RoomCatalogue &room) { room.waitingQueue(); }});
    cases.push_back({QStringLiteral("red check"), [](RoomCatalogue &room) { room.isWaiting(4711); }});
    cases.push_back({QStringLiteral("background next song"), [](RoomCatalogue &room) { room.nextSongAfter(4711); }});
    cases.push_back({QStringLiteral("singer wall page + count"), [](RoomCatalogue &room) { room.visibleSingers(2, 1); }});
    return cases;
}

double medianMs(const std::function<void()> &run) {
    std::vector<double> times;
    QElapsedTimer total;
    total.start();
    // There are always at least 5 runs, then more until 300 ms have passed or 201 runs are
    // collected. A 1 ms call stops at 201 runs. A 100 ms call stops after the first 5, since they
    // already take 500 ms.
    while (times.size() < 5 || (total.elapsed() < 300 && times.size() < 201)) {
        QElapsedTimer t;
        t.start();
        run();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // nth_element only places the middle value, at index size/2: for 201 samples that is index
    // 100.
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return times[times.size() / 2];
}


// Shared by all room threads, and lock guards both byOperation and problems. Each thread fills a
// map of its own and merges it once at the end, so the lock is taken once per room, not once per
// operation.
struct Latencies {
    std::mutex lock;
    std::map<QString, std::vector<double>> byOperation;
    QStringList problems;
};

// One room's evening, compressed: orders, the queue screen, moves, starts with their play
// count, removals and the red check, `steps` times.
void busyRoom(const std::function<std::unique_ptr<Database>()> &connect, const QString &name, qint64 songs, int steps,
              Latencies &out) {
    try {
        auto db = connect();
        RoomCatalogue room(*db, name);
        // Seeding from the room's name makes each room's orders and moves repeat from run to run
        // while differing between rooms.
        QRandomGenerator random(quint32(qHash(name)));
        std::map<QString, std::vector<double>> mine;
        const auto timed = [&](const char *operation, const std::function<void()> &work) {
            QElapsedTimer t;
            t.start();
            work();
            mine[QString::fromLatin1(operation)].push_back(double(t.nsecsElapsed()) / 1e6);
        };
        std::vector<qint64> waiting;
        for (int step = 0; step < steps; ++step) {
            // bounded(n) yields 0..n−1, so song ranges over 1..songs.
            const qint64 song = 1 + random.bounded(int(songs));
            timed("order", [&] { waiting.push_back(room.orderSong(song)); });
            timed("red check", [&] { room.isWaiting(song); });
            timed("queue screen", [&] { room.waitingQueue(); });
            // Moves start only once more than three orders are waiting. The moved row is any one
            // of them, picked at random.
            if (waiting.size() > 3) {
                const qint64 row = waiting[size_t(random.bounded(int(waiting.size())))];
                timed("move to front", [&] { room.moveToFront(row); });
            }
            // Only odd steps start a song, so 200 steps give at most 100 starts.
            if (step % 2) {
                // A song starts: the head of the queue is read, marked started, its play count raised.
                std::optional<QueueEntry> head;
                timed("queue head", [&] { head = room.queueHead(); });
                if (head) {
                    timed("mark started", [&] { room.markStarted(head->queue_id); });
                    timed("raise play count", [&] { room.raiseHit(head->song.id); });
                    // std::erase removes the started row from waiting, so later moves and removals
                    // pick only rows this room still holds as queued.
                    std::erase(waiting, head->queue_id);
                }
            }
            // Steps 4, 9, 14 and so on each remove the newest waiting row, at most 40 removals in
            // 200 steps.
            if (step % 5 == 4 && !waiting.empty()) {
                const qint64 row = waiting.back();
                waiting.pop_back();
                timed("remove", [&] { room.removeFromQueue(row); });
            }
        }
        timed("empty on quit", [&] { room.clearQueue(); });
        // The merge appends this room's samples to those of rooms that finished earlier;
        // operator[] creates an operation's vector on first use.
        std::scoped_lock guard(out.lock);
        for (auto &[operation, times] : mine)
            out.byOperation[operation].insert(out.byOperation[operation].end(), times.begin(), times.end());
    } catch (const std::exception &error) {
        std::scoped_lock guard(out.lock);
        out.problems << name + QStringLiteral(": ") + QString::fromUtf8(error.what());
    }
}

void runBusyRooms(const char *title, const std::function<std::unique_ptr<Database>()> &connect, qint64 songs) {
    constexpr int kRooms = 8;
    constexpr int kSteps = 200;
    Latencies latencies;
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> rooms;
    for (int r = 0; r < kRooms; ++r)
        rooms.emplace_back(busyRoom, connect, QStringLiteral("R%1").arg(r + 1), songs, kSteps, std::ref(latencies));
    for (std::thread &room : rooms)
        room.join();
    // After every join, no other thread touches latencies, so it is read without the lock.
    for (const QString &problem : latencies.problems)
        std::printf("  problem: %s\n", qPrintable(problem));
    std::vector<double> all;
    std::printf("\n%s: %d rooms at once, %d steps each, %.1f s\n", title, kRooms, kSteps, wall.elapsed() / 1000.0);
    std::printf("%-26s %8s %8s %8s %8s\n", "queue operation", "count", "p50 ms", "p99 ms", "max ms");
    // The map prints operations in name order, while all gathers every sample for the overall row.
    // max_element has something to point at, because a vector is only created by a push_back.
    for (const auto &[operation, times] : latencies.byOperation) {
        all.insert(all.end(), times.begin(), times.end());
        std::printf("%-26s %8zu %8.2f %8.2f %8.2f\n", qPrintable(operation), times.size(), percentile(times, 0.5),
                    percentile(times, 0.99), *std::max_element(times.begin(), times.end()));
    }
    std::printf("%-26s %8zu %8.2f %8.2f\n", "all", all.size(), percentile(all, 0.5), percentile(all, 0.99));
}

// The phone page's searches as guests type (page 1 of 20) and a busy singer's page, on both
// catalogues; the same songs must come back from both.
void phoneSearches(Database &fileDb, Database &serverDb) {
    PhoneCatalogue filePhone(fileDb);
    PhoneCatalogue serverPhone(serverDb);
    // Only ids are compared, in page order, so "same" means page 1 lists the same songs in the
    // same order on both catalogues.
    const auto ids = [](const SongPage &page) {
        QList<qint64> out;
        for (const ListedSong &listed : page.songs)
            out << listed.song.id;
        return out;
    };
    std::printf("\nphone searches, median ms\n%-30s %10s %12s %6s\n", "search", "SQLite", "PostgreSQL", "same");
    for (const QString &text : phoneSearchTexts(fileDb)) {
        const double a = medianMs([&] { filePhone.findSongs(text, 1, 20); });
        const double b = medianMs([&] { serverPhone.findSongs(text, 1, 20); });
        // Each side is timed on its own first. Then one more query per side gives the pages that
        // are compared.
        const bool same = ids(filePhone.findSongs(text, 1, 20)) == ids(serverPhone.findSongs(text, 1, 20));
        std::printf("%-30s %10.3f %12.3f %6s\n", qPrintable(QStringLiteral("'%1'").arg(text)), a, b, same ? "yes" : "NO");
    }
    const qint64 busy = fileDb.scalar(QStringLiteral("select ss_singer from song_singer group by ss_singer "
                                                     "order by count(*) desc limit 1")).toLongLong();
    const double a = medianMs([&] { filePhone.singerSongs(busy, 1, 20); });
    const double b = medianMs([&] { serverPhone.singerSongs(busy, 1, 20); });
    std::printf("%-30s %10.3f %12.3f\n", "busy singer's songs", a, b);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --plans may stand anywhere. The first other argument, if any, is the song count.
    const bool showPlans = args.removeAll(QStringLiteral("--plans")) > 0;
    const int songs = args.isEmpty() ? 1000000 : args.first().toInt();
    // Without the PostgreSQL binaries the server side cannot run, so the bench prints the skip
    // message and exits with 1.
    if (!pgtest::Server::binariesPresent()) {
        std::fprintf(stderr, "bench_house: %s\n", qPrintable(pgtest::Server::skipMessage()));
        return 1;
    }
    try {
        // dir is declared first, so it is destroyed last, after house, the connections and the
        // rooms made below it.
        QTemporaryDir dir;
        HouseCatalogues house;
        makeHouseCatalogues(house, dir.path(), songs);
        const QString file = house.file;
        const ServerAddress address = house.address;
        std::printf("bench_house: %d songs; catalogue file built in %.1f s\n", songs, house.fileSeconds);
        std::printf("copied to PostgreSQL 15 (Unix socket) in %.1f s\n\n", house.copySeconds);

        auto fileDb = Database::open(file);
        auto serverDb = Database::openServer(address);
        RoomCatalogue fileRoom(*fileDb);
        RoomCatalogue serverRoom(*serverDb, QStringLiteral("A12"));
        // A queue in each, as a room in use has.
        for (int i = 0; i < 12; ++i) {
            // (i·7919) % songs + 1 spreads the 12 orders: with 1,000,000 songs they are 1, 7920,
            // 15839 … 87110. Every id stays within 1..songs.
            fileRoom.orderSong(1 + i * 7919 % songs);
            serverRoom.orderSong(1 + i * 7919 % songs);
        }
        std::printf("room lists, median ms (goal on the server: every page < 2 ms)\n");
        std::printf("%-30s %10s %12s %8s\n", "list", "SQLite", "PostgreSQL", "ratio");
        // worst keeps the slowest server median, which is compared against the 2 ms goal in the
        // closing line.
        double worst = 0;
        for (const ListCase &c : listCases(*fileDb)) {
            const double a = medianMs([&] { c.run(fileRoom); });
            const double b = medianMs([&] { c.run(serverRoom); });
            worst = std::max(worst, b);
            // A ratio above 1 means the server is slower than the file for that list.
            std::printf("%-30s %10.3f %12.3f %8.2f\n", qPrintable(c.name), a, b, b / a);
            // Plans are printed only for song lists and only on the server, using the route choice
            // chosenStatement makes.
            if (showPlans && c.selection.list_mode) {
                const Statement statement = chosenStatement(*serverDb, c.selection);
                // "explain analyze": the server's plan with its own timings.
                for (const QString &line : serverDb->plan(QStringLiteral("analyze ") + statement.sql, statement.params))
                    std::printf("    %s\n", qPrintable(line));
            }
        }
        std::printf("slowest page on the server: %.3f ms\n", worst);
        phoneSearches(*fileDb, *serverDb);

        // PostgreSQL runs first, then the file. Each room thread calls the lambda for a connection
        // of its own; address and file are captured by reference and outlive both runs.
        runBusyRooms("PostgreSQL (goal: p99 < 20 ms)", [&] { return Database::openServer(address); }, songs);
        runBusyRooms("SQLite file, for comparison", [&] { return Database::open(file); }, songs);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_house: %s\n", error.what());
        return 1;
    }
    return 0;
}
