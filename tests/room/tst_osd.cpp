// The on-screen display over a room playing the test media: what each playback key shows,
// 暂停 kept up while paused, the act going after its time, the next song named in the last
// seconds of a song, nothing shown (and nothing drawn) before there is something to show, the
// keyboard focus left with the menu, the middle of the picture left free.

#include "room_fixture.h"

#include "room/osd.h"
#include "room/play_screen.h"

#include <QSignalSpy>
#include <QTimer>

namespace {
constexpr int kPlayTimeout = 20000;

// The room with song A (vcd.dat at volume 50) playing, and song B waiting when `queueB`.
void startPlaying(RoomFixture &fx, bool queueB) {
    RoomFixture::SongRecord a;
    a.name = QStringLiteral("A");
    a.volume = 50;
    const qint64 first = fx.addSong(a);
    const qint64 second = fx.addSong(QStringLiteral("B"), QStringLiteral("dvd.vob"));
    fx.start();
    fx.press(Qt::Key_Return);
    fx.room->catalogue().orderSong(first);
    if (queueB)
        fx.room->catalogue().orderSong(second);
    fx.room->songOrdered(first);
    QTRY_VERIFY_WITH_TIMEOUT(fx.room->playScreen()->isPlayingSong(), kPlayTimeout);
}

// The middle half of the window, where the picture's action and its lyrics are.
QRect middleOf(const QWidget &window) {
    return QRect(window.width() / 4, window.height() / 4, window.width() / 2, window.height() / 2);
}
} // namespace

class OsdTest : public QObject {
    Q_OBJECT
private slots:
    void actsShowWhatTheyDid_data();
    void actsShowWhatTheyDid();
    void pauseStaysUpAndOtherActsGoAfterTheirTime();
    void nextSongIsNamedNearTheEnd_data();
    void nextSongIsNamedNearTheEnd();
    void nearTheEndMeansTheLastFifteenSeconds_data();
    void nearTheEndMeansTheLastFifteenSeconds();
    void nothingShownBeforeThereIsSomethingToShow();
};

void OsdTest::actsShowWhatTheyDid_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("volume up") << QList<int>{Qt::Key_Up} << "音量 ↑ 51";
    QTest::newRow("volume down twice") << QList<int>{Qt::Key_Down, Qt::Key_Down} << "音量 ↓ 48";
    QTest::newRow("vocal") << QList<int>{Qt::Key_F1} << "原唱";
    QTest::newRow("accompaniment") << QList<int>{Qt::Key_F2} << "伴唱";
    QTest::newRow("pause") << QList<int>{Qt::Key_F5} << "暂停";
    QTest::newRow("pause and resume") << QList<int>{Qt::Key_F5, Qt::Key_F5} << "播放";
    QTest::newRow("key up twice") << QList<int>{Qt::Key_F8, Qt::Key_F8} << "升调 +2";
    QTest::newRow("key down") << QList<int>{Qt::Key_F7} << QStringLiteral("降调 \u22121");
    QTest::newRow("key up and down again") << QList<int>{Qt::Key_F8, Qt::Key_F7} << "原调";
    QTest::newRow("skip") << QList<int>{Qt::Key_F3} << "切歌";
    QTest::newRow("with the video in front") << QList<int>{Qt::Key_T, Qt::Key_F2} << "伴唱";
}

void OsdTest::actsShowWhatTheyDid() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, shown);
    RoomFixture fx;
    startPlaying(fx, true);
    room::Osd *osd = fx.room->osd();
    for (int key : keys)
        fx.press(Qt::Key(key));
    QCOMPARE(osd->actText(), shown);
    QVERIFY(osd->isVisible());
    QCOMPARE(fx.window->children().last(), osd); // above the menus and the video
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
    QVERIFY(!osd->actPanelRect().intersects(middleOf(*fx.window)));
    QVERIFY(!osd->geometry().intersects(middleOf(*fx.window)));
    QVERIFY(osd->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void OsdTest::pauseStaysUpAndOtherActsGoAfterTheirTime() {
    RoomFixture fx;
    startPlaying(fx, true);
    room::Osd *osd = fx.room->osd();
    QSignalSpy ended(osd->findChild<QTimer *>(QStringLiteral("Timer_osd")), &QTimer::timeout);
    fx.press(Qt::Key_F5);
    QVERIFY(ended.wait(room::Osd::kShowMs * 3));
    QCOMPARE(osd->actText(), QStringLiteral("暂停"));
    fx.press(Qt::Key_Up); // shown over the pause for its time, then the pause again
    QCOMPARE(osd->actText(), QStringLiteral("音量 ↑ 51"));
    QVERIFY(ended.wait(room::Osd::kShowMs * 3));
    QCOMPARE(osd->actText(), QStringLiteral("暂停"));
    fx.press(Qt::Key_F5);
    QCOMPARE(osd->actText(), QStringLiteral("播放"));
    QVERIFY(ended.wait(room::Osd::kShowMs * 3));
    QCOMPARE(osd->actText(), QString());
    QVERIFY(osd->actPanelRect().isNull());
}

void OsdTest::nextSongIsNamedNearTheEnd_data() {
    QTest::addColumn<bool>("queueB");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the head of the queue") << true << "下一首: B";
    QTest::newRow("nothing queued: the catalogue plays on") << false << "下一首: 歌库顺序播放";
}

// The test songs are shorter than the display's last seconds: the next song is named at once.
void OsdTest::nextSongIsNamedNearTheEnd() {
    QFETCH(bool, queueB);
    QFETCH(QString, shown);
    RoomFixture fx;
    startPlaying(fx, queueB);
    room::Osd *osd = fx.room->osd();
    QTRY_COMPARE_WITH_TIMEOUT(osd->nextSongText(), shown, kPlayTimeout);
    QVERIFY(osd->isVisible());
    QVERIFY(osd->actText().isEmpty());
    QVERIFY(!osd->nextSongRect().intersects(middleOf(*fx.window)));
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));

    fx.window->resize(1280, 720); // a wide display: still in the top right corner
    QTRY_COMPARE(osd->geometry().topRight(), QPoint(1280 - 1 - room::Osd::kMargin, room::Osd::kMargin));
    QVERIFY(!osd->geometry().intersects(middleOf(*fx.window)));
}

void OsdTest::nearTheEndMeansTheLastFifteenSeconds_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("near");
    QTest::newRow("start of a long song") << 0.0 << 240.0 << false;
    QTest::newRow("16 s before its end") << 224.0 << 240.0 << false;
    QTest::newRow("15 s before its end") << 225.0 << 240.0 << true;
    QTest::newRow("a song shorter than that") << 0.0 << 6.0 << true;
    QTest::newRow("length not known") << 0.0 << 0.0 << false;
}

void OsdTest::nearTheEndMeansTheLastFifteenSeconds() {
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(bool, near);
    QCOMPARE(room::Osd::nearTheEnd(position, duration), near);
}

// Before the first song the playback keys do nothing, and nothing is shown; the version keys
// still choose how later songs start, and say so.
void OsdTest::nothingShownBeforeThereIsSomethingToShow() {
    RoomFixture fx;
    fx.addSong(QStringLiteral("A"));
    fx.start();
    fx.press(Qt::Key_Return);
    room::Osd *osd = fx.room->osd();
    QVERIFY(osd->isHidden());
    fx.press({Qt::Key_Up, Qt::Key_Down, Qt::Key_F5, Qt::Key_F3, Qt::Key_F7, Qt::Key_F8});
    QVERIFY(osd->isHidden());
    fx.press(Qt::Key_F2);
    QCOMPARE(osd->actText(), QStringLiteral("伴唱"));
    QVERIFY(osd->isVisible());
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
    QSignalSpy ended(osd->findChild<QTimer *>(QStringLiteral("Timer_osd")), &QTimer::timeout);
    QVERIFY(ended.wait(room::Osd::kShowMs * 3));
    QVERIFY(osd->isHidden()); // a hidden widget is not drawn
}

QTEST_MAIN(OsdTest)
#include "tst_osd.moc"
