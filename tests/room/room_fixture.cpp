/*
 * Builds a room for tests on its own catalogue and data folder in a temporary directory, then
 * drives it as a guest would and reads back what happened. The constructor creates the catalogue
 * file, links the fixture media and makes the engine; tests add singers and songs through the
 * database, then call start(), which makes the window and the room and starts the room. The key
 * helpers click keys into whichever widget has the focus, and the count helpers read the vod table
 * directly. Destruction drops the room, then the window, then releases the engine's graph.
 */
#include "room_fixture.h"

#include "room/play_screen.h"
#include "room/search_screen.h"

#include "catalogue/startup.h"
#include "ui/fonts.h"

#include <QDir>
#include <QFile>
#include <QTest>

RoomFixture::RoomFixture(const QString &shutdownWord, playback::EngineOptions::Audio audio) {
    ui::installFontSubstitutions();
    dataFolder = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(dataFolder + QStringLiteral("/pic"));
    const QDir testMedia(qEnvironmentVariable("SONGBOOTH_FIXTURES"));
    // Each file in SONGBOOTH_FIXTURES is linked into the data folder, not copied; media() later
    // checks for such a link by its name.
    for (const QString &name : testMedia.entryList(QDir::Files))
        QFile::link(testMedia.filePath(name), QDir(dataFolder).filePath(name));
    const QString file = dir.filePath(QStringLiteral("ktv.db"));
    catalogue::createCatalogue(file);
    db = catalogue::Database::open(file);
    settings.data_folder = dataFolder;
    settings.channel_mode = QStringLiteral("0");
    settings.shutdown_word = shutdownWord;
    // fields is built from the three values set just above, so it has to come after them.
    settings.fields = {settings.data_folder, settings.channel_mode, settings.shutdown_word};
    playback::EngineOptions options;
    options.audio = audio;
    engine = std::make_unique<playback::Engine>(options);
}

RoomFixture::~RoomFixture() {
    // The engine's graph is released only after the room and window that use it are gone.
    room.reset(); // the screens go before the window and the engine: they hold its video view
    window.reset();
    if (engine)
        engine->release_graph();
}

void RoomFixture::start() {
    window = std::make_unique<room::RoomWindow>();
    // A test may hand in its own PowerOff through power_off_override_; otherwise the fixture's own
    // powerOff is given to the room.
    room::PowerOff &power = power_off_override_ ? *power_off_override_ : powerOff;
    room = std::make_unique<room::Room>(window->canvas(), *db, *engine, notifier, power, settings);
    room->state().working_folder = dir.path();
    if (wholeScreen)
        window->showOnScreen();
    else
        window->show();
    // A window that is never exposed fails the test, but the room is still activated and started.
    if (!QTest::qWaitForWindowExposed(window.get()))
        QTest::qFail("the room window was never shown", __FILE__, __LINE__);
    window->activateWindow();
    room->start();
}

qint64 RoomFixture::addSinger(const SingerRecord &s) {
    // A null short name becomes the first letter of the name, so 邓丽君 is stored with 邓; an empty
    // but non-null one is stored as it is.
    return db->insert(QStringLiteral("insert into singer(sg_name, sg_name_short, sg_kind, sg_picfile, sg_hide) "
                                     "values(?, ?, ?, ?, ?)"),
                      {s.name, s.nameShort.isNull() ? s.name.left(1) : s.nameShort, s.kind, s.picfile, s.hide});
}

qint64 RoomFixture::addSong(const SongRecord &s) {
    // Here a null short name becomes the whole name, so a song named A is stored with the short
    // name A.
    return db->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_language, s_type, "
                                     "s_sing_channel, s_music_channel, s_volume, s_songfile, s_hit) "
                                     "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {s.name, s.nameShort.isNull() ? s.name : s.nameShort, s.singer, s.language, s.type, s.sing,
                       s.music, s.volume, s.file, s.hit});
}

qint64 RoomFixture::addSong(const QString &name, const QString &file) {
    SongRecord song;
    song.name = name;
    song.file = file;
    return addSong(song);
}

qint64 RoomFixture::addSong(const QString &name, const QString &nameShort, const QString &singer,
                            const QString &songfile, int type) {
    SongRecord song;
    song.name = name;
    song.nameShort = nameShort;
    song.singer = singer;
    song.file = songfile;
    song.type = type;
    return addSong(song);
}

QString RoomFixture::media(const QString &name) {
    // The failure is recorded, but the name is still returned to the caller.
    if (!QFileInfo::exists(QDir(dataFolder).filePath(name)))
        QTest::qFail(qPrintable(QStringLiteral("no test media %1 (SONGBOOTH_FIXTURES)").arg(name)), __FILE__, __LINE__);
    return name;
}

qint64 RoomFixture::waitingRows() {
    return db->scalar(QStringLiteral("select count(*) from vod where v_iscompleted = 0")).toLongLong();
}

qint64 RoomFixture::queueRows() { return db->scalar(QStringLiteral("select count(*) from vod")).toLongLong(); }

QWidget *RoomFixture::focused() const { return window ? window->focusWidget() : nullptr; }

QString RoomFixture::focusedName() const { return focused() ? focused()->objectName() : QString(); }

room::Screen *RoomFixture::front() const {
    if (!window)
        return nullptr;
    const QObjectList kids = window->canvas()->children();
    // Children are walked from the last one back, so the visible screen at the origin that was
    // added most recently wins; f_play is never taken as the front screen.
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto *screen = qobject_cast<room::Screen *>(*it);
        if (screen && screen->isVisible() && screen->pos() == QPoint(0, 0) &&
            screen->objectName() != QLatin1String("f_play"))
            return screen;
    }
    return nullptr;
}

QString RoomFixture::frontName() const {
    room::Screen *screen = front();
    return screen ? screen->objectName() : QString();
}

room::Screen *RoomFixture::screen(const QString &name) const { return room ? room->screens().existing(name) : nullptr; }

QLabel *RoomFixture::label(const QString &screenName, const QString &name) const {
    room::Screen *owner = screen(screenName);
    return owner ? owner->findChild<QLabel *>(name) : nullptr;
}

QString RoomFixture::text(const QString &screenName, const QString &name) const {
    QLabel *found = label(screenName, name);
    // A missing label gives the text <no NAME>, so a comparison fails showing which label was not
    // found.
    return found ? found->text() : QStringLiteral("<no %1>").arg(name);
}

void RoomFixture::press(Qt::Key key) {
    QWidget *target = focused();
    if (!target) {
        QTest::qFail("no screen has the keyboard focus", __FILE__, __LINE__);
        return;
    }
    QTest::keyClick(target, key);
}

void RoomFixture::press(std::initializer_list<int> qtKeys) {
    for (int key : qtKeys)
        press(Qt::Key(key));
}

void RoomFixture::pressDigits(const QString &digits) {
    // '6' gives Qt::Key_6: the key is Key_0 plus the character's digit value.
    for (QChar c : digits)
        press(Qt::Key(Qt::Key_0 + c.digitValue()));
}

void RoomFixture::typeInitials(const QString &letters) {
    for (const QChar letter : letters) {
        // Letters sit nine to a page: K has index 10, so page 10 / 9 + 1 = 2 and key Key_1 + 10 %
        // 9 = Key_2.
        const int index = letter.toUpper().unicode() - u'A';
        const int page = index / 9 + 1;
        auto *search = qobject_cast<room::SearchScreen *>(front());
        if (!search) {
            QTest::qFail("the entry screen is not in front", __FILE__, __LINE__);
            return;
        }
        // Page Down is pressed until the search screen shows the letter's page.
        while (search->letterPage() != page)
            press(Qt::Key_PageDown);
        press(Qt::Key(Qt::Key_1 + index % 9));
    }
}

void RoomFixture::startPlayingAB(bool queueB, int volumeA) {
    SongRecord a;
    a.name = QStringLiteral("A");
    a.volume = volumeA;
    const qint64 first = addSong(a);
    const qint64 second = addSong(QStringLiteral("B"), QStringLiteral("dvd.vob"));
    start();
    // Return is pressed first, then the songs are put in the queue before songOrdered(first) tells
    // the room, and the test waits up to 20 s for the play screen to play.
    press(Qt::Key_Return);
    room->catalogue().orderSong(first);
    if (queueB)
        room->catalogue().orderSong(second);
    room->songOrdered(first);
    QTRY_VERIFY_WITH_TIMEOUT(room->playScreen()->isPlayingSong(), 20000);
}
