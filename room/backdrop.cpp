/*
 * Draws a black or picture layer across the whole window under the canvas. follow reads the front
 * screen's picture name and repaints only what lies outside the canvas; the event filter keeps the
 * widget at the window's size and drops cached pictures, which depend on that size; paintEvent
 * renders a picture once per name while any of it is seen.
 */
#include "backdrop.h"
#include "room.h"
#include "screen.h"

#include "ui/artwork.h"

#include <QEvent>
#include <QPainter>

namespace room {

Backdrop::Backdrop(Room &room, QWidget *window) : QWidget(window), room_(room) {
    setObjectName(QStringLiteral("backdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    lower(); // under the canvas and the play screen
    show();
}

QRect Backdrop::canvasRect() const {
    const QWidget *canvas = room_.screens().canvas();
    return canvas ? canvas->geometry() : QRect();
}

// An empty canvasRect makes the whole widget count as seen.
bool Backdrop::seen() const { return !(QRegion(rect()) - canvasRect()).isEmpty(); }

void Backdrop::follow() {
    const Screen *front = room_.screens().front();
    const QString name = front ? front->backdropName() : QString();
    // No repaint when the name is unchanged, including when both are empty.
    if (name == name_)
        return;
    name_ = name;
    if (seen())
        update(QRegion(rect()) - canvasRect()); // the canvas's screens draw their own middle
}

bool Backdrop::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        pictures_.clear();
    }
    return QWidget::eventFilter(watched, event);
}

void Backdrop::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Rendered only when seen; otherwise nothing is cached and the view fills black.
    if (!name_.isEmpty() && !pictures_.contains(name_) && seen())
        pictures_.insert(name_, new QImage(ui::renderArtworkAround(name_, size(), canvasRect(), devicePixelRatioF())));
    const QImage *picture = pictures_.object(name_);
    if (!picture || picture->isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), *picture);
}

} // namespace room
