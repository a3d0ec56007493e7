#pragma once
// The room's one window: borderless, full screen, black, with the 800 x 600 canvas of the
// screens in its middle. Bigger displays are served by scaling the whole program; on a display
// of another shape the room's backdrop (backdrop.h) fills the window around the canvas.

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace room {

// Before QApplication exists: scales the program to the display (QT_SCALE_FACTOR =
// min(width / 800, height / 600), read from the X server) and pins the font resolution to
// 96 dpi. Values already set in the environment are kept.
void prepareDisplayScaling();

// The scale factor that fits an 800 x 600 canvas into a display of `width` x `height`.
double scaleFactorFor(int width, int height);

// The offscreen platform (tests, pictures) with one screen of `size` pixels, the program
// scaled to it as on such a display. Call before QApplication exists; the screen's
// description is written into `folder`, which must outlive the application. False when it
// cannot be written.
bool prepareOffscreenDisplay(QSize size, const QString &folder);
// The pictures' display: "--display WIDTHxHEIGHT" taken from the front of `args`, else
// 800 x 600; an invalid size when the option's value is not a size.
QSize takeDisplayOption(QStringList &args);
// What the pictures of a display are named with after the screen's name: nothing for
// 800 x 600, "_WIDTHxHEIGHT" for any other.
QString pictureSuffix(QSize display);

// Whether a person can see and confirm a message box (false on the offscreen platform).
bool displayCanShowMessages();

class RoomWindow : public QWidget {
    Q_OBJECT
public:
    explicit RoomWindow(QWidget *parent = nullptr);

    QWidget *canvas() const { return canvas_; }
    // Covers the whole screen (also without a window manager).
    void showOnScreen();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *canvas_;
};

} // namespace room
