// The queue screen: the waiting songs in playing order, moving a song to the front, removing
// one, an empty queue, the play screen following the new order, and songs left waiting by a
// run that ended without emptying the queue.

#include "room_fixture.h"

#include "room/play_screen.h"
#include "room/playlist_screen.h"

#include <QLabel>
#include <QTest>
#include <QTimer>


namespace {
const QString kQueue = QStringLiteral("f_playlist");
constexpr int kFillTimeoutMs = 5000;
const QColor kRed(255, 0, 0);

QStringList titles(RoomFixture &rig) {
    QStringList out;
    for (int i = 0; i < 8; ++i) {
        const QString title = rig.text(kQueue, QStringLiteral("Label1_%1").arg(i));
        if (!title.isEmpty())
            out << title;
    }
    return out;
}

QColor titleColour(RoomFixture &rig, int row) {
    return rig.label(kQueue, QStringLiteral("Label1_%1").arg(row))->palette().color(QPalette::WindowText);
}

// Songs A, B, C (and more when asked) ordered in that order, then F4 on the main menu.
void orderAndOpenQueue(RoomFixture &rig, const QStringList &songs) {
    for (const QString &name : songs)
        rig.room->catalogue().orderSong(rig.addSong(name, name, QString()));
    rig.press({Qt::Key_1, Qt::Key_F4});
    QCOMPARE(rig.frontName(), kQueue);
    QTRY_COMPARE_WITH_TIMEOUT(titles(rig), songs.mid(0, 8), kFillTimeoutMs);
}
} // namespace

class PlaylistTest : public QObject {
    Q_OBJECT

private slots:
    // The two moves follow each other within milliseconds (the list is filled at once instead
    // of after its delay): the later one still comes first.
    void markedSongMovesToTheFrontNewestMoveFirst() {
        RoomFixture rig{QString()};
        rig.start();
        orderAndOpenQueue(rig, {"A", "B", "C"});
        rig.press({Qt::Key_3, Qt::Key_F4});
        auto *queue = qobject_cast<room::PlaylistScreen *>(rig.screen(kQueue));
        queue->playlist(1);
        QCOMPARE(titles(rig), (QStringList{"C", "A", "B"}));
        QCOMPARE(titleColour(rig, 0), QColor(255, 255, 128)); // reloaded: no mark
        rig.press({Qt::Key_3, Qt::Key_F4});
        QTRY_COMPARE_WITH_TIMEOUT(titles(rig), (QStringList{"B", "C", "A"}), kFillTimeoutMs);
        QCOMPARE(rig.text(kQueue, QStringLiteral("Label2")), QStringLiteral("1/1"));
    }

    // A duet's two names are shown whole, growing leftwards from the singer column's right
    // edge, and a long title is cut before them.
    void duetNamesAreShownWhole() {
        RoomFixture rig{QString()};
        rig.start();
        const qint64 first = rig.addSinger(QStringLiteral("欧阳山海"), 1);
        const qint64 second = rig.addSinger(QStringLiteral("司马长风"), 2);
        const QString title = QStringLiteral("一首名字非常非常长的对唱情歌");
        const qint64 duet = rig.addSong(title, QStringLiteral("ysmz"), QStringLiteral("%1,%2").arg(first).arg(second),
                                        QStringLiteral("none.dat"), 1);
        rig.room->catalogue().orderSong(duet);
        rig.press({Qt::Key_1, Qt::Key_F4});
        QTRY_COMPARE_WITH_TIMEOUT(titles(rig), QStringList{title}, kFillTimeoutMs);
        QLabel *names = rig.label(kQueue, QStringLiteral("Label3_0"));
        QCOMPARE(names->text(), QStringLiteral("欧阳山海 司马长风"));
        QVERIFY(names->width() >= names->sizeHint().width());
        QCOMPARE(names->geometry().right() + 1, 616 + 169);
        QVERIFY(rig.label(kQueue, QStringLiteral("Label1_0"))->geometry().right() < names->x());
    }

    void onlyTheLastMarkedRowIsRemoved() {
        RoomFixture rig{QString()};
        rig.start();
        orderAndOpenQueue(rig, {"A", "B", "C", "D", "E", "F"});
        rig.press({Qt::Key_2, Qt::Key_5});
        for (int row = 0; row < 6; ++row)
            QCOMPARE(titleColour(rig, row) == kRed, row == 4);
        rig.press({Qt::Key_F6});
        QTRY_COMPARE_WITH_TIMEOUT(titles(rig), (QStringList{"A", "B", "C", "D", "F"}), kFillTimeoutMs);
        QCOMPARE(rig.queueRows(), 5);
    }

    // After PageDown the mark stays on its row position and acts on the entry now shown there.
    void markStaysOnItsRowAcrossPages() {
        RoomFixture rig{QString()};
        rig.start();
        orderAndOpenQueue(rig, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
        QCOMPARE(rig.text(kQueue, QStringLiteral("Label2")), QStringLiteral("1/2"));
        rig.press({Qt::Key_2, Qt::Key_PageDown});
        QCOMPARE(titles(rig), (QStringList{"9", "10"}));
        QCOMPARE(titleColour(rig, 1), kRed);
        rig.press({Qt::Key_F6});
        QTRY_COMPARE_WITH_TIMEOUT(rig.text(kQueue, QStringLiteral("Label2")), QStringLiteral("1/2"), kFillTimeoutMs);
        rig.press({Qt::Key_PageUp});
        QCOMPARE(titles(rig), QStringList{"9"});
    }

    void keysOnAnEmptyQueueChangeNothing_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("digit") << int(Qt::Key_1);
        QTest::newRow("F4") << int(Qt::Key_F4);
        QTest::newRow("F6") << int(Qt::Key_F6);
        QTest::newRow("PageDown") << int(Qt::Key_PageDown);
        QTest::newRow("PageUp") << int(Qt::Key_PageUp);
    }
    void keysOnAnEmptyQueueChangeNothing() {
        QFETCH(int, key);
        RoomFixture rig{QString()};
        rig.start();
        rig.addSong(QStringLiteral("A"), QStringLiteral("A"), QString());
        rig.press({Qt::Key_1, Qt::Key_F4});
        auto *queue = qobject_cast<room::PlaylistScreen *>(rig.screen(kQueue));
        QVERIFY(queue);
        QTRY_VERIFY_WITH_TIMEOUT(!queue->findChild<QTimer *>(QStringLiteral("Timer_delay"))->isActive(), kFillTimeoutMs);
        rig.press({key});
        QCOMPARE(rig.frontName(), kQueue);
        QCOMPARE(rig.queueRows(), 0);
        QCOMPARE(rig.text(kQueue, QStringLiteral("Label2")), QString());
        QCOMPARE(titles(rig), QStringList());
        rig.press({Qt::Key_0});
        QCOMPARE(rig.frontName(), QStringLiteral("f_main"));
    }

    // The play screen takes the songs in the order the queue screen left them.
    void playScreenFollowsTheNewOrder() {
        RoomFixture rig{QString()};
        rig.start();
        const QString file = rig.media(QStringLiteral("vcd.dat"));
        for (const char *name : {"A", "B", "C"})
            rig.room->catalogue().orderSong(rig.addSong(QLatin1String(name), QLatin1String(name), QString(), file));
        rig.room->songOrdered(1); // A starts at once
        room::PlayScreen *play = rig.room->playScreen();
        QTRY_COMPARE_WITH_TIMEOUT(play->songName(), QStringLiteral("A"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(play->isPlayingSong(), 20000); // opened: its queue row is no longer waiting
        rig.press({Qt::Key_1, Qt::Key_F4});
        QTRY_COMPARE_WITH_TIMEOUT(titles(rig), (QStringList{"B", "C"}), kFillTimeoutMs);
        rig.press({Qt::Key_2, Qt::Key_F4});
        QTRY_COMPARE_WITH_TIMEOUT(titles(rig), (QStringList{"C", "B"}), kFillTimeoutMs);
        rig.press({Qt::Key_F3});
        QTRY_COMPARE_WITH_TIMEOUT(play->songName(), QStringLiteral("C"), 20000);
        rig.press({Qt::Key_F3});
        QTRY_COMPARE_WITH_TIMEOUT(play->songName(), QStringLiteral("B"), 20000);
        QCOMPARE(rig.notifier.messages, QStringList());
    }

    // Songs left waiting by a run that did not empty the queue (a power cut) play when the room
    // starts, and the queue screen lists the rest.
    void songsLeftWaitingPlayAtStartUp() {
        RoomFixture rig{QString()};
        const QString file = rig.media(QStringLiteral("vcd.dat"));
        catalogue::RoomCatalogue earlierRun(*rig.db); // the queue as the earlier run left it
        for (const char *name : {"A", "B"})
            earlierRun.orderSong(rig.addSong(QLatin1String(name), QLatin1String(name), QString(), file));
        rig.start();
        room::PlayScreen *play = rig.room->playScreen();
        QTRY_COMPARE_WITH_TIMEOUT(play->songName(), QStringLiteral("A"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(play->isPlayingSong(), 20000); // opened: its queue row is no longer waiting
        rig.press({Qt::Key_1, Qt::Key_F4});
        QTRY_COMPARE_WITH_TIMEOUT(titles(rig), QStringList{"B"}, kFillTimeoutMs);
    }

    void anEmptyQueueAtStartUpWaitsForAnOrder() {
        RoomFixture rig{QString()};
        rig.start();
        rig.addSong(QStringLiteral("A"), QStringLiteral("A"), QString());
        QCOMPARE(rig.room->engine().play_state(), -1);
        QVERIFY(!room::PlaylistScreen::resume_waiting_queue(*rig.room));
        QCOMPARE(rig.room->engine().play_state(), -1);
    }
};

QTEST_MAIN(PlaylistTest)
#include "tst_playlist.moc"
