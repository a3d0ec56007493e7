// The room's screens driven by keys on the offscreen platform: menus, the song list, the
// shared keys, and ending the program.

#include "room_fixture.h"
#include "ui/fonts.h"

#include "room/fonts.h"
#include "room/key_codes.h"
#include "room/play_screen.h"
#include "room/room_window.h"
#include "room/song_list_screen.h"

#include "playback/engine.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>

#include <stdexcept>

using room::RoomState;

namespace {

// Reads the eight row labels "<array>_0" to "<array>_7" and joins their texts with '|'. Trailing
// empty rows are dropped, but empty rows in the middle are kept. For example, rows "吻别", "红豆" and
// six blanks give "吻别|红豆", and a page with no rows gives an empty string.
QString rowTexts(room::Screen *list, const char *array) {
    QStringList texts;
    for (int i = 0; i < 8; ++i)
        texts << list->findChild<QLabel *>(QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(i))->text();
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts.join(QLatin1Char('|'));
}

// findChild gives null when no such label exists. The reset test relies on that null to prove a
// screen lost its controls.
QLabel *labelOf(room::Screen *screen, const QString &name) { return screen->findChild<QLabel *>(name); }

// The tests compare this text colour to tell ordered rows (red) from plain rows (yellow).
QColor colourOf(QLabel *label) { return label->palette().color(QPalette::WindowText); }

// Milliseconds each QTRY wait may spend on the real engine opening or playing a file.
constexpr int kPlayTimeout = 20000;

// Whether the play screen has started `name` and its pipeline runs.
bool plays(RoomFixture &fx, const QString &name) {
    // All four must hold at once. These are the play screen's song name, its own playing flag, a
    // built pipeline, and engine read state 2, which is the state the playback keys tests expect
    // while a song runs unpaused.
    room::PlayScreen *play = fx.room->playScreen();
    return play->songName() == name && play->isPlayingSong() && fx.engine->has_graph() &&
           fx.engine->read_state() == 2;
}

// Songs A (most played) and B on the fixture media; A is ordered from the most-played list
// and the test waits until it really plays. The song list keeps the focus.
void playFirstSong(RoomFixture &fx) {
    // A's hit count of 10 puts it first on the most-played list. Return leaves the welcome screen,
    // "6" opens that list (as the "most played" row of menuNavigation does) and "1" orders its
    // first row.
    RoomFixture::SongRecord a;
    a.name = QStringLiteral("A");
    a.hit = 10;
    fx.addSong(a);
    fx.addSong(QStringLiteral("B"));
    fx.start();
    fx.press(Qt::Key_Return);
    fx.pressDigits(QStringLiteral("61"));
    QTRY_VERIFY_WITH_TIMEOUT(plays(fx, QStringLiteral("A")), kPlayTimeout);
}

// A small catalogue covering every list mode.
struct ListCatalogue {
    // Singer ids returned by addSinger. songListModes picks one of them as the chosen singer.
    qint64 zxy = 0, wf = 0;
    explicit ListCatalogue(RoomFixture &fx) {
        zxy = fx.addSinger({QStringLiteral("张学友"), QStringLiteral("zxy"), 1, QString(), 0});
        wf = fx.addSinger({QStringLiteral("王菲"), QStringLiteral("wf"), 2, QString(), 0});
        // A song's singer field is a text of singer ids. A duet joins two ids with a comma (see
        // "因为爱情").
        const QString a = QString::number(zxy), b = QString::number(wf);
        // Each call stores one song with its title, title initials, singer id text, language,
        // category and hit count.
        auto add = [&](const char *name, const char *shortName, const QString &singer, int language, int type, int hit) {
            RoomFixture::SongRecord s;
            s.name = QString::fromUtf8(name);
            s.nameShort = QString::fromUtf8(shortName);
            s.singer = singer;
            s.language = language;
            s.type = type;
            s.hit = hit;
            fx.addSong(s);
        };
        // Hit counts fall from 50 to 1 in the order of these calls, so the most-played list shows
        // the songs in exactly this order. The "most played" row of songListModes expects that.
        add("吻别", "wb", a, 1, 0, 50);
        add("一路上有你", "ylsyn", a, 2, 0, 40);
        add("红豆", "hd", b, 1, 3, 30);
        // The only duet. It is listed under both singers in mode 3, but the singer-initials mode 4
        // leaves it out.
        add("因为爱情", "ywaq", a + QLatin1Char(',') + b, 1, 1, 20);
        add("Yesterday Once More", "yom", b, 5, 5, 10);
        add("我是一个粉刷匠呀", "wsygfsjy", a, 1, 2, 5);
        add("十个字的歌曲名字很长", "sgzdgqmzhc", b, 6, 4, 1);
    }
};

} // namespace

class RoomScreensTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test, so Windows font names given to the room resolve to the families
    // checked in fontSubstitution and in the song list layout.
    void initTestCase() { ui::installFontSubstitutions(); }

    void keyCodes_data();
    void keyCodes();
    void fontSubstitution_data();
    void fontSubstitution();
    void scaleFactor_data();
    void scaleFactor();
    void fitVideo_data();
    void fitVideo();
    void windowCentresTheCanvasOnBlack();

    void menuNavigation_data();
    void menuNavigation();
    void resetScreensUnloadsSelectionScreens();
    void unknownScreensAreIgnored();

    void songListModes_data();
    void songListModes();
    void songListShowsDuetNamesAndLayout();
    void songListPagesWrapBothWays();
    void orderingQueuesTheRowAndTurnsItRed();
    void songListGoesBackToTheScreenItCameFrom();
    void songListKeyZeroStartsTheNextVisitOnPageOne_data();
    void songListKeyZeroStartsTheNextVisitOnPageOne();
    void databaseErrorIsShownOnceAndTheRoomGoesOn();
    void errorOfAnyKindBecomesOneMessage_data();
    void errorOfAnyKindBecomesOneMessage();

    void toggleVideoSwapsScreensAndKeepsFocus();
    void quitEmptiesTheQueue_data();
    void quitEmptiesTheQueue();
    void playbackKeysDoNothingBeforeTheFirstOrder();
    void shutdown_data();
    void shutdown();
};

// The expected codes are the Windows virtual-key values of these keys. Return and keypad Enter
// both map to 13, and a key the room does not use maps to 0.
void RoomScreensTest::keyCodes_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("code");
    QTest::newRow("F1") << int(Qt::Key_F1) << 112;
    QTest::newRow("F6") << int(Qt::Key_F6) << 117;
    QTest::newRow("F7: key down") << int(Qt::Key_F7) << 118;
    QTest::newRow("F8: key up") << int(Qt::Key_F8) << 119;
    QTest::newRow("up") << int(Qt::Key_Up) << 38;
    QTest::newRow("down") << int(Qt::Key_Down) << 40;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 33;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 34;
    QTest::newRow("return") << int(Qt::Key_Return) << 13;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << 13;
    QTest::newRow("escape") << int(Qt::Key_Escape) << 27;
    QTest::newRow("0") << int(Qt::Key_0) << 48;
    QTest::newRow("9") << int(Qt::Key_9) << 57;
    QTest::newRow("T") << int(Qt::Key_T) << 84;
    QTest::newRow("X") << int(Qt::Key_X) << 88;
    QTest::newRow("unused") << int(Qt::Key_Launch0) << 0;
}

void RoomScreensTest::keyCodes() {
    QFETCH(int, qtKey);
    QFETCH(int, code);
    QCOMPARE(room::roomKeyCode(qtKey), code);
    // Keypad digits and lower-case letters reach the same code.
    const QKeyEvent keypad(QEvent::KeyPress, qtKey, Qt::KeypadModifier, QStringLiteral("t"));
    // The event form must give the same code as the bare key for every row. The keypad modifier
    // and the lower-case text of the event must not change the result.
    QCOMPARE(room::roomKeyCode(keypad), code);
}

void RoomScreensTest::fontSubstitution_data() {
    QTest::addColumn<QString>("windowsName");
    QTest::addColumn<QString>("family");
    QTest::newRow("宋体") << QStringLiteral("宋体") << QStringLiteral("Noto Serif CJK SC");
    QTest::newRow("SimSun") << QStringLiteral("SimSun") << QStringLiteral("Noto Serif CJK SC");
    QTest::newRow("楷体_GB2312") << QStringLiteral("楷体_GB2312") << QStringLiteral("AR PL UKai CN");
    QTest::newRow("KaiTi") << QStringLiteral("KaiTi") << QStringLiteral("AR PL UKai CN");
    QTest::newRow("黑体") << QStringLiteral("黑体") << QStringLiteral("Noto Sans CJK SC");
    QTest::newRow("SimHei") << QStringLiteral("SimHei") << QStringLiteral("Noto Sans CJK SC");
}

void RoomScreensTest::fontSubstitution() {
    QFETCH(QString, windowsName);
    QFETCH(QString, family);
    // The point size 36 is expected back as 48 pixels, that is 36 × 96 / 72.
    const QFont font = room::roomFont(windowsName, 36, true);
    QCOMPARE(QFontInfo(font).family(), family);
    QCOMPARE(QFontInfo(font).pixelSize(), 48);
}

void RoomScreensTest::scaleFactor_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("factor");
    // Each expected factor is the smaller of width/800 and height/600. For 1920x1080, min(2.4,
    // 1.8) = 1.8. For 1280x720, min(1.6, 1.2) = 1.2. For 1024x768 both ratios are 1.28. A 0x0 size
    // falls back to 1.0.
    QTest::newRow("800x600") << 800 << 600 << 1.0;
    QTest::newRow("1920x1080") << 1920 << 1080 << 1.8;
    QTest::newRow("1280x720") << 1280 << 720 << 1.2;
    QTest::newRow("1024x768") << 1024 << 768 << 1.28;
    QTest::newRow("unknown") << 0 << 0 << 1.0;
}

void RoomScreensTest::scaleFactor() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, factor);
    QCOMPARE(room::scaleFactorFor(width, height), factor);
}

void RoomScreensTest::fitVideo_data() {
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QRect>("box");
    // The picture is scaled to fit 800x600 with its pixels taken as square, then centred. For
    // 352x288, height fits: 600/288 × 352 ≈ 733 wide, so x = (800 − 733) / 2 = 33. For 720x576 the
    // width becomes 750 and x = 25. For 1280x720, width fits: 450 high, y = 75. An empty size
    // fills the whole box.
    QTest::newRow("VideoCD PAL") << QSize(352, 288) << QRect(33, 0, 733, 600);
    QTest::newRow("DVD PAL") << QSize(720, 576) << QRect(25, 0, 750, 600);
    QTest::newRow("4:3") << QSize(640, 480) << QRect(0, 0, 800, 600);
    QTest::newRow("wide") << QSize(1280, 720) << QRect(0, 75, 800, 450);
    QTest::newRow("unknown size") << QSize() << QRect(0, 0, 800, 600);
}

void RoomScreensTest::fitVideo() {
    QFETCH(QSize, video);
    QFETCH(QRect, box);
    // Uses the 800x600 canvas both as the rectangle and as the size, so the expected boxes are in
    // canvas coordinates.
    QCOMPARE(room::PlayScreen::fitVideo(video, QRect(0, 0, 800, 600), QSize(800, 600)), box);
}

void RoomScreensTest::windowCentresTheCanvasOnBlack() {
    // An 800x600 canvas centred in a 1000x700 window sits at (100, 50). The pixel at (5, 5) is
    // outside the canvas and must be black.
    room::RoomWindow window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.canvas()->geometry(), QRect(100, 50, 800, 600));
    QCOMPARE(window.grab().toImage().pixelColor(5, 5), QColor(Qt::black));
}

void RoomScreensTest::menuNavigation_data() {
    // Each character is one key press: 'E' is Return, any other character is that digit. For
    // example, "11803" goes welcome → main → word count → list of 8 → back to word count → list of
    // 3. It ends with list mode 1 and title length 3.
    QTest::addColumn<QString>("keys"); // digits, E = Enter
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("listMode");
    QTest::addColumn<int>("choice"); // title_length, language or type of the selection
    QTest::newRow("welcome, Enter") << "E" << "f_main" << 0 << 0;
    QTest::newRow("welcome, digit") << "7" << "f_main" << 0 << 0;
    QTest::newRow("welcome, 0 does nothing") << "0" << "f_welcome" << 0 << 0;
    QTest::newRow("main, back") << "10" << "f_welcome" << 0 << 0;
    QTest::newRow("word count 3") << "113" << "f_song_list" << 1 << 3;
    QTest::newRow("word count 8, back, 3") << "11803" << "f_song_list" << 1 << 3;
    QTest::newRow("word count 9 does nothing") << "119" << "f_word_count" << 0 << 0;
    QTest::newRow("word count, back") << "110" << "f_main" << 0 << 0;
    QTest::newRow("singer kind, back") << "130" << "f_main" << 0 << 0;
    QTest::newRow("language 5") << "145" << "f_song_list" << 5 << 5;
    QTest::newRow("language 7 does nothing") << "147" << "f_language" << 0 << 0;
    QTest::newRow("category 1") << "151" << "f_song_list" << 6 << 1;
    QTest::newRow("category, back") << "150" << "f_main" << 0 << 0;
    QTest::newRow("most played") << "16" << "f_song_list" << 7 << 0;
}

// The focused screen, the state's active screen and the visible screen must all agree. The choice
// is only checked for the three modes that store one: 1 word count, 5 language, 6 category.
void RoomScreensTest::menuNavigation() {
    QFETCH(QString, keys);
    QFETCH(QString, screen);
    QFETCH(int, listMode);
    QFETCH(int, choice);
    RoomFixture fx;
    fx.start();
    QCOMPARE(fx.focusedName(), QStringLiteral("f_welcome"));
    for (QChar c : keys)
        c == QLatin1Char('E') ? fx.press(Qt::Key_Return) : fx.pressDigits(QString(c));
    QCOMPARE(fx.focusedName(), screen);
    QCOMPARE(fx.room->state().active_screen, screen);
    QVERIFY(fx.screen(screen)->isVisible());
    const catalogue::SongSelection &selection = fx.room->state().selection;
    QCOMPARE(selection.list_mode, listMode);
    if (listMode == 1)
        QCOMPARE(selection.title_length, choice);
    if (listMode == 5)
        QCOMPARE(selection.chosen_language, choice);
    if (listMode == 6)
        QCOMPARE(selection.chosen_type, choice);
    QVERIFY(fx.notifier.messages.isEmpty());
}

void RoomScreensTest::resetScreensUnloadsSelectionScreens() {
    RoomFixture fx;
    // Ten songs fill two pages of eight, so PageDown can reach page 2 before the reset.
    for (int i = 0; i < 10; ++i)
        fx.addSong(QStringLiteral("歌%1").arg(i));
    fx.start();
    fx.press(Qt::Key_Return);
    fx.pressDigits(QStringLiteral("6"));
    fx.press(Qt::Key_PageDown);
    auto *list = qobject_cast<room::SongListScreen *>(fx.screen(QStringLiteral("f_song_list")));
    QCOMPARE(list->page(), 2);
    // Showing the welcome screen and then pressing Return is the step that unloads the selection
    // screens, as the checks below require.
    fx.room->screens().show(QStringLiteral("f_welcome"));
    fx.press(Qt::Key_Return);

    // Every selection screen lost its controls; the welcome and play screens kept theirs.
    QVERIFY(!list->isLoaded());
    QVERIFY(!labelOf(list, QStringLiteral("Label1_0")));
    // A selection screen that was never created (null) passes, and so does one that exists but is
    // unloaded.
    for (const char *name : {"f_word_count", "f_singer", "f_type", "f_language"})
        QVERIFY2(!fx.screen(QLatin1String(name)) || !fx.screen(QLatin1String(name))->isLoaded(), name);
    QVERIFY(fx.screen(QStringLiteral("f_welcome"))->isLoaded());
    QVERIFY(fx.screen(QStringLiteral("f_play"))->findChild<QWidget *>(QStringLiteral("pictv")));
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main")); // loaded afresh after the reset

    // The page was dropped with the controls, so the reopened list starts again on page 1 of 2.
    fx.pressDigits(QStringLiteral("6"));
    QCOMPARE(list->page(), 1);
    QCOMPARE(labelOf(list, QStringLiteral("Label2"))->text(), QStringLiteral("1/2"));
}

// show() returns null for a name it does not know. unload() of that name must leave the focus
// where it was.
void RoomScreensTest::unknownScreensAreIgnored() {
    RoomFixture fx;
    fx.start();
    room::ScreenManager &screens = fx.room->screens();
    QVERIFY(!screens.show(QStringLiteral("f_nowhere")));
    screens.unload(QStringLiteral("f_nowhere"));
    QCOMPARE(fx.focusedName(), QStringLiteral("f_welcome"));
}

// Mode numbers match those set by the menus: 1 word count, 2 title initials, 3 singer, 4 singer
// initials, 5 language, 6 category, 7 most played.
void RoomScreensTest::songListModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text"); // initials, or the number chosen
    QTest::addColumn<QString>("titles");
    QTest::newRow("2 characters") << 1 << "2" << "吻别|红豆";
    QTest::newRow("4 characters") << 1 << "4" << "因为爱情";
    QTest::newRow("8 or more") << 1 << "8" << "我是一个粉刷匠呀|十个字的歌曲名字很长";
    QTest::newRow("initials y") << 2 << "Y" << "一路上有你|因为爱情|Yesterday Once More";
    QTest::newRow("no initials") << 2 << "" << "吻别|一路上有你|红豆|因为爱情|Yesterday Once More|我是一个粉刷匠呀|十个字的歌曲名字很长";
    QTest::newRow("singer 1 with duet") << 3 << "zxy" << "吻别|一路上有你|因为爱情|我是一个粉刷匠呀";
    QTest::newRow("singer 2 with duet") << 3 << "wf" << "红豆|因为爱情|Yesterday Once More|十个字的歌曲名字很长";
    QTest::newRow("singer initials, no duets") << 4 << "z" << "吻别|一路上有你|我是一个粉刷匠呀";
    QTest::newRow("no singer initials") << 4 << "" << "吻别|一路上有你|红豆|Yesterday Once More|我是一个粉刷匠呀|十个字的歌曲名字很长";
    QTest::newRow("language 1") << 5 << "1" << "吻别|红豆|因为爱情|我是一个粉刷匠呀";
    QTest::newRow("language 4, none") << 5 << "4" << "";
    QTest::newRow("category 3") << 6 << "3" << "红豆";
    QTest::newRow("most played") << 7 << "" << "吻别|一路上有你|红豆|因为爱情|Yesterday Once More|我是一个粉刷匠呀|十个字的歌曲名字很长";
}

void RoomScreensTest::songListModes() {
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, titles);
    RoomFixture fx;
    ListCatalogue songs(fx);
    fx.start();
    catalogue::SongSelection &selection = fx.room->state().selection;
    selection.list_mode = mode;
    // Every numeric choice gets the same toInt() of the text. Letters such as "zxy" or "Y" give 0,
    // and only the field of the tested mode matters.
    selection.title_length = selection.chosen_language = selection.chosen_type = text.toInt();
    selection.song_initials = selection.singer_initials = text;
    // Any text other than "zxy" picks 王菲. Only mode 3 reads this field.
    selection.chosen_singer_id = text == QLatin1String("zxy") ? songs.zxy : songs.wf;
    room::Screen *list = fx.room->screens().show(QStringLiteral("f_song_list"));
    QCOMPARE(rowTexts(list, "Label1"), titles);
    // The page label reads "1/1" for a filled list and stays blank when the mode lists nothing.
    QCOMPARE(labelOf(list, QStringLiteral("Label2"))->text(), titles.isEmpty() ? QString() : QStringLiteral("1/1"));
    // Each filled row holds its song's id; a digit on an empty row orders nothing.
    const int rows = titles.isEmpty() ? 0 : int(titles.count(QLatin1Char('|'))) + 1;
    // Label11_i carries the song id of row i. Each id must name the song whose title is shown on
    // that row.
    for (int i = 0; i < rows; ++i) {
        const qint64 id = labelOf(list, QStringLiteral("Label11_%1").arg(i))->text().toLongLong();
        QCOMPARE(fx.db->scalar(QStringLiteral("select s_name from song where s_id = ?"), {id}).toString(),
                 titles.split(QLatin1Char('|')).at(i));
    }
    // rows + 1 is the first empty row: for example, digit 4 after three titles, or digit 1 on an
    // empty list. Pressing it must queue nothing and leave playback at state −1, the state before
    // any order.
    fx.pressDigits(QString::number(rows + 1));
    QCOMPARE(fx.queueRows(), 0);
    QCOMPARE(fx.engine->play_state(), -1);
}

void RoomScreensTest::songListShowsDuetNamesAndLayout() {
    RoomFixture fx;
    ListCatalogue songs(fx);
    fx.start();
    fx.press(Qt::Key_Return);
    fx.pressDigits(QStringLiteral("51")); // category 1: the love duets
    room::Screen *list = fx.screen(QStringLiteral("f_song_list"));
    QCOMPARE(rowTexts(list, "Label1"), QStringLiteral("因为爱情"));
    // A duet shows both singers' names on one line, separated by a space.
    QCOMPARE(rowTexts(list, "Label3"), QStringLiteral("张学友 王菲"));

    // The most-played list puts "Yesterday Once More" on row index 4. The checks below fix that
    // row's position, height, fonts and colours, with the singer column right-aligned to end at x
    // = 785.
    fx.room->screens().show(QStringLiteral("f_main"));
    fx.pressDigits(QStringLiteral("6"));
    QLabel *title = labelOf(list, QStringLiteral("Label1_4"));
    QLabel *singer = labelOf(list, QStringLiteral("Label3_4"));
    QLabel *page = labelOf(list, QStringLiteral("Label2"));
    QCOMPARE(title->pos(), QPoint(96, 344));
    QCOMPARE(title->height(), 48);
    QCOMPARE(title->width(), title->sizeHint().width());
    QCOMPARE(singer->geometry().top(), 344);
    QCOMPARE(singer->height(), 33);
    QCOMPARE(singer->geometry().right() + 1, 785);
    QVERIFY(singer->alignment() & Qt::AlignRight);
    QCOMPARE(QFontInfo(title->font()).family(), QStringLiteral("Noto Serif CJK SC"));
    QVERIFY(title->font().bold());
    QCOMPARE(QFontInfo(title->font()).pixelSize(), 48);
    QCOMPARE(QFontInfo(singer->font()).pixelSize(), 32);
    QCOMPARE(colourOf(title), QColor(255, 255, 0));
    QCOMPARE(colourOf(page), QColor(255, 255, 128));
    QCOMPARE(page->geometry().top(), 32);
}

// Hit counts of 100 down to 84 give the order 歌00 to 歌16. Seventeen songs at eight a page make
// three pages: 8, 8 and 1.
void RoomScreensTest::songListPagesWrapBothWays() {
    RoomFixture fx;
    for (int i = 0; i < 17; ++i) {
        RoomFixture::SongRecord s;
        s.name = QStringLiteral("歌%1").arg(i, 2, 10, QLatin1Char('0'));
        s.hit = 100 - i;
        fx.addSong(s);
    }
    fx.start();
    fx.press(Qt::Key_Return);
    fx.pressDigits(QStringLiteral("6"));
    room::Screen *list = fx.screen(QStringLiteral("f_song_list"));
    QLabel *page = labelOf(list, QStringLiteral("Label2"));
    // PageDown on the last page wraps to page 1, and PageUp on page 1 wraps to the last page. The
    // steps end on page 2/3.
    const QList<std::pair<Qt::Key, QString>> steps{
        {Qt::Key_PageDown, QStringLiteral("2/3")}, {Qt::Key_PageDown, QStringLiteral("3/3")},
        {Qt::Key_PageDown, QStringLiteral("1/3")}, {Qt::Key_PageUp, QStringLiteral("3/3")},
        {Qt::Key_PageUp, QStringLiteral("2/3")}};
    QCOMPARE(page->text(), QStringLiteral("1/3"));
    QCOMPARE(rowTexts(list, "Label1"), QStringLiteral("歌00|歌01|歌02|歌03|歌04|歌05|歌06|歌07"));
    for (const auto &[key, text] : steps) {
        fx.press(key);
        QCOMPARE(page->text(), text);
    }
    // From 2/3 this reaches 3/3, which holds only 歌16. Row 2 therefore has no id, and a digit
    // there would order nothing.
    fx.press(Qt::Key_PageDown);
    QCOMPARE(rowTexts(list, "Label1"), QStringLiteral("歌16")); // one song on the last page
    QCOMPARE(labelOf(list, QStringLiteral("Label11_1"))->text(), QString());
}

void RoomScreensTest::orderingQueuesTheRowAndTurnsItRed() {
    RoomFixture fx;
    ListCatalogue songs(fx);
    fx.start();
    fx.press(Qt::Key_Return);
    fx.pressDigits(QStringLiteral("6"));
    room::Screen *list = fx.screen(QStringLiteral("f_song_list"));
    // The id is read before ordering, so it can be matched against the new queue row. Digit 5
    // orders row index 4.
    const qint64 fifth = labelOf(list, QStringLiteral("Label11_4"))->text().toLongLong();
    fx.pressDigits(QStringLiteral("5"));

    QCOMPARE(fx.db->scalar(QStringLiteral("select v_song from vod")).toLongLong(), fifth);
    QCOMPARE(colourOf(labelOf(list, QStringLiteral("Label1_4"))), QColor(255, 0, 0));
    QCOMPARE(colourOf(labelOf(list, QStringLiteral("Label3_4"))), QColor(255, 0, 0));
    QCOMPARE(colourOf(labelOf(list, QStringLiteral("Label1_3"))), QColor(255, 255, 0));
    // A page of names, duets and queue marks is one read of the catalogue, not one per row.
    const qint64 before = fx.db->statementsRun();
    qobject_cast<room::SongListScreen *>(list)->program(1);
    QCOMPARE(fx.db->statementsRun() - before, 1);
    QCOMPARE(colourOf(labelOf(list, QStringLiteral("Label3_4"))), QColor(255, 0, 0));
    // Ordering also records the ordered song as the current one.
    QCOMPARE(fx.room->state().current_song_id, fifth);
    QVERIFY(fx.engine->play_state() != -1); // the first order lets playback start

    // Ordering a song already in the queue adds another row rather than being refused.
    fx.pressDigits(QStringLiteral("5")); // the same song again: a second queue row
    QCOMPARE(fx.db->scalar(QStringLiteral("select count(*) from vod where v_song = ?"), {fifth}).toLongLong(), 2);
    // Red in every mode that lists the song.
    fx.room->screens().show(QStringLiteral("f_main"));
    // "45" opens language 5. Its only song is the one ordered above (the fifth on the most-played
    // list), so it must show red here too.
    fx.pressDigits(QStringLiteral("45")); // language 5: "Yesterday Once More" only
    QCOMPARE(rowTexts(list, "Label1"), QStringLiteral("Yesterday Once More"));
    QCOMPARE(colourOf(labelOf(list, QStringLiteral("Label1_0"))), QColor(255, 0, 0));
}

// From main, "5" opens the category screen (f_type) and "3" opens category 3's list. The list
// remembers f_type as where key 0 returns.
void RoomScreensTest::songListGoesBackToTheScreenItCameFrom() {
    RoomFixture fx;
    ListCatalogue songs(fx);
    fx.start();
    fx.press(Qt::Key_Return);
    fx.pressDigits(QStringLiteral("5"));
    fx.pressDigits(QStringLiteral("3"));
    QCOMPARE(fx.room->state().return_screen, QStringLiteral("f_type"));
    // Toggling to the video and back re-activates the list. Showing the list again must not
    // overwrite its return target.
    fx.press(Qt::Key_T); // the video and back: the list is re-activated, its return target stays
    fx.press(Qt::Key_T);
    fx.room->screens().show(QStringLiteral("f_song_list"));
    QCOMPARE(fx.room->state().return_screen, QStringLiteral("f_type"));
    fx.pressDigits(QStringLiteral("0"));
    QCOMPARE(fx.focusedName(), QStringLiteral("f_type"));
    QCOMPARE(fx.room->state().active_screen, QStringLiteral("f_type"));
}

void RoomScreensTest::databaseErrorIsShownOnceAndTheRoomGoesOn() {
    RoomFixture fx;
    ListCatalogue songs(fx);
    fx.start();
    fx.press(Qt::Key_Return);
    fx.pressDigits(QStringLiteral("6"));
    // Without the queue table, the order on the next line fails inside the database.
    fx.db->execute(QStringLiteral("drop table vod"));
    fx.pressDigits(QStringLiteral("1"));
    QCOMPARE(fx.notifier.messages.size(), 1);
    QVERIFY2(fx.notifier.messages.first().startsWith(QStringLiteral("数据库错误")), qPrintable(fx.notifier.messages.first()));
    QCOMPARE(fx.engine->play_state(), -1); // nothing was ordered
    // After the error the list still answers: 0 returns to the menu it came from.
    fx.pressDigits(QStringLiteral("0"));
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
}

// Key 0 sends the next visit of the list back to page 1; leaving it another way (the queue
// screen and back to the menu) keeps the page.
void RoomScreensTest::songListKeyZeroStartsTheNextVisitOnPageOne_data() {
    // Keys pressed on page 2 to get back to the main menu. F4 opens the queue screen, and 0 from
    // there returns to the menu.
    QTest::addColumn<QList<Qt::Key>>("leave");
    QTest::addColumn<QString>("page");
    QTest::newRow("key 0") << QList<Qt::Key>{Qt::Key_0} << "1/2";
    QTest::newRow("queue screen, then 0") << QList<Qt::Key>{Qt::Key_F4, Qt::Key_0} << "2/2";
}

void RoomScreensTest::songListKeyZeroStartsTheNextVisitOnPageOne() {
    QFETCH(QList<Qt::Key>, leave);
    QFETCH(QString, page);
    RoomFixture fx;
    for (int i = 0; i < 10; ++i)
        fx.addSong(QStringLiteral("歌%1").arg(i));
    fx.start();
    fx.press(Qt::Key_Return);
    fx.pressDigits(QStringLiteral("6"));
    fx.press(Qt::Key_PageDown);
    room::Screen *list = fx.screen(QStringLiteral("f_song_list"));
    QCOMPARE(labelOf(list, QStringLiteral("Label2"))->text(), QStringLiteral("2/2"));
    for (Qt::Key key : leave)
        fx.press(key);
    // Both routes land on the main menu with the list still loaded. Only the route through key 0
    // on the list resets its page.
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
    QVERIFY(list->isLoaded());
    fx.pressDigits(QStringLiteral("6"));
    QCOMPARE(labelOf(list, QStringLiteral("Label2"))->text(), page);
}

namespace {
// A thrown type outside the std::exception family, so the catch-all path of the guard is tested.
struct NotAStandardError {};
} // namespace

// Whatever a key, a timer or a screen throws ends as one message; nothing leaves the guard.
void RoomScreensTest::errorOfAnyKindBecomesOneMessage_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("database") << 0 << "数据库错误:no table";
    QTest::newRow("playback") << 1 << "播放错误:no sink";
    QTest::newRow("other standard") << 2 << "错误:bad logic";
    QTest::newRow("a number") << 3 << "错误:未知错误";
    QTest::newRow("an unknown type") << 4 << "错误:未知错误";
}

void RoomScreensTest::errorOfAnyKindBecomesOneMessage() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    RoomFixture fx;
    fx.start();
    // guard() returns false when the callable threw. The expected messages show the prefix each
    // kind gets: database errors, playback errors, other std::exception with its what() text, and
    // anything else with one fixed unknown-error text.
    const bool done = fx.room->guard([kind] {
        switch (kind) {
        case 0: throw catalogue::DbError("no table");
        case 1: throw playback::EngineError("no sink");
        case 2: throw std::logic_error("bad logic");
        case 3: throw 42;
        default: throw NotAStandardError{};
        }
    });
    QVERIFY(!done);
    QCOMPARE(fx.notifier.messages, QStringList{message});
    // A key after the caught error must still be handled normally.
    fx.press(Qt::Key_Return); // the room goes on
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
}

// The menu and play screens sit side by side 800 pixels apart. T slides the play screen to x = 0
// and the menu to x = −800, then back. Each press flips video_hidden while the focus stays on the
// menu.
void RoomScreensTest::toggleVideoSwapsScreensAndKeepsFocus() {
    RoomFixture fx;
    fx.start();
    fx.press(Qt::Key_Return);
    room::Screen *menu = fx.screen(QStringLiteral("f_main"));
    room::Screen *play = fx.screen(QStringLiteral("f_play"));
    QCOMPARE(play->pos(), QPoint(800, 0));
    fx.press(Qt::Key_T);
    QCOMPARE(menu->pos(), QPoint(-800, 0));
    QCOMPARE(play->pos(), QPoint(0, 0));
    QVERIFY(!fx.room->state().video_hidden);
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
    fx.press(Qt::Key_T);
    QCOMPARE(menu->pos(), QPoint(0, 0));
    QCOMPARE(play->pos(), QPoint(800, 0));
    QVERIFY(fx.room->state().video_hidden);
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
}

// X while a song plays and another waits, on any screen: the pipeline is dropped and the
// queue emptied.
void RoomScreensTest::quitEmptiesTheQueue_data() {
    // Pressing "00" goes from the song list to the main menu and then to the welcome screen. "0"
    // stops at the main menu, and "" stays on the list.
    QTest::addColumn<QString>("keys"); // digits pressed on the song list before X
    QTest::newRow("welcome") << "00";
    QTest::newRow("main menu") << "0";
    QTest::newRow("song list") << "";
}

void RoomScreensTest::quitEmptiesTheQueue() {
    QFETCH(QString, keys);
    RoomFixture fx;
    playFirstSong(fx);
    // A failed QTRY inside playFirstSong only marks the test as failed. This return stops the rest
    // from running on a room that is not playing.
    if (QTest::currentTestFailed())
        return;
    // Digit 2 orders row 2 of the most-played list, so a second queue row waits while A plays.
    fx.pressDigits(QStringLiteral("2")); // B waits behind A
    QCOMPARE(fx.queueRows(), 2);
    fx.pressDigits(keys);
    // The spy is made after the navigation keys, so only X can count as the quit request.
    QSignalSpy quit(fx.room.get(), &room::Room::quitRequested);
    fx.press(Qt::Key_X);
    QCOMPARE(quit.count(), 1);
    QCOMPARE(fx.queueRows(), 0);
    QVERIFY(!fx.engine->has_graph());
}

void RoomScreensTest::playbackKeysDoNothingBeforeTheFirstOrder() {
    RoomFixture fx;
    fx.addSong(QStringLiteral("歌"));
    fx.start();
    fx.press(Qt::Key_Return);
    // Before any order the engine is at play state −1 with no pipeline. Each of these keys must
    // leave its state, volume and key shift untouched.
    const int volume = fx.engine->volume();
    for (Qt::Key key : {Qt::Key_F3, Qt::Key_F5, Qt::Key_Up, Qt::Key_Down, Qt::Key_F7, Qt::Key_F8, Qt::Key_A}) {
        fx.press(key);
        QCOMPARE(fx.engine->play_state(), -1);
        QVERIFY(!fx.engine->has_graph());
        QCOMPARE(fx.engine->volume(), volume);
        QCOMPARE(fx.engine->key(), 0);
    }
    // F1 and F2 still choose the channel later songs start on.
    fx.press(Qt::Key_F2);
    QCOMPARE(fx.room->state().channel_mode, QStringLiteral("1"));
    fx.press(Qt::Key_F1);
    QCOMPARE(fx.room->state().channel_mode, QStringLiteral("0"));
    QVERIFY(!fx.engine->has_graph());
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
    QVERIFY(fx.notifier.messages.isEmpty());
}

void RoomScreensTest::shutdown_data() {
    QTest::addColumn<bool>("granted");
    QTest::newRow("granted") << true;
    QTest::newRow("refused") << false;
}

// A power-off asked while a song plays: the song and the queue go at once. Granted, the room
// waits for the system to close it; refused, it says so once and the next song plays.
void RoomScreensTest::shutdown() {
    QFETCH(bool, granted);
    RoomFixture fx;
    // succeed decides whether the fake power-off request is granted or refused. requests counts
    // how many were made.
    fx.powerOff.succeed = granted;
    playFirstSong(fx);
    if (QTest::currentTestFailed())
        return;
    // The song and the queue must be gone at once, before any answer to the request arrives.
    fx.room->shutdown_computer();
    QCOMPARE(fx.powerOff.requests, 1);
    QCOMPARE(fx.queueRows(), 0);
    QVERIFY(!fx.engine->has_graph());
    QVERIFY(fx.notifier.messages.isEmpty()); // the answer comes later
    if (granted) {
        // One pass of the event loop delivers the granted answer. A granted power-off must leave
        // the room silent, with no message and no pipeline.
        QCoreApplication::processEvents(); // the answer
        QVERIFY(fx.notifier.messages.isEmpty());
        QVERIFY(!fx.engine->has_graph());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(fx.notifier.messages.size(), 1, kPlayTimeout);
        QVERIFY(fx.notifier.messages.first().startsWith(QStringLiteral("无法关闭计算机")));
        QVERIFY(fx.notifier.messages.first().contains(QStringLiteral("refused")));
        // The queue is already empty, so B is started without a queue row. The refusal message
        // stays the only message.
        QTRY_VERIFY_WITH_TIMEOUT(plays(fx, QStringLiteral("B")), kPlayTimeout);
        QCOMPARE(fx.notifier.messages.size(), 1);
    }
    // The room stays in service: the menus still answer.
    fx.pressDigits(QStringLiteral("0"));
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
}

QTEST_MAIN(RoomScreensTest)
#include "tst_room_screens.moc"
