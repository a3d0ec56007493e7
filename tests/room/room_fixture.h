#pragma once
// A whole room on the offscreen platform: a real catalogue in a temporary folder, the test
// media linked into its data folder, the real engine (sound discarded unless asked for), the
// real room window and screens, and recorders in place of message boxes and the power switch.
// The temporary folder is the room's working folder (letter pages); the process's own working
// folder is left alone. Helpers that cannot do what they are asked fail the running test.

#include "room/power_off.h"
#include "room/room.h"
#include "room/room_window.h"
#include "room/screen.h"

#include "catalogue/database.h"
#include "catalogue/settings.h"
#include "playback/engine.h"
#include "ui/notifier.h"

#include <QLabel>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>
#include <memory>

class RoomFixture {
public:
    explicit RoomFixture(const QString &shutdownWord = QStringLiteral("GJ"),
                         playback::EngineOptions::Audio audio = playback::EngineOptions::Audio::Null);
    explicit RoomFixture(playback::EngineOptions::Audio audio) : RoomFixture(QStringLiteral("GJ"), audio) {}
    ~RoomFixture();

    // Power-off requests go to `powerOff` (it must outlive the fixture) instead of the recorder.
    // Call before start().
    void usePowerOff(room::PowerOff *powerOff) { power_off_override_ = powerOff; }
    // Builds the room and shows the play screen and the welcome screen, as at start-up.
    void start();
    // Songs A (vcd.dat at `volumeA`) and B (dvd.vob) in the catalogue, the room started, the
    // main menu in front and A playing, B waiting when `queueB`; fails the test when A does not start.
    void startPlayingAB(bool queueB, int volumeA = 100);
    // start() covers the whole screen with the window, as the room program does, instead of
    // showing it at the canvas's 800 x 600.
    bool wholeScreen = false;

    QTemporaryDir dir;
    QString dataFolder; // dir/data: the songs (the test media) and pic/
    std::unique_ptr<catalogue::Database> db;
    catalogue::Settings settings;
    std::unique_ptr<playback::Engine> engine;
    ui::RecordingNotifier notifier;
    room::RecordingPowerOff powerOff;
    std::unique_ptr<room::RoomWindow> window;
    std::unique_ptr<room::Room> room;

    // The room's working folder, where its letter pages are read.
    QString folder() const { return dir.path(); }

    struct SingerRecord {
        QString name;
        QString nameShort; // null: the first character of the name
        int kind = 1;
        QString picfile;
        int hide = 0;
    };
    qint64 addSinger(const SingerRecord &singer);
    qint64 addSinger(const QString &name, int kind = 1, const QString &picfile = QString(), int hide = 0) {
        return addSinger(SingerRecord{name, QString(), kind, picfile, hide});
    }

    struct SongRecord {
        QString name;
        QString nameShort; // null: the name itself
        QString singer = QStringLiteral("1");
        QString file = QStringLiteral("vcd.dat");
        int language = 1;
        int type = 0;
        qint64 hit = 0;
        int sing = 0;
        int music = 1;
        int volume = 100;
    };
    qint64 addSong(const SongRecord &song);
    qint64 addSong(const QString &name, const QString &file = QStringLiteral("vcd.dat"));
    // A song with its initials and singer list, stored with `songfile` (not checked).
    qint64 addSong(const QString &name, const QString &nameShort, const QString &singer,
                   const QString &songfile = QStringLiteral("none.dat"), int type = 0);
    // The name under which test media `name` lies in the data folder (fails the test when it does not).
    QString media(const QString &name);

    qint64 waitingRows();
    qint64 queueRows();

    // The screen with the keyboard focus: where a key goes.
    QWidget *focused() const;
    QString focusedName() const;
    // The menu screen at the front of the canvas (the one a guest sees), or null.
    room::Screen *front() const;
    QString frontName() const;
    room::Screen *screen(const QString &name) const;
    QLabel *label(const QString &screen, const QString &name) const;
    // The label's text, or "<no NAME>" when there is no such label.
    QString text(const QString &screen, const QString &name) const;

    // Presses keys on the screen with the keyboard focus, through real key events; a key with
    // no screen to take it fails the test.
    void press(Qt::Key key);
    void press(std::initializer_list<int> qtKeys);
    void pressDigits(const QString &digits);
    // Types pinyin initials on the entry screen, turning its letter pages as needed.
    void typeInitials(const QString &letters);

private:
    room::PowerOff *power_off_override_ = nullptr;
};
