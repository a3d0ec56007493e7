/*
 * Implements the behaviour shared by room screens: loading, activation, unloading, key dispatch
 * and background painting. Each entry point runs the subclass hook inside Room::guard, so an
 * exception from load, activate, keyDown or refresh stops there. Keys arrive either as Qt key
 * presses translated by roomKeyCode or directly through pressKey.
 */
#include "screen.h"
#include "key_codes.h"
#include "room.h"
#include "room_log.h"

#include <QKeyEvent>
#include <QPainter>

namespace room {

namespace {
constexpr QColor kPlainBackground{0, 0, 0}; // also the play screen's own background
}

Screen::Screen(Room &room, const QString &name, QWidget *canvas) : QWidget(canvas), room_(room) {
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, kScreenWidth, kScreenHeight);
    hide();
}

void Screen::loadScreen() {
    // This is set before load() runs, so a load that throws still counts as loaded and a later
    // unload still clears its children.
    loaded_ = true;
    room_.guard([this] { load(); });
}

void Screen::activateScreen() {
    room_.guard([this] { activate(); });
}

void Screen::unloadScreen() {
    if (!loaded_)
        return;
    loaded_ = false;
    hide();
    // The loop deletes from a copy, since each delete removes the child from children().
    const QObjectList kids = children();
    for (QObject *kid : kids)
        delete kid;
    background_.clear();
    unloaded();
}

void Screen::pressKey(int code) {
    // Code 0 is not a room key and is ignored.
    if (code == 0)
        return;
    room_.guard([this, code] { keyDown(code); });
}

void Screen::redraw() {
    if (loaded_)
        room_.guard([this] { refresh(); });
}

void Screen::commonKeys(int code) {
    if (code == key::LetterT)
        room_.toggle_video(this);
    else if (code == key::LetterX)
        room_.quit_program();
    else
        room_.default_keys(code);
}

void Screen::markActive() { room_.state().active_screen = objectName(); }

void Screen::placeFullScreen() { setGeometry(0, 0, kScreenWidth, kScreenHeight); }

QRect Screen::osdPlace() const { return {QPoint(width() - kOsdPanelSize.width(), 4), kOsdPanelSize}; }

void Screen::setBackground(const QString &name) {
    background_ = name;
    update();
    // A visible screen's new background may change the backdrop around the canvas.
    if (isVisible())
        room_.frontChanged();
}

void Screen::keyPressEvent(QKeyEvent *event) {
    const int code = roomKeyCode(*event);
    // Keys without a room code go to QWidget's handler, which passes them on to the parent.
    if (code == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    pressKey(code);
}

void Screen::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QImage &picture = background_.isEmpty() ? QImage() : room_.artwork(background_);
    // Both branches cover the whole screen, which the WA_OpaquePaintEvent set in the constructor
    // relies on.
    if (picture.isNull())
        painter.fillRect(rect(), kPlainBackground);
    else
        painter.drawImage(QRect(0, 0, kScreenWidth, kScreenHeight), picture);
}

} // namespace room
