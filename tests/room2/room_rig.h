#pragma once
// A whole room on the offscreen platform for the tests of the search, singer wall and queue
// screens: a real catalogue file in a temporary folder, the real engine (sound discarded),
// real screens, and recorders in place of message boxes and the power switch.

#include "ui/notifier.h"
#include "room/power_off.h"
#include "room/room.h"
#include "room/screen.h"

#include "catalogue/database.h"
#include "catalogue/settings.h"
#include "playback/engine.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace room2test {

class RoomRig {
public:
    // A room whose data folder and working folder are the rig's temporary folder; started
    // (play screen and welcome screen shown) unless `start` is false. Power-off requests go
    // to `powerOff` when given (it must outlive the rig), otherwise to the rig's recorder.
    explicit RoomRig(const QString &shutdownWord = QString(), bool start = true, room::PowerOff *powerOff = nullptr);
    void start();
    ~RoomRig();

    room::Room &room() { return *room_; }
    catalogue::Database &db() { return *db_; }
    room::RecordingPowerOff &powerOff() { return power_off_; }
    ui::RecordingNotifier &notifier() { return notifier_; }
    QString folder() const { return dir_.path(); }

    qint64 addSinger(const QString &name, int kind, const QString &picfile = QString(), int hide = 0);
    // A song whose file is `songfile` inside the data folder.
    qint64 addSong(const QString &name, const QString &nameShort, const QString &singer,
                   const QString &songfile = QStringLiteral("none.dat"), int type = 0);
    // Copies a test media file (SONGBOOTH_FIXTURES) into the data folder; returns its name.
    QString copyFixture(const QString &name);
    int queueRows();

    // The screen at the front of the canvas (the one a guest sees and types on).
    room::Screen *front();
    QString frontName();
    room::Screen *screen(const QString &name);
    // Presses keys on the front screen: a Qt key each, through real key events.
    void press(std::initializer_list<int> qtKeys);
    // Types pinyin initials on the entry screen, turning its letter pages as needed.
    void typeInitials(const QString &letters);
    QLabel *label(const QString &screen, const QString &name);
    QString text(const QString &screen, const QString &name);

private:
    QTemporaryDir dir_;
    QString previous_dir_;
    std::unique_ptr<catalogue::Database> db_;
    std::unique_ptr<QWidget> canvas_;
    std::unique_ptr<playback::Engine> engine_;
    ui::RecordingNotifier notifier_;
    room::RecordingPowerOff power_off_;
    std::unique_ptr<room::Room> room_;
};

} // namespace room2test
