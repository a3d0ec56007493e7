// The menus on displays of other shapes than 4:3, as the scaled program sees them: each menu
// screen's picture fills the whole window around the 800 x 600 canvas, no black bars, the
// canvas's contents exactly as on a 4:3 display (nothing moved or stretched), the picture
// running on across the canvas's edges; on a 4:3 display nothing changes.

#include "room_fixture.h"

#include "room/backdrop.h"
#include "room/screen_tour.h"

namespace {

// Whether a pixel is black (a bar).
bool black(QRgb pixel) { return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 8; }

// The mean colour of the `line` of pixels of `image` (a column or a row).
QColor meanOf(const QImage &image, const QLine &line) {
    double red = 0, green = 0, blue = 0;
    int count = 0;
    const int steps = std::max(std::abs(line.dx()), std::abs(line.dy()));
    for (int i = 0; i <= steps; ++i) {
        const QRgb pixel = image.pixel(line.x1() + (steps ? line.dx() * i / steps : 0),
                                       line.y1() + (steps ? line.dy() * i / steps : 0));
        red += qRed(pixel);
        green += qGreen(pixel);
        blue += qBlue(pixel);
        ++count;
    }
    return QColor(int(red / count), int(green / count), int(blue / count));
}

int distance(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

class BackdropTest : public QObject {
    Q_OBJECT
private slots:
    void menusFillTheDisplay_data();
    void menusFillTheDisplay();
};

void BackdropTest::menusFillTheDisplay_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("window"); // the display's size divided by the program's scale
    for (const room::ScreenVisit &visit : room::screenTour()) {
        if (visit.screen == QLatin1String("f_play"))
            continue;
        const QByteArray name = visit.screen.toLatin1();
        QTest::addRow("%s, 1920 x 1080", name.constData()) << visit.screen << QSize(1067, 600);
        QTest::addRow("%s, 1280 x 1024", name.constData()) << visit.screen << QSize(800, 640);
        QTest::addRow("%s, 800 x 600", name.constData()) << visit.screen << QSize(800, 600);
    }
}

void BackdropTest::menusFillTheDisplay() {
    QFETCH(QString, screen);
    QFETCH(QSize, window);
    RoomFixture fx;
    fx.addSinger(QStringLiteral("张学友"));
    for (const char *title : {"吻别", "一路上有你", "Yesterday Once More"})
        fx.addSong(QString::fromUtf8(title), QStringLiteral("x"), QStringLiteral("1"));
    fx.start();
    fx.room->catalogue().orderSong(1);
    fx.window->resize(window);
    room::Screen *shown = room::visitScreen(*fx.room, screen);
    QVERIFY(shown);
    QCOMPARE(fx.room->backdrop()->pictureName(), shown->backdropName());

    const QImage display = fx.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage alone = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect canvas = fx.window->canvas()->geometry();
    QCOMPARE(canvas.size(), QSize(800, 600));
    QCOMPARE(display.copy(canvas), alone); // the contents as on a 4:3 display
    if (window == canvas.size())
        return;

    int bars = 0, around = 0;
    for (int y = 0; y < display.height(); ++y) {
        for (int x = 0; x < display.width(); ++x) {
            if (canvas.contains(x, y))
                continue;
            ++around;
            bars += black(display.pixel(x, y));
        }
    }
    QVERIFY2(bars * 100 < around, qPrintable(QStringLiteral("%1 of %2 pixels black").arg(bars).arg(around)));
    // The picture runs on: the lines just outside the canvas look like its own edges (beside
    // it: along the title band, where every picture shows its backdrop at its edges).
    const int band = canvas.top() + 79;
    const QList<std::pair<QLine, QLine>> seams =
        canvas.left() > 0 ? QList<std::pair<QLine, QLine>>{{QLine(canvas.left() - 1, canvas.top(), canvas.left() - 1, band),
                                                            QLine(canvas.left(), canvas.top(), canvas.left(), band)},
                                                           {QLine(canvas.right() + 1, canvas.top(), canvas.right() + 1, band),
                                                            QLine(canvas.right(), canvas.top(), canvas.right(), band)}}
                          : QList<std::pair<QLine, QLine>>{{QLine(0, canvas.top() - 1, 799, canvas.top() - 1),
                                                            QLine(0, canvas.top(), 799, canvas.top())},
                                                           {QLine(0, canvas.bottom() + 1, 799, canvas.bottom() + 1),
                                                            QLine(0, canvas.bottom(), 799, canvas.bottom())}};
    for (const auto &[outside, inside] : seams) {
        const QColor out = meanOf(display, outside), in = meanOf(display, inside);
        QVERIFY2(distance(out, in) < 24, qPrintable(QStringLiteral("%1 outside, %2 inside").arg(out.name(), in.name())));
    }
}

QTEST_MAIN(BackdropTest)
#include "tst_backdrop.moc"
