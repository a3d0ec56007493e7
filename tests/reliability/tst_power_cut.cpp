// A power cut costs at most the song that was playing. The room program killed outright in the
// middle of a song (a real songbooth process, offscreen, on its WAL catalogue) leaves a sound
// catalogue whose waiting queue the next start plays on. A song ordered just before the power
// goes is on the disk before the key shows it: a room started on what the disk holds plays it.
// A song the room was opening when it went down is not opened again: if opening it is what took
// the room down, the room started again would go down with it again and again.

#include "../room/room_fixture.h"

#include "catalogue/room_catalogue.h"
#include "room/play_screen.h"

#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kWait = 60000; // generous: the build machine is shared and slow

// songbooth started on an installation folder, its log kept for failure messages.
class RoomProcess {
public:
    explicit RoomProcess(const QString &folder) {
        QObject::connect(&process_, &QProcess::readyReadStandardError, &process_,
                         [this] { log_ += QString::fromLocal8Bit(process_.readAllStandardError()); });
        process_.start(QStringLiteral(SONGBOOTH_PROGRAM), {folder});
    }
    ~RoomProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kWait);
        }
    }
    bool running() const { return process_.state() == QProcess::Running; }
    // SIGKILL: no handler runs, nothing is closed or flushed, as when the power goes.
    bool killOutright() {
        process_.kill();
        return process_.waitForFinished(kWait) && process_.exitStatus() == QProcess::CrashExit;
    }
    QByteArray log() const { return log_.right(3000).toLocal8Bit(); }

private:
    QProcess process_;
    QString log_;
};

bool started(catalogue::Database &db, qint64 queueRow) {
    return db.scalar(QStringLiteral("select v_iscompleted from vod where v_id=?"), {queueRow}).toInt() == 1;
}

std::vector<qint64> waitingRows(catalogue::Database &db) {
    std::vector<qint64> rows;
    for (const catalogue::QueueEntry &entry : catalogue::RoomCatalogue(db).waitingQueue())
        rows.push_back(entry.queue_id);
    return rows;
}

// The id of the song on row `row` (0-based) of the song list on screen.
qint64 songOnRow(RoomFixture &room, int row) {
    return room.text(QStringLiteral("f_song_list"), QStringLiteral("Label11_%1").arg(row)).toLongLong();
}

} // namespace

class PowerCutTest : public QObject {
    Q_OBJECT
private slots:
    void roomKilledMidSongPlaysItsQueueOn();
    void orderIsOnDiskBeforeTheKeyShowsIt();
    void songBeingOpenedIsNotOpenedAgain();
};

void PowerCutTest::roomKilledMidSongPlaysItsQueueOn() {
    RoomFixture installation; // the folder, its catalogue and songs; the room runs as a process
    QFile setup(QDir(installation.folder()).filePath(QStringLiteral("setup.ini")));
    QVERIFY(setup.open(QIODevice::WriteOnly));
    setup.write((installation.dataFolder + QStringLiteral("|0|\n")).toUtf8());
    setup.close();
    std::vector<qint64> rows;
    catalogue::RoomCatalogue queue(*installation.db);
    for (const char *file : {"vcd.dat", "dvd.vob", "vcd_cdxa.dat"})
        rows.push_back(queue.orderSong(installation.addSong(QString::fromLatin1(file), installation.media(QString::fromLatin1(file)))));
    QCOMPARE(installation.db->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));

    {
        RoomProcess room(installation.folder());
        QTRY_VERIFY2_WITH_TIMEOUT(started(*installation.db, rows[0]), room.log().constData(), kWait);
        QVERIFY(room.running());
        QVERIFY2(room.killOutright(), room.log().constData()); // in the middle of a 6 s song
    }

    // The catalogue as the next start finds it, on a connection of its own.
    auto after = catalogue::Database::open(installation.db->fileName());
    QCOMPARE(after->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(waitingRows(*after), (std::vector<qint64>{rows[1], rows[2]}));

    RoomProcess again(installation.folder());
    QTRY_VERIFY2_WITH_TIMEOUT(started(*after, rows[1]), again.log().constData(), kWait);
    QTRY_VERIFY2_WITH_TIMEOUT(started(*after, rows[2]), again.log().constData(), kWait);
    QVERIFY(again.running());
}

void PowerCutTest::orderIsOnDiskBeforeTheKeyShowsIt() {
    RoomFixture room;
    room.addSong(QStringLiteral("先唱"), room.media(QStringLiteral("vcd.dat")));
    room.addSong(QStringLiteral("后唱"), room.media(QStringLiteral("dvd.vob")));
    // A commit is on the disk only when the catalogue's log is synced at each commit; synced
    // only at checkpoints, the orders of the last minutes can be taken back by a power cut.
    QCOMPARE(room.db->scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
    room.start();
    room.press({Qt::Key_Return, Qt::Key_6}); // the most played songs
    QCOMPARE(room.focusedName(), QStringLiteral("f_song_list"));
    const qint64 playing = songOnRow(room, 0);
    room.press(Qt::Key_1);
    QTRY_VERIFY_WITH_TIMEOUT(room.room->playScreen()->isPlayingSong(), kWait);
    const int next = songOnRow(room, 0) == playing ? 1 : 0;
    const qint64 ordered = songOnRow(room, next);
    const QString orderedName = room.text(QStringLiteral("f_song_list"), QStringLiteral("Label1_%1").arg(next));
    QVERIFY(ordered != 0 && ordered != playing);

    room.press(Qt::Key(Qt::Key_1 + next));
    // The power goes now, before the event loop turns again: the disk holds these files.
    QTemporaryDir cut;
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        const QString file = room.db->fileName() + suffix;
        if (QFile::exists(file))
            QVERIFY(QFile::copy(file, cut.filePath(QStringLiteral("ktv.db")) + suffix));
    }

    RoomFixture after;
    after.db = catalogue::Database::open(cut.filePath(QStringLiteral("ktv.db")));
    after.start();
    QTRY_VERIFY_WITH_TIMEOUT(after.room->playScreen()->isPlayingSong(), kWait);
    QCOMPARE(after.room->playScreen()->songName(), orderedName);
    QCOMPARE(after.waitingRows(), 0);
    QCOMPARE(after.queueRows(), 2); // the song that was playing is not played again
}

void PowerCutTest::songBeingOpenedIsNotOpenedAgain() {
    RoomFixture room;
    catalogue::RoomCatalogue queue(*room.db);
    const qint64 opening = queue.orderSong(room.addSong(QStringLiteral("先唱"), room.media(QStringLiteral("vcd.dat"))));
    const qint64 waiting = queue.orderSong(room.addSong(QStringLiteral("后唱"), room.media(QStringLiteral("dvd.vob"))));
    room.start();
    // The room opens the head of its queue when this timer fires; the song is ready only after
    // the event loop turns again. The power goes right after the song has begun opening.
    auto *delay = room.window->findChild<QTimer *>(QStringLiteral("Timer_delay"));
    QVERIFY(delay);
    QTemporaryDir cut;
    bool wentDown = false;
    QObject watch; // ends the connection with this function: the timer outlives its locals
    QObject::connect(delay, &QTimer::timeout, &watch, [&] {
        if (wentDown || !room.engine->has_graph())
            return; // the song has not begun opening yet
        QVERIFY(!room.room->playScreen()->isPlayingSong()); // opening, not yet ready
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            const QString file = room.db->fileName() + suffix;
            if (QFile::exists(file))
                QVERIFY(QFile::copy(file, cut.filePath(QStringLiteral("ktv.db")) + suffix));
        }
        wentDown = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(wentDown, kWait);

    RoomFixture after;
    after.db = catalogue::Database::open(cut.filePath(QStringLiteral("ktv.db")));
    after.start();
    QTRY_VERIFY_WITH_TIMEOUT(after.room->playScreen()->isPlayingSong(), kWait);
    QCOMPARE(after.room->playScreen()->songName(), QStringLiteral("后唱"));
    QVERIFY(started(*after.db, opening));
    QVERIFY(started(*after.db, waiting));
}

QTEST_MAIN(PowerCutTest)
#include "tst_power_cut.moc"
