// Eight rooms on one house catalogue at once, each on its own connection and thread, order,
// start, move, remove and quit while the staff program adds and corrects songs. Each room
// keeps its own account of its queue; afterwards the server must agree with every account.

#include "catalogue/admin_catalogue.h"
#include "catalogue/database.h"
#include "catalogue/room_catalogue.h"
#include "pg/pg_test_server.h"

#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using namespace catalogue;

namespace {

// Eight rooms of 150 steps each give 1200 queue actions against the 40 songs seeded before the
// threads start.
constexpr int kRooms = 8;
constexpr int kStepsPerRoom = 150;
constexpr int kFirstSongs = 40;

// What one room knows of its own queue: the rows moved to the front (latest move first), the
// rows never moved (in order of ordering), and the rows it started.
struct QueueAccount {
    // Rows moved to the front, newest move first, because each move inserts at the beginning.
    std::vector<qint64> moved;
    // Rows ordered and never moved, kept in the order they were placed.
    std::vector<qint64> plain;
    // Rows this room started; they stay on the server until the room clears its queue, so the
    // final check expects them.
    std::vector<qint64> started;
    std::map<qint64, qint64> songOf; // v_id -> s_id

    // The order the server must report: all moved rows first, then the plain rows, which is the
    // order both the head check and the full queue comparison use.
    std::vector<qint64> waiting() const {
        std::vector<qint64> all = moved;
        all.insert(all.end(), plain.begin(), plain.end());
        return all;
    }
    // A row sits in at most one of the two lists, so erasing from both is enough; `started` is
    // left alone, and a row in neither list is a no-op.
    void forget(qint64 row) {
        std::erase(moved, row);
        std::erase(plain, row);
    }
};

// Shared by every room thread and the staff thread; `lock` guards both `problems` and `starts`.
struct Outcome {
    std::mutex lock;
    QStringList problems;
    std::map<qint64, qint64> starts; // s_id -> starts counted by the rooms

    void problem(const QString &text) {
        std::scoped_lock guard(lock);
        problems << text;
    }
};

// Each room has its own connection and a fixed seed, so a run repeats its choices. A roll of 0–99
// picks the step: below 35 order, 35–54 start the head, 55–69 move, 70–79 remove, 80–84 clear, and
// the rest compare the whole queue. A mismatch records one problem and ends the room early.
void runRoom(const ServerAddress &address, const QString &name, const std::vector<qint64> &songs, quint32 seed,
             QueueAccount &account, Outcome &outcome) {
    try {
        auto db = Database::openServer(address);
        RoomCatalogue room(*db, name);
        QRandomGenerator random(seed);
        std::map<qint64, qint64> starts;
        for (int step = 0; step < kStepsPerRoom; ++step) {
            const int roll = random.bounded(100);
            // A copy taken before the step, so `pick` and `front()` read the queue as it stood
            // when the roll was made.
            const std::vector<qint64> waiting = account.waiting();
            const auto pick = [&] { return waiting[random.bounded(int(waiting.size()))]; };
            // An empty queue forces an order, so `pick()` and `waiting.front()` below never touch
            // an empty vector; the step after a clear is always an order.
            if (roll < 35 || waiting.empty()) {
                const qint64 song = songs[random.bounded(int(songs.size()))];
                const qint64 row = room.orderSong(song);
                account.plain.push_back(row);
                account.songOf[row] = song;
            } else if (roll < 55) {
                const auto head = room.queueHead();
                // The server's head must be the first row of the room's own account; for example,
                // after moving row 12 the head must be 12, not the oldest plain row.
                if (!head || head->queue_id != waiting.front()) {
                    outcome.problem(QStringLiteral("%1 found the head %2 instead of %3")
                                        .arg(name, QString::number(head ? head->queue_id : 0), QString::number(waiting.front())));
                    return;
                }
                // The song is started and its hit raised, and the room counts it locally by song
                // id; these counts later must equal `s_hit`.
                room.markStarted(head->queue_id);
                room.raiseHit(head->song.id);
                ++starts[head->song.id];
                account.forget(head->queue_id);
                account.started.push_back(head->queue_id);
            } else if (roll < 70) {
                const qint64 row = pick();
                room.moveToFront(row);
                account.forget(row);
                // Inserting at the beginning keeps `moved` newest-first, matching the server
                // putting the latest move ahead of earlier ones.
                account.moved.insert(account.moved.begin(), row);
            } else if (roll < 80) {
                const qint64 row = pick();
                room.removeFromQueue(row);
                account.forget(row);
            } else if (roll < 85) {
                room.clearQueue(); // the group leaves: waiting and started rows go
                // Started rows go too, so the whole account, including `started` and `songOf`, is
                // reset.
                account = QueueAccount{};
            } else {
                std::vector<qint64> seen;
                for (const QueueEntry &entry : room.waitingQueue())
                    seen.push_back(entry.queue_id);
                // The comparison is element by element, so the same rows in a different order also
                // count as a problem.
                if (seen != waiting) {
                    QStringList shown;
                    for (qint64 row : seen)
                        shown << QString::number(row);
                    outcome.problem(QStringLiteral("%1 saw the queue %2, which is not its own").arg(name, shown.join(QLatin1Char(' '))));
                    return;
                }
            }
        }
        // Starts are merged into the shared map once per room, under the lock, only after all
        // steps finish.
        std::scoped_lock guard(outcome.lock);
        for (const auto &[song, count] : starts)
            outcome.starts[song] += count;
    } catch (const std::exception &error) {
        outcome.problem(name + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
}

// The staff program meanwhile: new songs, and corrections of the songs the rooms play (their
// singers too, which rebuilds the derived singer rows the play counts live in).
void runStaff(const ServerAddress &address, const std::vector<qint64> &songs, const std::atomic<bool> &roomsDone,
              Outcome &outcome, int &edits) {
    try {
        auto db = Database::openServer(address);
        AdminCatalogue admin(*db);
        QRandomGenerator random(7);
        // The staff keeps editing while any room runs and makes at least 20 edits in total, even
        // if the rooms finish first.
        for (int i = 0; !roomsDone || i < 20; ++i) {
            SongRecord record;
            record.name = QStringLiteral("song %1").arg(i);
            record.name_short = QStringLiteral("s%1").arg(i);
            // Every third song is a duet. For example, i=0 gives "1,2" and i=3 gives "4,5"; i=4
            // gives the single singer "5".
            record.singer = i % 3 ? QString::number(1 + i % 5) : QStringLiteral("%1,%2").arg(1 + i % 5).arg(2 + i % 5);
            record.type = i % 3 ? 0 : 1;
            record.songfile = QStringLiteral("s%1.dat").arg(i);
            // Odd i adds a new song. Even i overwrites one of the seeded songs the rooms are
            // playing, which also rewrites its singer rows during play.
            if (i % 2)
                admin.addSong(record);
            else
                admin.correctSong(songs[random.bounded(int(songs.size()))], record);
            // Only the staff thread writes `edits`; the test reads it after `join`, so no lock is
            // needed.
            ++edits;
        }
    } catch (const std::exception &error) {
        outcome.problem(QStringLiteral("staff: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

class HouseConcurrencyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<pgtest::Server> server_;

private slots:
    void initTestCase() {
        PGTEST_START_SERVER(server_, QStringLiteral("house"));
    }

    void eightRoomsAndTheStaffAtOnce() {
        const ServerAddress address = server_->address(QStringLiteral("house"));
        std::vector<qint64> songs;
        {
            auto db = Database::openServer(address);
            AdminCatalogue admin(*db);
            for (int i = 0; i < kFirstSongs; ++i) {
                SongRecord record;
                record.name = QStringLiteral("first %1").arg(i);
                record.singer = QString::number(1 + i % 5);
                songs.push_back(admin.addSong(record));
            }
        }

        Outcome outcome;
        std::vector<QueueAccount> accounts(kRooms);
        // Atomic because the staff thread reads it in its loop condition while the test thread
        // sets it.
        std::atomic<bool> roomsDone = false;
        int edits = 0;
        // `std::cref`/`std::ref` make the thread share these objects; without them `std::thread`
        // would copy the arguments and the results would be lost.
        std::thread staff(runStaff, address, std::cref(songs), std::cref(roomsDone), std::ref(outcome), std::ref(edits));
        std::vector<std::thread> rooms;
        for (int r = 0; r < kRooms; ++r)
            rooms.emplace_back(runRoom, address, QStringLiteral("R%1").arg(r), std::cref(songs), quint32(100 + r),
                               std::ref(accounts[size_t(r)]), std::ref(outcome));
        for (std::thread &room : rooms)
            room.join();
        // Set only after every room has joined, so the staff keeps editing for the whole time the
        // rooms run.
        roomsDone = true;
        staff.join();
        QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(QLatin1Char('\n'))));
        QVERIFY(edits >= 20);

        auto db = Database::openServer(address);
        // Every room's rows are exactly those it accounts for, each once.
        qint64 accounted = 0;
        for (int r = 0; r < kRooms; ++r) {
            const QueueAccount &account = accounts[size_t(r)];
            // The server must hold exactly the waiting and started rows of the room. Both are
            // sorted by id, because the query orders by `v_id`.
            std::vector<qint64> expected = account.waiting();
            expected.insert(expected.end(), account.started.begin(), account.started.end());
            std::sort(expected.begin(), expected.end());
            std::vector<qint64> stored;
            for (const Row &row : db->query(QStringLiteral("select v_id from vod where v_room = ? order by v_id"),
                                            {QStringLiteral("R%1").arg(r)}))
                stored.push_back(row.integer(QStringLiteral("v_id")));
            QCOMPARE(stored, expected);
            accounted += qint64(expected.size());
        }
        // The grand total rules out rows left under any room name other than R0–R7.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from vod")).toLongLong(), accounted);
        // Every song's play count is the number of starts, in the song and in its singer rows.
        std::map<qint64, qint64> hits;
        // Only songs with hits are read, so a song that was never started must also have no hits
        // for the maps to match.
        for (const Row &row : db->query(QStringLiteral("select s_id, s_hit from song where s_hit > 0")))
            hits[row.integer(QStringLiteral("s_id"))] = row.integer(QStringLiteral("s_hit"));
        QCOMPARE(hits, outcome.starts);
        // Each singer row must carry its song's hit count, even after staff corrections rebuilt
        // those rows while the hits were being raised.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from song_singer join song on ss_song = s_id where ss_hit <> s_hit"))
                     .toInt(),
                 0);
        qInfo("%lld queue rows left, %zu songs started, %d staff edits", accounted, outcome.starts.size(), edits);
    }
};

QTEST_GUILESS_MAIN(HouseConcurrencyTest)
#include "tst_house_concurrency.moc"
