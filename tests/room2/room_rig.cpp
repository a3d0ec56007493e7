/*
 * Builds a whole room over a fresh catalogue in a temporary folder and drives it the way a guest
 * would. The constructor makes that folder both the data folder and the working folder. It creates
 * the catalogue, engine and canvas, then hands them to room::Room together with the shutdown word
 * and a power switch. Helpers insert rows straight into the catalogue, find the front screen among
 * the canvas's children and send it real key events. The destructor takes everything down in a
 * fixed order and restores the old working folder.
 */
#include "room_rig.h"
#include "ui/fonts.h"

#include "room/fonts.h"
#include "room/search_screen.h"

#include "catalogue/startup.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace room2test {

RoomRig::RoomRig(const QString &shutdownWord, bool start, room::PowerOff *powerOff) {
    ui::installFontSubstitutions();
    previous_dir_ = QDir::currentPath();
    QDir::setCurrent(dir_.path()); // the letter-page pictures are read from the working folder
    QDir(dir_.path()).mkpath(QStringLiteral("pic"));
    const QString file = dir_.filePath(QStringLiteral("ktv.db"));
    catalogue::createCatalogue(file);
    db_ = catalogue::Database::open(file);

    catalogue::Settings settings;
    settings.data_folder = dir_.path();
    settings.channel_mode = QStringLiteral("0");
    settings.shutdown_word = shutdownWord;
    settings.fields = {settings.data_folder, settings.channel_mode, settings.shutdown_word};

    canvas_ = std::make_unique<QWidget>();
    canvas_->resize(room::kScreenWidth, room::kScreenHeight);
    engine_ = std::make_unique<playback::Engine>(playback::EngineOptions::fromEnvironment());
    // The cast gives both branches of the conditional the base type, so the room receives either
    // the caller's switch or the rig's recorder as one reference.
    room_ = std::make_unique<room::Room>(canvas_.get(), *db_, *engine_, notifier_,
                                         powerOff ? *powerOff : static_cast<room::PowerOff &>(power_off_), settings);
    if (start)
        this->start();
}

void RoomRig::start() {
    canvas_->show();
    room_->start();
}

// The working folder is restored inside the destructor body, so it no longer points at the
// temporary folder when the dir_ member later removes that folder.
RoomRig::~RoomRig() {
    room_.reset(); // screens first: they hold the engine's video view
    engine_->release_graph();
    engine_.reset();
    canvas_.reset();
    db_.reset();
    QDir::setCurrent(previous_dir_);
}

// The short name is only the first character of the name, so 女1 gets 女. Tests that search by
// singer initials must overwrite it.
qint64 RoomRig::addSinger(const QString &name, int kind, const QString &picfile, int hide) {
    return db_->insert(QStringLiteral("insert into singer(sg_name, sg_name_short, sg_kind, sg_picfile, sg_hide) "
                                      "values(?, ?, ?, ?, ?)"),
                       {name, name.left(1), kind, picfile, hide});
}

// Language, channels, volume and hit count are fixed. The singer is stored as text: one id or a
// comma list of ids.
qint64 RoomRig::addSong(const QString &name, const QString &nameShort, const QString &singer,
                        const QString &songfile, int type) {
    return db_->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_language, s_type, "
                                      "s_sing_channel, s_music_channel, s_volume, s_songfile, s_hit) "
                                      "values(?, ?, ?, 1, ?, 0, 1, 100, ?, 0)"),
                       {name, nameShort, singer, type, songfile});
}

QString RoomRig::copyFixture(const QString &name) {
    const QString source = QDir(qEnvironmentVariable("SONGBOOTH_FIXTURES")).filePath(name);
    // A failed copy is ignored here. The returned name is relative to the data folder.
    QFile::copy(source, dir_.filePath(name));
    return name;
}

int RoomRig::queueRows() { return db_->scalar(QStringLiteral("select count(*) from vod")).toInt(); }

// Children are walked from the last, which Qt keeps as the top of the stacking order. A screen
// counts only when it is visible at the origin. The play screen is passed over because it stays
// visible under the others.
room::Screen *RoomRig::front() {
    const QObjectList kids = canvas_->children();
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto *screen = qobject_cast<room::Screen *>(*it);
        if (screen && screen->isVisible() && screen->pos() == QPoint(0, 0) &&
            screen->objectName() != QLatin1String("f_play"))
            return screen;
    }
    return nullptr;
}

QString RoomRig::frontName() {
    room::Screen *screen = front();
    return screen ? screen->objectName() : QString();
}

room::Screen *RoomRig::screen(const QString &name) { return room_->screens().existing(name); }

void RoomRig::press(std::initializer_list<int> qtKeys) {
    for (int key : qtKeys) {
        room::Screen *target = front();
        // Each key looks up the front screen again, since the previous key may have changed it.
        // With no screen in front, the remaining keys are dropped.
        if (!target)
            return;
        QTest::keyClick(target, Qt::Key(key));
    }
}

void RoomRig::typeInitials(const QString &letters) {
    for (const QChar letter : letters) {
        const int index = letter.toUpper().unicode() - u'A';
        // There are nine letters to a page. L has index 11, so it is page 2, key 3; Z has index
        // 25, so it is page 3, key 8. Only PageDown is used, because paging wraps from page 3 to
        // page 1.
        const int page = index / 9 + 1;
        auto *search = qobject_cast<room::SearchScreen *>(front());
        if (!search)
            return;
        while (search->letterPage() != page)
            press({Qt::Key_PageDown});
        press({Qt::Key_1 + index % 9});
    }
}

QLabel *RoomRig::label(const QString &screenName, const QString &name) {
    room::Screen *owner = screen(screenName);
    return owner ? owner->findChild<QLabel *>(name) : nullptr;
}

QString RoomRig::text(const QString &screenName, const QString &name) {
    QLabel *found = label(screenName, name);
    // A missing label gives a placeholder instead of an empty string, so it cannot pass a check
    // that expects an empty slot.
    return found ? found->text() : QStringLiteral("<no %1>").arg(name);
}

} // namespace room2test
