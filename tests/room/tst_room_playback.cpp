// The play screen on a real engine: which song plays next, broken files, the channel keys,
// the keys while a song opens, and the whole road from the welcome screen to a played frame
// and the vocal tone.

#include "room_fixture.h"

#include "room/play_screen.h"
#include "playback/video_view.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

#include <cmath>

using Audio = playback::EngineOptions::Audio;

namespace {
constexpr int kPlayTimeout = 20000;

room::PlayScreen *playScreen(RoomFixture &fx) { return fx.room->playScreen(); }
QTimer *timer(RoomFixture &fx, const char *name) {
    return playScreen(fx)->findChild<QTimer *>(QLatin1String(name));
}
// Lets the engine play (it starts with no playback allowed) and has the play screen play.
void startPlayScreen(RoomFixture &fx) {
    fx.engine->set_play_state(0);
    playScreen(fx)->play();
}
} // namespace

class RoomPlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void queueConsumption_data();
    void queueConsumption();
    void failingFileIsReportedAndSkipped_data();
    void failingFileIsReportedAndSkipped();
    void songThatOpensButCannotStartIsSkipped();
    void everyFileBrokenStopsAfterOneRound();
    void emptyCatalogueLeavesThePlayScreenIdle();
    void channelKeysChangeTheHeardVersion_data();
    void channelKeysChangeTheHeardVersion();
    void playbackKeysActOnThePlayingSong_data();
    void playbackKeysActOnThePlayingSong();
    void keysWhileASongOpensActOnIt_data();
    void keysWhileASongOpensActOnIt();
    void skipQuitOrOrderWhileASongOpens_data();
    void skipQuitOrOrderWhileASongOpens();
    void channelChoiceCarriesOverToTheNextSong();
    void keyKeysShiftTheSongAndTheNextStartsInItsOwnKey();
    void queueScreenGivesTheFocusBackWhenASongStarts();
    void fromTheWelcomeScreenToSoundAndPicture();
};

void RoomPlaybackTest::queueConsumption_data() {
    QTest::addColumn<QString>("orders");  // songs A, B, C ordered in this order
    QTest::addColumn<QString>("moved");   // the song whose queue row is moved to the front
    QTest::addColumn<bool>("ghost");      // a queue row whose song is not in the catalogue
    QTest::addColumn<QString>("after");   // the song last started before (background position)
    QTest::addColumn<QString>("played");  // songs played by the first start and each skip
    QTest::newRow("queue in order, then background") << "AB" << "" << false << "" << "ABCA";
    QTest::newRow("moved row plays first") << "ABC" << "C" << false << "" << "CABC";
    QTest::newRow("song missing from the catalogue") << "" << "" << true << "A" << "BCA";
    QTest::newRow("background wraps round") << "" << "" << false << "C" << "ABC";
    QTest::newRow("skip on the last queued song") << "B" << "" << false << "" << "BCA";
}

void RoomPlaybackTest::queueConsumption() {
    QFETCH(QString, orders);
    QFETCH(QString, moved);
    QFETCH(bool, ghost);
    QFETCH(QString, after);
    QFETCH(QString, played);
    RoomFixture fx;
    QHash<QChar, qint64> ids;
    for (QChar name : QStringLiteral("ABC"))
        ids[name] = fx.addSong(QString(name));
    fx.start();
    catalogue::RoomCatalogue &queue = fx.room->catalogue();
    if (ghost)
        queue.orderSong(ids[QLatin1Char('C')] + 100);
    QHash<QChar, qint64> rows;
    for (QChar name : orders)
        rows[name] = queue.orderSong(ids[name]);
    if (!moved.isEmpty())
        queue.moveToFront(rows[moved.at(0)], QDateTime::currentDateTime());
    fx.room->state().current_song_id = after.isEmpty() ? 0 : ids[after.at(0)];
    fx.engine->set_play_state(0);

    // Each skip comes while the song is still opening: it is done with all the same.
    QString sequence;
    playScreen(fx)->play();
    sequence += playScreen(fx)->songName();
    while (sequence.size() < played.size()) {
        fx.press(Qt::Key_F3);
        sequence += playScreen(fx)->songName();
    }
    QCOMPARE(sequence, played);
    QTRY_VERIFY_WITH_TIMEOUT(playScreen(fx)->isPlayingSong(), kPlayTimeout);
    QVERIFY(fx.notifier.messages.isEmpty());
    QVERIFY(fx.engine->has_graph());
    QCOMPARE(fx.waitingRows(), ghost ? 1 : 0); // the row of the missing song stays waiting
    QCOMPARE(fx.db->scalar(QStringLiteral("select s_hit from song where s_id = ?"), {ids[played.at(0)]}).toLongLong(),
             qint64(played.count(played.at(0))));
}

void RoomPlaybackTest::failingFileIsReportedAndSkipped_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // %1 song name, %2 file path
    QTest::addColumn<bool>("outside");    // the stored name leads out of the data folder
    const QString cannotOpen = QStringLiteral("错误,无法打开'%1'!可能是文件'%2'不存在或已损坏!按确定播放下一首歌曲");
    const QString cannotPlay = QStringLiteral("错误,无法播放'%1'!可能是文件'%2'格式不正确!按确定播放下一首歌曲");
    QTest::newRow("missing file") << "nothere.dat" << cannotOpen << false;
    QTest::newRow("random bytes") << "random.dat" << cannotPlay << false;
    QTest::newRow("text") << "text.dat" << cannotPlay << false;
    QTest::newRow("empty") << "empty.dat" << cannotPlay << false;
    QTest::newRow("leads out of the data folder") << "../vcd.dat" << cannotOpen << true;
}

void RoomPlaybackTest::failingFileIsReportedAndSkipped() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(bool, outside);
    RoomFixture fx;
    const qint64 bad = fx.addSong(QStringLiteral("坏歌"), file);
    const qint64 good = fx.addSong(QStringLiteral("好歌"));
    fx.start();
    const qint64 badRow = fx.room->catalogue().orderSong(bad);
    fx.room->catalogue().orderSong(good);
    startPlayScreen(fx);

    const QString path = outside ? file : fx.dataFolder + QLatin1Char('/') + file;
    QTRY_COMPARE_WITH_TIMEOUT(fx.notifier.messages, QStringList{message.arg(QStringLiteral("坏歌"), path)}, kPlayTimeout);
    QCOMPARE(fx.db->scalar(QStringLiteral("select count(*) from vod where v_id = ?"), {badRow}).toLongLong(), 0);
    QCOMPARE(playScreen(fx)->songName(), QStringLiteral("好歌"));
    QTRY_VERIFY_WITH_TIMEOUT(timer(fx, "Timer1")->isActive(), kPlayTimeout);
    QCOMPARE(fx.waitingRows(), 0);
}

void RoomPlaybackTest::songThatOpensButCannotStartIsSkipped() {
    RoomFixture fx;
    // An MPEG program stream of empty packs: recognised and opened, but it holds no stream.
    QFile empty(QDir(fx.dataFolder).filePath(QStringLiteral("packs.dat")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    const QByteArray pack = QByteArray::fromHex("000001ba2100010001800001");
    const QByteArray padding = QByteArray::fromHex("000001be07ec") + QByteArray(0x7ec, '\xff');
    for (int i = 0; i < 200; ++i)
        empty.write(pack + padding);
    empty.write(QByteArray::fromHex("000001b9"));
    empty.close();
    const qint64 bad = fx.addSong(QStringLiteral("空歌"), QStringLiteral("packs.dat"));
    const qint64 good = fx.addSong(QStringLiteral("好歌"));
    fx.start();
    fx.room->catalogue().orderSong(bad);
    fx.room->catalogue().orderSong(good);
    startPlayScreen(fx);

    // Not left silent: one message naming the song, its queue row gone, the next song plays.
    QTRY_COMPARE_WITH_TIMEOUT(fx.notifier.messages.size(), 1, kPlayTimeout);
    QVERIFY2(fx.notifier.messages.first().startsWith(QStringLiteral("错误,无法播放'空歌'!")), qPrintable(fx.notifier.messages.first()));
    QVERIFY(fx.notifier.messages.first().endsWith(QStringLiteral("!按确定播放下一首歌曲")));
    QCOMPARE(playScreen(fx)->songName(), QStringLiteral("好歌"));
    QTRY_VERIFY_WITH_TIMEOUT(timer(fx, "Timer1")->isActive(), kPlayTimeout);
    QCOMPARE(fx.waitingRows(), 0);
    QCOMPARE(fx.queueRows(), 1);
    QCOMPARE(fx.notifier.messages.size(), 1);
}

void RoomPlaybackTest::everyFileBrokenStopsAfterOneRound() {
    RoomFixture fx;
    for (const char *file : {"random.dat", "text.dat", "nothere.dat"})
        fx.addSong(QLatin1String(file), QLatin1String(file));
    fx.start();
    startPlayScreen(fx);
    // One message per song, then the room waits instead of going round again.
    QTRY_COMPARE_WITH_TIMEOUT(fx.notifier.messages.size(), 3, kPlayTimeout);
    QVERIFY(!fx.engine->has_graph());
    QVERIFY(!timer(fx, "Timer_delay")->isActive());
    QVERIFY(!timer(fx, "Timer1")->isActive());

    // An order is tried again at once.
    const qint64 good = fx.addSong(QStringLiteral("好歌"));
    fx.room->catalogue().orderSong(good);
    fx.room->songOrdered(good);
    QTRY_COMPARE_WITH_TIMEOUT(playScreen(fx)->songName(), QStringLiteral("好歌"), kPlayTimeout);
    QCOMPARE(fx.notifier.messages.size(), 3);
}

void RoomPlaybackTest::emptyCatalogueLeavesThePlayScreenIdle() {
    RoomFixture fx;
    fx.start();
    startPlayScreen(fx);
    QVERIFY(fx.notifier.messages.isEmpty());
    QVERIFY(!fx.engine->has_graph());
    QVERIFY(timer(fx, "Timer_delay")->isActive()); // looks again every second

    const qint64 song = fx.addSong(QStringLiteral("新歌"));
    fx.room->catalogue().orderSong(song);
    fx.room->songOrdered(song);
    QTRY_COMPARE_WITH_TIMEOUT(playScreen(fx)->songName(), QStringLiteral("新歌"), kPlayTimeout);
    QVERIFY(fx.engine->has_graph());
}

void RoomPlaybackTest::channelKeysChangeTheHeardVersion_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("channelMode");
    QTest::addColumn<double>("firstTone");
    QTest::newRow("VideoCD, vocal") << "vcd.dat" << "0" << 440.0;
    QTest::newRow("VideoCD, accompaniment by mode 2") << "vcd.dat" << "2" << 880.0;
    QTest::newRow("MPEG-2, mode not a number reads as vocal") << "dvd.vob" << "x" << 440.0;
}

void RoomPlaybackTest::channelKeysChangeTheHeardVersion() {
    QFETCH(QString, file);
    QFETCH(QString, channelMode);
    QFETCH(double, firstTone);
    RoomFixture fx(Audio::Tap);
    fx.settings.channel_mode = channelMode;
    const qint64 song = fx.addSong(QStringLiteral("歌"), file);
    fx.start();
    fx.press(Qt::Key_Return);
    fx.room->catalogue().orderSong(song);
    fx.room->songOrdered(song);
    QTRY_VERIFY_WITH_TIMEOUT(fx.engine->tone_power(firstTone) > 0.5, kPlayTimeout);

    fx.press(Qt::Key_F2);
    QCOMPARE(fx.room->state().channel_mode, QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(fx.engine->tone_power(880) > 0.5, kPlayTimeout);
    fx.press(Qt::Key_F1);
    QCOMPARE(fx.room->state().channel_mode, QStringLiteral("0"));
    QTRY_VERIFY_WITH_TIMEOUT(fx.engine->tone_power(440) > 0.5, kPlayTimeout);
    QVERIFY(fx.notifier.messages.isEmpty());
}

void RoomPlaybackTest::playbackKeysActOnThePlayingSong_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("playState");
    QTest::addColumn<int>("volume"); // hundredths of a decibel; the song's volume is 50 %
    QTest::newRow("none") << QList<int>{} << -2 << -5000;
    QTest::newRow("pause") << QList<int>{Qt::Key_F5} << 1 << -5000;
    QTest::newRow("pause and resume") << QList<int>{Qt::Key_F5, Qt::Key_F5} << 2 << -5000;
    QTest::newRow("volume up") << QList<int>{Qt::Key_Up} << -2 << -4900;
    QTest::newRow("volume down twice") << QList<int>{Qt::Key_Down, Qt::Key_Down} << -2 << -5200;
}

void RoomPlaybackTest::playbackKeysActOnThePlayingSong() {
    QFETCH(QList<int>, keys);
    QFETCH(int, playState); // -2: not checked
    QFETCH(int, volume);
    RoomFixture fx;
    RoomFixture::SongRecord half;
    half.name = QStringLiteral("半声");
    half.volume = 50;
    const qint64 song = fx.addSong(half);
    fx.start();
    fx.press(Qt::Key_Return);
    fx.room->catalogue().orderSong(song);
    fx.room->songOrdered(song);
    auto *video = playScreen(fx)->findChild<playback::VideoView *>(QStringLiteral("video"));
    QTRY_VERIFY_WITH_TIMEOUT(video->framesShown() > 0, kPlayTimeout);
    for (int key : keys)
        fx.press(Qt::Key(key));
    if (playState != -2)
        QCOMPARE(fx.engine->play_state(), playState);
    QCOMPARE(fx.engine->volume(), volume);
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));

    // The logo beside the video gives the keyboard focus back to the menu last active.
    fx.focused()->clearFocus();
    QTest::mouseClick(playScreen(fx)->findChild<QWidget *>(QStringLiteral("Picture_logo")), Qt::LeftButton);
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
}

// A song opens without holding the keys up: a key pressed before it is ready is handled at
// once, and the song starts the way the key asked; its start does not undo where the key led.
void RoomPlaybackTest::keysWhileASongOpensActOnIt_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("playState");
    QTest::addColumn<int>("volume"); // hundredths of a decibel; the song's volume is 50 %
    QTest::addColumn<double>("tone"); // heard once it plays; 0: not checked
    QTest::addColumn<QString>("screen"); // the screen with the keyboard focus then
    const QString menu = QStringLiteral("f_main");
    QTest::newRow("F2: starts on the accompaniment") << int(Qt::Key_F2) << 2 << -5000 << 880.0 << menu;
    QTest::newRow("F5: starts paused") << int(Qt::Key_F5) << 1 << -5000 << 0.0 << menu;
    QTest::newRow("volume up from the song's volume") << int(Qt::Key_Up) << 2 << -4900 << 440.0 << menu;
    QTest::newRow("volume down from the song's volume") << int(Qt::Key_Down) << 2 << -5100 << 440.0 << menu;
    QTest::newRow("F4: the queue screen stays") << int(Qt::Key_F4) << 2 << -5000 << 440.0 << "f_playlist";
}

void RoomPlaybackTest::keysWhileASongOpensActOnIt() {
    QFETCH(int, key);
    QFETCH(int, playState);
    QFETCH(int, volume);
    QFETCH(double, tone);
    QFETCH(QString, screen);
    RoomFixture fx(Audio::Tap);
    RoomFixture::SongRecord half;
    half.name = QStringLiteral("半声");
    half.volume = 50;
    const qint64 song = fx.addSong(half);
    fx.start();
    fx.room->catalogue().orderSong(song);
    fx.press(Qt::Key_Return);
    startPlayScreen(fx);
    QVERIFY(fx.engine->has_graph());
    QVERIFY(!playScreen(fx)->isPlayingSong()); // still opening: play() has not waited for it
    fx.press(Qt::Key(key));
    if (key == Qt::Key_F2)
        QCOMPARE(fx.room->state().channel_mode, QStringLiteral("1"));
    QCOMPARE(fx.engine->volume(), volume);

    QTRY_VERIFY_WITH_TIMEOUT(playScreen(fx)->isPlayingSong(), kPlayTimeout);
    QCOMPARE(fx.engine->read_state(), playState);
    QCOMPARE(fx.engine->volume(), volume);
    if (tone > 0)
        QTRY_VERIFY_WITH_TIMEOUT(fx.engine->tone_power(tone) > 0.5, kPlayTimeout);
    QCOMPARE(fx.focusedName(), screen);
    QVERIFY(fx.notifier.messages.isEmpty());
}

// While song A opens: a skip leaves A behind and starts B; an order starts nothing more; the
// quit key leaves nothing to start.
void RoomPlaybackTest::skipQuitOrOrderWhileASongOpens_data() {
    QTest::addColumn<int>("key");        // 0: B is ordered instead
    QTest::addColumn<QString>("plays");  // the song that plays in the end; empty: none
    QTest::addColumn<qint64>("waiting"); // queue rows still waiting then
    QTest::addColumn<qint64>("hitsOfB");
    QTest::newRow("skip: the next song starts") << int(Qt::Key_F3) << "B" << qint64(0) << qint64(1);
    QTest::newRow("an order: no second start") << 0 << "A" << qint64(1) << qint64(0);
    QTest::newRow("quit: nothing starts") << int(Qt::Key_X) << "" << qint64(0) << qint64(0);
}

void RoomPlaybackTest::skipQuitOrOrderWhileASongOpens() {
    QFETCH(int, key);
    QFETCH(QString, plays);
    QFETCH(qint64, waiting);
    QFETCH(qint64, hitsOfB);
    RoomFixture fx;
    const qint64 a = fx.addSong(QStringLiteral("A"));
    const qint64 b = fx.addSong(QStringLiteral("B"));
    fx.start();
    fx.press(Qt::Key_Return);
    catalogue::RoomCatalogue &queue = fx.room->catalogue();
    queue.orderSong(a);
    if (key != 0)
        queue.orderSong(b);
    startPlayScreen(fx);
    QVERIFY(!playScreen(fx)->isPlayingSong());
    QCOMPARE(playScreen(fx)->songName(), QStringLiteral("A"));

    if (key == 0) {
        queue.orderSong(b);
        fx.room->songOrdered(b);
        playScreen(fx)->orderArrived();
    } else {
        fx.press(Qt::Key(key));
    }
    const auto hits = [&fx](qint64 id) {
        return fx.db->scalar(QStringLiteral("select s_hit from song where s_id = ?"), {id}).toLongLong();
    };
    if (plays.isEmpty()) {
        QVERIFY(!fx.engine->has_graph());
        playScreen(fx)->orderArrived(); // what a late order or a timer would do
        playScreen(fx)->play();
        QVERIFY(!fx.engine->has_graph());
        QCOMPARE(fx.queueRows(), 0);
        QCOMPARE(hits(a) + hits(b), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(playScreen(fx)->isPlayingSong(), kPlayTimeout);
    QCOMPARE(playScreen(fx)->songName(), plays);
    QCOMPARE(fx.waitingRows(), waiting);
    QCOMPARE(hits(a), 1);
    QCOMPARE(hits(b), hitsOfB);
    QVERIFY(fx.notifier.messages.isEmpty());
}

// The vocal or accompaniment choice of F1/F2 holds for the songs after: the next song starts
// on its own channel for that choice, whichever side that is.
void RoomPlaybackTest::channelChoiceCarriesOverToTheNextSong() {
    RoomFixture fx(Audio::Tap);
    RoomFixture::SongRecord first;
    first.name = QStringLiteral("A"); // vocal left (440 Hz), accompaniment right (880 Hz)
    RoomFixture::SongRecord second = first;
    second.name = QStringLiteral("B"); // the other way round
    second.sing = 1;
    second.music = 0;
    const qint64 a = fx.addSong(first);
    const qint64 b = fx.addSong(second);
    fx.start();
    fx.room->catalogue().orderSong(a);
    fx.room->catalogue().orderSong(b);
    fx.press(Qt::Key_Return);
    startPlayScreen(fx);
    QTRY_VERIFY_WITH_TIMEOUT(fx.engine->tone_power(440) > 0.5, kPlayTimeout);

    fx.press(Qt::Key_F2);
    QTRY_VERIFY_WITH_TIMEOUT(fx.engine->tone_power(880) > 0.5, kPlayTimeout);
    fx.press(Qt::Key_F3);
    QCOMPARE(playScreen(fx)->songName(), QStringLiteral("B"));
    QTRY_VERIFY_WITH_TIMEOUT(playScreen(fx)->isPlayingSong(), kPlayTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(fx.engine->tone_power(440) > 0.5, kPlayTimeout); // B's accompaniment
    fx.press(Qt::Key_F1);
    QTRY_VERIFY_WITH_TIMEOUT(fx.engine->tone_power(880) > 0.5, kPlayTimeout); // B's vocal
    QCOMPARE(fx.room->state().channel_mode, QStringLiteral("0"));
}

// F8 and F7 move the key a semitone up and down on any screen; the version switch keeps the
// key; the next song starts in its own key.
void RoomPlaybackTest::keyKeysShiftTheSongAndTheNextStartsInItsOwnKey() {
    RoomFixture fx(Audio::Tap);
    const qint64 a = fx.addSong(QStringLiteral("A")); // vocal 440 Hz, accompaniment 880 Hz
    const qint64 b = fx.addSong(QStringLiteral("B"), QStringLiteral("dvd.vob"));
    fx.start();
    fx.room->catalogue().orderSong(a);
    fx.room->catalogue().orderSong(b);
    fx.press(Qt::Key_Return);
    startPlayScreen(fx);
    const auto hears = [&fx](double hz) { return std::abs(fx.engine->tone_frequency(300) - hz) <= 0.01 * hz; };
    QTRY_VERIFY_WITH_TIMEOUT(hears(440.0), kPlayTimeout);

    fx.press({Qt::Key_F8, Qt::Key_F8});
    QCOMPARE(fx.engine->key(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(hears(493.9), kPlayTimeout);
    fx.press(Qt::Key_F2);
    QTRY_VERIFY_WITH_TIMEOUT(hears(987.8), kPlayTimeout);
    QCOMPARE(fx.engine->key(), 2);
    fx.press({Qt::Key_F7, Qt::Key_F7, Qt::Key_F7, Qt::Key_F7, Qt::Key_F7});
    QCOMPARE(fx.engine->key(), -3);
    QTRY_VERIFY_WITH_TIMEOUT(hears(740.0), kPlayTimeout);

    fx.press(Qt::Key_F3);
    QCOMPARE(playScreen(fx)->songName(), QStringLiteral("B"));
    QCOMPARE(fx.engine->key(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(playScreen(fx)->isPlayingSong(), kPlayTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(hears(880.0), kPlayTimeout); // B's accompaniment, in its own key
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
    QVERIFY(fx.notifier.messages.isEmpty());
}

// The queue screen is never the active menu: when the next song starts while it is in front,
// the menu it was opened from comes back with the keyboard focus.
void RoomPlaybackTest::queueScreenGivesTheFocusBackWhenASongStarts() {
    RoomFixture fx;
    const qint64 a = fx.addSong(QStringLiteral("A"));
    const qint64 b = fx.addSong(QStringLiteral("B"));
    fx.start();
    fx.room->catalogue().orderSong(a);
    fx.room->catalogue().orderSong(b);
    fx.press(Qt::Key_Return);
    startPlayScreen(fx);
    QTRY_VERIFY_WITH_TIMEOUT(playScreen(fx)->isPlayingSong(), kPlayTimeout);
    fx.press(Qt::Key_F4);
    QCOMPARE(fx.focusedName(), QStringLiteral("f_playlist"));

    fx.engine->seek(fx.engine->duration() - 2.0); // A ends while the queue screen is in front
    QTRY_COMPARE_WITH_TIMEOUT(playScreen(fx)->songName(), QStringLiteral("B"), kPlayTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(playScreen(fx)->isPlayingSong(), kPlayTimeout);
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
    QVERIFY(fx.screen(QStringLiteral("f_main"))->isVisible());
}

void RoomPlaybackTest::fromTheWelcomeScreenToSoundAndPicture() {
    RoomFixture fx(Audio::Tap);
    RoomFixture::SongRecord first;
    first.name = QStringLiteral("半首歌");
    first.nameShort = QStringLiteral("bsg");
    first.file = QStringLiteral("truncated.vob");
    first.hit = 2;
    fx.addSong(first);
    RoomFixture::SongRecord second;
    second.name = QStringLiteral("三个字");
    second.nameShort = QStringLiteral("sgz");
    second.hit = 1;
    fx.addSong(second);
    fx.start();
    auto *video = playScreen(fx)->findChild<playback::VideoView *>(QStringLiteral("video"));
    auto *pictv = playScreen(fx)->findChild<QLabel *>(QStringLiteral("pictv"));

    // Welcome → main menu → word count → three characters; order row 1, then row 2.
    fx.press(Qt::Key_Return);
    fx.pressDigits(QStringLiteral("13"));
    QCOMPARE(fx.focusedName(), QStringLiteral("f_song_list"));
    fx.pressDigits(QStringLiteral("12"));
    QCOMPARE(fx.queueRows(), 2);

    QTRY_VERIFY_WITH_TIMEOUT(video->framesShown() > 0, kPlayTimeout);
    QCOMPARE(playScreen(fx)->songName(), QStringLiteral("半首歌"));
    QVERIFY(pictv->pixmap().isNull()); // the welcome picture is gone
    QCOMPARE(fx.focusedName(), QStringLiteral("f_song_list"));

    // The video in front hides the mouse pointer; the menus show it again.
    QVERIFY(!QGuiApplication::overrideCursor());
    fx.press(Qt::Key_T);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    fx.press(Qt::Key_T);
    QVERIFY(!QGuiApplication::overrideCursor());

    // The end of the first song starts the next one from the queue, with its vocal.
    QTRY_COMPARE_WITH_TIMEOUT(playScreen(fx)->songName(), QStringLiteral("三个字"), kPlayTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(fx.engine->tone_power(440) > 0.5, kPlayTimeout);
    QCOMPARE(pictv->geometry(), QRect(0, 0, 800, 600)); // the video box covers the room's window
    QTRY_COMPARE_WITH_TIMEOUT(video->pictureRect(), QRect(33, 0, 733, 600), kPlayTimeout); // 352 x 288 fitted into it
    QCOMPARE(fx.waitingRows(), 0);
    QCOMPARE(fx.db->scalar(QStringLiteral("select s_hit from song where s_name = ?"), {second.name}).toLongLong(), 2);
    QVERIFY(fx.notifier.messages.isEmpty());
}

QTEST_MAIN(RoomPlaybackTest)
#include "tst_room_playback.moc"
