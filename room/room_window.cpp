/*
 * Sets up the display before the Qt application exists and provides the room's single window.
 * prepareDisplayScaling and prepareOffscreenDisplay only write environment variables, so they must
 * run before QApplication reads them. Both take the scale factor from scaleFactorFor.
 * takeDisplayOption and pictureSuffix turn a command-line size into the suffix of picture names.
 * RoomWindow holds the fixed-size canvas and recentres it on every resize.
 */
#include "room_window.h"
#include "room.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace room {

// The smaller ratio wins so that the whole canvas fits: 1920 x 1080 gives min(2.4, 1.8) = 1.8. A
// zero or negative side gives 1.0.
double scaleFactorFor(int width, int height) {
    if (width <= 0 || height <= 0)
        return 1.0;
    return std::min(double(width) / kScreenWidth, double(height) / kScreenHeight);
}

void prepareDisplayScaling() {
    // The font resolution is pinned even when the scale factor below is left alone.
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        return;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Only an X display is measured. Another explicitly chosen platform, or no DISPLAY, keeps Qt's
    // own scaling.
    if ((!platform.isEmpty() && !platform.startsWith("xcb")) || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // screenNumber comes from DISPLAY. A number past the last root leaves it.rem at zero, and then
    // nothing is set.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem) {
        const double factor = scaleFactorFor(it.data->width_in_pixels, it.data->height_in_pixels);
        qputenv("QT_SCALE_FACTOR", QByteArray::number(factor, 'g', 6));
    }
    xcb_disconnect(connection);
}

bool prepareOffscreenDisplay(QSize size, const QString &folder) {
    const QString description = QDir(folder).filePath(QStringLiteral("screens.json"));
    QFile file(description);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral(R"({"screens": [{"name": "room", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                   .arg(size.width())
                   .arg(size.height())
                   .toUtf8());
    if (!file.flush())
        return false;
    // Unlike prepareDisplayScaling, this replaces any scale factor already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(description));
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scaleFactorFor(size.width(), size.height()), 'g', 6));
    qputenv("QT_FONT_DPI", "96");
    return true;
}

QSize takeDisplayOption(QStringList &args) {
    if (args.isEmpty() || args.first() != QLatin1String("--display"))
        return {kScreenWidth, kScreenHeight};
    // Each side has three to five digits without a leading zero, so 100 to 99999: "--display
    // 1920x1080" yields 1920 x 1080.
    static const QRegularExpression pattern(QStringLiteral("^([1-9][0-9]{2,4})x([1-9][0-9]{2,4})$"));
    const QRegularExpressionMatch match = pattern.match(args.value(1));
    // The option and its value are removed even when the value is not a size, and in that case an
    // invalid QSize is returned.
    args = args.mid(2);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

QString pictureSuffix(QSize display) {
    if (display == QSize(kScreenWidth, kScreenHeight))
        return {};
    return QStringLiteral("_%1x%2").arg(display.width()).arg(display.height());
}

bool displayCanShowMessages() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

RoomWindow::RoomWindow(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("RoomWindow"));
    setWindowTitle(QStringLiteral("songbooth"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    canvas_ = new QWidget(this);
    canvas_->setObjectName(QStringLiteral("canvas"));
    canvas_->setFixedSize(kScreenWidth, kScreenHeight);
    canvas_->setPalette(black);
    canvas_->setAutoFillBackground(true);
    resize(kScreenWidth, kScreenHeight);
}

void RoomWindow::showOnScreen() {
    if (QScreen *s = screen())
        setGeometry(s->geometry()); // without a window manager showFullScreen() alone keeps the size
    showFullScreen();
    raise();
    activateWindow(); // takes the keyboard also in a kiosk session without a window manager
}

void RoomWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A window of 1000 x 600 puts the canvas at (100, 0).
    canvas_->move((width() - kScreenWidth) / 2, (height() - kScreenHeight) / 2);
}

} // namespace room
