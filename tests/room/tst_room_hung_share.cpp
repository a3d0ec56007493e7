// Songs on a share that hangs (a FUSE folder in the data folder whose reads wait): the room gives
// a song whose file does not answer up after the engine's time limit, with the message of a file
// that cannot be opened, and plays the next; a share that is only slow plays; a song whose share
// hangs once it has begun to get ready is given up when nothing moves. Throughout, the room's
// event loop keeps turning (keys, on-screen display and phone page stay live), and a skip is
// answered at once.

#include "room_fixture.h"
#include "slow_share.h"

#include "room/play_screen.h"

#include <QSignalSpy>

using Failure = playback::Engine::OpenFailure;

namespace {

constexpr int kWait = 40000; // beyond the 20 s hang: a room that waited for the share fails, not this wait
// The longest the event loop may stand still: far below the time limit and the hang, so a room
// that waits for the share cannot pass, and far above what a busy machine does to a live loop.
constexpr qint64 kLiveLoopMs = 3000;

room::PlayScreen *playScreen(RoomFixture &fx) { return fx.room->playScreen(); }

QString fixture(const QString &name) { return QDir(qEnvironmentVariable("SONGBOOTH_FIXTURES")).filePath(name); }

QString cannotOpen(const QString &name, const QString &path) {
    return QStringLiteral("错误,无法打开'%1'!可能是文件'%2'不存在或已损坏!按确定播放下一首歌曲").arg(name, path);
}

// A room with two songs ordered: `first` (its file in the share folder) and then a good one.
struct HungRoom {
    RoomFixture fx;
    qint64 first = 0;
    qint64 good = 0;
    explicit HungRoom(const QString &firstFile) {
        RoomFixture::SongRecord song;
        song.name = QStringLiteral("远方");
        song.file = firstFile;
        song.volume = 50;
        first = fx.addSong(song);
        good = fx.addSong(QStringLiteral("好歌"));
    }
    QString shareFolder() const { return fx.dataFolder + QStringLiteral("/share"); }
    QString pathOf(const QString &file) const { return fx.dataFolder + QLatin1Char('/') + file; }
    void start() {
        fx.start();
        fx.press(Qt::Key_Return);
        fx.room->catalogue().orderSong(first);
        fx.room->catalogue().orderSong(good);
        fx.engine->set_play_state(0);
        playScreen(fx)->play();
    }
};

} // namespace

class RoomHungShareTest : public QObject {
    Q_OBJECT
private slots:
    void songWhoseFileDoesNotAnswerIsGivenUp_data();
    void songWhoseFileDoesNotAnswerIsGivenUp();
    void songOnASlowSharePlays();
    void songWhoseShareHangsWhileItGetsReadyIsGivenUp();
};

void RoomHungShareTest::songWhoseFileDoesNotAnswerIsGivenUp_data() {
    QTest::addColumn<bool>("skip"); // the guest skips it instead of waiting
    QTest::newRow("given up after the time limit") << false;
    QTest::newRow("skipped while it hangs") << true;
}

void RoomHungShareTest::songWhoseFileDoesNotAnswerIsGivenUp() {
    QFETCH(bool, skip);
    HungRoom rig(QStringLiteral("share/hang.dat"));
    SLOW_SHARE(share, rig.shareFolder(), {{QStringLiteral("hang.dat"), fixture(QStringLiteral("vcd.dat")), 20}});
    QSignalSpy refused(rig.fx.engine.get(), &playback::Engine::openFailed);
    EventLoopGaps gaps;
    rig.start();
    QCOMPARE(playScreen(rig.fx)->songName(), QStringLiteral("远方"));

    // Keys act while the file hangs: the volume key on the song, F4 on the menus.
    rig.fx.press(Qt::Key_Up);
    QCOMPARE(rig.fx.engine->volume(), -4900);
    rig.fx.press(Qt::Key_F4);
    QCOMPARE(rig.fx.focusedName(), QStringLiteral("f_playlist"));
    rig.fx.press(Qt::Key_Escape);
    if (skip) {
        rig.fx.press(Qt::Key_F3);
        QCOMPARE(playScreen(rig.fx)->songName(), QStringLiteral("好歌"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(rig.fx.notifier.messages,
                                  QStringList{cannotOpen(QStringLiteral("远方"), rig.pathOf(QStringLiteral("share/hang.dat")))},
                                  kWait);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).value<Failure>(), Failure::CannotOpen);
        QVERIFY2(refused.at(0).at(1).toString().endsWith(QStringLiteral("the file did not answer within 8 s")),
                 qPrintable(refused.at(0).at(1).toString()));
        QCOMPARE(rig.fx.waitingRows(), 0); // its queue row is gone
    }
    QTRY_VERIFY_WITH_TIMEOUT(playScreen(rig.fx)->isPlayingSong(), kWait);
    QCOMPARE(playScreen(rig.fx)->songName(), QStringLiteral("好歌"));
    QVERIFY2(gaps.longestMs() < kLiveLoopMs, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gaps.longestMs())));
    if (skip)
        QVERIFY(rig.fx.notifier.messages.isEmpty());
}

void RoomHungShareTest::songOnASlowSharePlays() {
    HungRoom rig(QStringLiteral("share/slow.dat"));
    SLOW_SHARE(share, rig.shareFolder(), {{QStringLiteral("slow.dat"), fixture(QStringLiteral("vcd.dat")), 3}});
    EventLoopGaps gaps;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(playScreen(rig.fx)->isPlayingSong(), kWait);
    QCOMPARE(playScreen(rig.fx)->songName(), QStringLiteral("远方"));
    QVERIFY(rig.fx.notifier.messages.isEmpty());
    QCOMPARE(rig.fx.engine->volume(), -5000);
    QVERIFY2(gaps.longestMs() < kLiveLoopMs, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gaps.longestMs())));
}

// The first 3 MB answer at once, so the file opens and its kind is known; the reads after hang
// while the song gets ready. Nothing moves: the song is given up, and its pipeline, whose file
// reader is still blocked, is let go without holding the room up.
void RoomHungShareTest::songWhoseShareHangsWhileItGetsReadyIsGivenUp() {
    HungRoom rig(QStringLiteral("share/late.vob"));
    SLOW_SHARE(share, rig.shareFolder(),
               {{QStringLiteral("late.vob"), fixture(QStringLiteral("dvd.vob")), 20, 3 * 1024 * 1024}});
    EventLoopGaps gaps;
    rig.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.fx.notifier.messages.size(), 1, kWait);
    QVERIFY2(rig.fx.notifier.messages.first().startsWith(QStringLiteral("错误,无法播放'远方'!")),
             qPrintable(rig.fx.notifier.messages.first()));
    QTRY_VERIFY_WITH_TIMEOUT(playScreen(rig.fx)->isPlayingSong(), kWait);
    QCOMPARE(playScreen(rig.fx)->songName(), QStringLiteral("好歌"));
    QVERIFY2(gaps.longestMs() < kLiveLoopMs, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gaps.longestMs())));
}

QTEST_MAIN(RoomHungShareTest)
#include "tst_room_hung_share.moc"
