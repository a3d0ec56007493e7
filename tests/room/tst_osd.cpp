// The on-screen display over a room playing the test media: what each playback key shows,
// 暂停 kept up while paused, the act going after its time, the next song named in the last
// seconds of a song over the video only, nothing shown (and nothing drawn) before there is
// something to show, the keyboard focus left with the menu, the middle of the picture left
// free; over every menu screen, on a 4:3 and a 16:9 display, the panel off the list rows, the
// phone code, the page counter and the legends; the panel and its text really drawn.

#include "room_fixture.h"

#include "room/osd.h"
#include "room/play_screen.h"
#include "room/screen_tour.h"

#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTimer>

namespace {
constexpr int kPlayTimeout = 20000;

// The room with song A (vcd.dat at volume 50) playing, and song B waiting when `queueB`.
void startPlaying(RoomFixture &fx, bool queueB) { fx.startPlayingAB(queueB, 50); }

// The middle half of the window, where the picture's action and its lyrics are.
QRect middleOf(const QWidget &window) {
    return QRect(window.width() / 4, window.height() / 4, window.width() / 2, window.height() / 2);
}

// A 1920 x 1080 display as the program sees it once scaled by min(1920 / 800, 1080 / 600) = 1.8.
constexpr QSize kWideWindow(1067, 600);

// The legends drawn in a screen's picture (the SVG elements legend_*), in window coordinates.
QList<QRect> legendsOf(const room::Screen &screen, const QWidget &window) {
    QSvgRenderer picture(QStringLiteral(":/assets/%1.svg").arg(screen.backdropName()));
    QList<QRect> legends;
    for (const char *name : {"legend_keys", "legend_hint", "legend_prompt", "legend_page"}) {
        const QString id = QString::fromLatin1(name);
        if (picture.elementExists(id)) // the pictures are drawn at their own 800 x 600 size
            legends << picture.transformForElement(id)
                           .mapRect(picture.boundsOnElement(id))
                           .toAlignedRect()
                           .translated(screen.mapTo(&window, QPoint(0, 0)));
    }
    return legends;
}

// What a guest reads on a menu screen, in window coordinates: the rows' titles and singers
// (the labels holding text), the page counter, the typed letters and the phone page's code
// with its address.
QList<QRect> readableOn(const room::Screen &screen, const QWidget &window) {
    static const QRegularExpression names(
        QStringLiteral("^(Label1_\\d|Label3_\\d|Label2|label_page|Label_abc|phone_corner)$"));
    QList<QRect> boxes;
    for (const QWidget *child : screen.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || !names.match(child->objectName()).hasMatch())
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(child); label && label->text().isEmpty())
            continue;
        boxes << QRect(child->mapTo(&window, QPoint(0, 0)), child->size());
    }
    return boxes;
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
    void panelKeepsOffWhatTheMenusShow_data();
    void panelKeepsOffWhatTheMenusShow();
    void panelIsDrawn_data();
    void panelIsDrawn();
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

// The test songs are shorter than the display's last seconds: the next song is named at once,
// over the video; over the menus it would lie on a list's rows, and is not shown.
void OsdTest::nextSongIsNamedNearTheEnd() {
    QFETCH(bool, queueB);
    QFETCH(QString, shown);
    RoomFixture fx;
    startPlaying(fx, queueB);
    room::Osd *osd = fx.room->osd();
    QSignalSpy looked(osd->findChild<QTimer *>(QStringLiteral("Timer_osd_song")), &QTimer::timeout);
    QVERIFY(looked.wait(kPlayTimeout));
    QVERIFY(looked.wait(kPlayTimeout));
    QCOMPARE(osd->nextSongText(), QString()); // the menus are in front
    QVERIFY(osd->isHidden());

    fx.press(Qt::Key_T); // the video in front
    QTRY_COMPARE_WITH_TIMEOUT(osd->nextSongText(), shown, kPlayTimeout);
    QVERIFY(osd->isVisible());
    QVERIFY(osd->actText().isEmpty());
    QVERIFY(!osd->nextSongRect().intersects(middleOf(*fx.window)));
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));

    fx.window->resize(1280, 720); // a wide display: still in the top right corner
    QTRY_COMPARE(osd->geometry().topRight(), QPoint(1280 - 1 - room::Osd::kMargin, room::Osd::kMargin));
    QVERIFY(!osd->geometry().intersects(middleOf(*fx.window)));

    fx.press(Qt::Key_T); // the menus again: the band goes with the video
    QCOMPARE(osd->nextSongText(), QString());
    QVERIFY(osd->nextSongRect().isNull());
    QVERIFY(osd->isHidden());
    QVERIFY(looked.wait(kPlayTimeout));
    QVERIFY(osd->isHidden());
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

void OsdTest::panelKeepsOffWhatTheMenusShow_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("window");
    for (const room::ScreenVisit &visit : room::screenTour()) {
        if (visit.screen == QLatin1String("f_play"))
            continue;
        QTest::addRow("%s, 800 x 600", qPrintable(visit.screen)) << visit.screen << QSize(800, 600);
        QTest::addRow("%s, 1920 x 1080", qPrintable(visit.screen)) << visit.screen << kWideWindow;
    }
}

// Long titles and duets fill the rows as far as they go; the queue and the phone code are there.
void OsdTest::panelKeepsOffWhatTheMenusShow() {
    QFETCH(QString, screen);
    QFETCH(QSize, window);
    RoomFixture fx;
    const qint64 duet = fx.addSinger(QStringLiteral("欧阳菲菲"));
    fx.addSinger(QStringLiteral("张惠妹"));
    for (int i = 0; i < 12; ++i) {
        RoomFixture::SongRecord song;
        song.name = i % 2 ? QStringLiteral("我们一起走过的岁月%1").arg(i) : QStringLiteral("Yesterday Once More %1").arg(i);
        song.singer = i % 3 ? QStringLiteral("%1,2").arg(duet) : QStringLiteral("2");
        song.hit = 100 - i;
        fx.addSong(song);
    }
    startPlaying(fx, true);
    for (qint64 song = 1; song <= 6; ++song)
        fx.room->catalogue().orderSong(song);
    QImage code(29, 29, QImage::Format_Mono);
    code.fill(0);
    fx.room->setPhoneInvitation({QStringLiteral("http://192.168.1.20:8080/t/ZpU7rewYZp5CwFGup1ugXA/"), code});
    fx.window->resize(window);

    room::Screen *shown = room::visitScreen(*fx.room, screen);
    QVERIFY(shown);
    shown->pressKey(38); // volume up

    room::Osd *osd = fx.room->osd();
    QCOMPARE(osd->actText(), QStringLiteral("音量 ↑ 51"));
    const QRect panel = osd->actPanelRect();
    QVERIFY(fx.window->rect().contains(panel));
    if (window.width() > 800) // beside the 4:3 contents
        QVERIFY(!panel.intersects(fx.window->canvas()->geometry()));
    const QList<QRect> legends = legendsOf(*shown, *fx.window);
    QVERIFY2(!legends.isEmpty(), "the picture marks its legends");
    const QList<QRect> readable = readableOn(*shown, *fx.window);
    for (const QRect &box : legends + readable)
        QVERIFY2(!panel.intersects(box), qPrintable(QStringLiteral("the panel at %1,%2 %3x%4 covers %5,%6 %7x%8")
                                                        .arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height())
                                                        .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
}

void OsdTest::panelIsDrawn_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("bar"); // the volume's bar drawn in the panel
    QTest::newRow("pause, over a 4:3 menu") << QList<int>{Qt::Key_F5} << QSize(800, 600) << false;
    QTest::newRow("volume, over a 4:3 menu") << QList<int>{Qt::Key_Up} << QSize(800, 600) << true;
    QTest::newRow("pause, beside the menus of a 16:9 display") << QList<int>{Qt::Key_F5} << kWideWindow << false;
    QTest::newRow("volume, beside the menus of a 16:9 display") << QList<int>{Qt::Key_Up} << kWideWindow << true;
    QTest::newRow("volume, over the video") << QList<int>{Qt::Key_T, Qt::Key_Up} << QSize(800, 600) << true;
}

// The display's own picture (over black): the panel's glass, white text, the bar's cyan steps.
void OsdTest::panelIsDrawn() {
    QFETCH(QList<int>, keys);
    QFETCH(QSize, window);
    QFETCH(bool, bar);
    RoomFixture fx;
    startPlaying(fx, false);
    fx.window->resize(window);
    for (int key : keys)
        fx.press(Qt::Key(key));
    room::Osd *osd = fx.room->osd();
    QVERIFY(!osd->actText().isEmpty());
    const QRect panel = osd->actPanelRect().translated(-osd->pos());
    const QImage drawn = osd->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int glass = 0, text = 0, cyan = 0;
    const int corner = std::min(panel.width(), panel.height()) / 4 + 8; // the neon edge's rounded corners
    const QRect inside = panel.adjusted(corner, 12, -corner, -12);      // within the panel's neon edge
    for (int y = panel.top(); y <= panel.bottom(); ++y) {
        for (int x = panel.left(); x <= panel.right(); ++x) {
            const QColor c = QColor(drawn.pixel(x, y));
            if (c.blue() > c.red() && c.red() > c.green() && c.blue() >= 30 && c.blue() <= 110)
                ++glass; // #2b145e to #0c0426
            else if (c.red() > 225 && c.green() > 225 && c.blue() > 225)
                ++text;
            else if (inside.contains(x, y) && c.red() < 90 && c.green() > 180 && c.blue() > 220)
                ++cyan; // #27e0ff
        }
    }
    const int area = panel.width() * panel.height();
    QVERIFY2(glass > area / 3, qPrintable(QStringLiteral("%1 of %2 pixels of glass").arg(glass).arg(area)));
    QVERIFY2(text > 60, qPrintable(QStringLiteral("%1 pixels of text").arg(text)));
    if (bar)
        QVERIFY2(cyan > 40, qPrintable(QStringLiteral("%1 pixels of the bar").arg(cyan)));
    else
        QCOMPARE(cyan, 0);
}

QTEST_MAIN(OsdTest)
#include "tst_osd.moc"
