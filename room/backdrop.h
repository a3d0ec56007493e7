#pragma once
// The front menu screen's picture around the 4:3 canvas. On a display wider (or taller) than
// 4:3 the canvas keeps the screen's contents in the middle at their scale; behind it this
// widget, covering the room's window, draws the same picture at the same scale with what the
// picture holds outside its frame (sky, stars, floor), so the background fills the display
// instead of leaving black bars. Nothing is stretched. When the window is the canvas's size
// nothing of it is seen and nothing is drawn.

#include <QCache>
#include <QImage>
#include <QString>
#include <QWidget>

namespace room {

class Room;

class Backdrop : public QWidget {
    Q_OBJECT
public:
    // A child of `window` (the room's top-level window), below the canvas, covering the window.
    Backdrop(Room &room, QWidget *window);

    // The front screen or its picture changed: draws afresh when what it shows changed.
    void follow();
    // The picture shown around the canvas (empty: black).
    QString pictureName() const { return name_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect canvasRect() const; // the canvas in the window
    bool seen() const;        // whether any of the window lies outside the canvas

    Room &room_;
    QString name_;
    // The pictures last drawn at the window's size, around the canvas: going back and forth
    // between menus draws nothing afresh. Kept to a few (each is as big as the display).
    QCache<QString, QImage> pictures_{3};
};

} // namespace room
