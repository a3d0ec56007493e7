// The play screen on a 1920 x 1080 display, with the program scaled up as the room program
// scales it: the video uses the whole display at its own resolution, fitted by the stream's
// shape and centred on black, each song afresh; the menus stay on the 4:3 canvas.

#include "room_fixture.h"

#include "room/osd.h"

#include "room/play_screen.h"
#include "room/room_window.h"
#include "playback/video_view.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {
constexpr int kPlayTimeout = 20000;
constexpr QSize kDisplay(1920, 1080);

// The smallest rectangle holding every pixel of `image` that is not black.
QRect pictureIn(const QImage &image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 40)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}
} // namespace

class RoomVideoTest : public QObject {
    Q_OBJECT
private slots:
    void eachSongFillsTheDisplayByItsShape_data();
    void eachSongFillsTheDisplayByItsShape();
};

void RoomVideoTest::eachSongFillsTheDisplayByItsShape_data() {
    QTest::addColumn<QStringList>("files");      // played one after the other
    QTest::addColumn<QList<QSize>>("pictures");  // each one's picture in display pixels
    const QSize wide(1920, 1080), fourThree(1440, 1080), videoCd(1320, 1080);
    QTest::newRow("16:9 fills the width, then 4:3 is centred")
        << QStringList{"wide.vob", "four_three.vob"} << QList<QSize>{wide, fourThree};
    QTest::newRow("4:3 centred, then 16:9 fills the width")
        << QStringList{"four_three.vob", "wide.vob"} << QList<QSize>{fourThree, wide};
    QTest::newRow("VideoCD by its own shape, then 16:9") << QStringList{"vcd.dat", "wide.vob"}
                                                         << QList<QSize>{videoCd, wide};
}

void RoomVideoTest::eachSongFillsTheDisplayByItsShape() {
    QFETCH(QStringList, files);
    QFETCH(QList<QSize>, pictures);
    RoomFixture fx;
    fx.wholeScreen = true;
    QList<qint64> songs;
    for (const QString &file : files)
        songs << fx.addSong(file, fx.media(file));
    fx.start();
    QCOMPARE(fx.window->canvas()->size(), QSize(800, 600)); // the menus stay 4:3
    fx.press(Qt::Key_Return);
    fx.press(Qt::Key_T); // the video in front
    for (qint64 song : songs)
        fx.room->catalogue().orderSong(song);
    fx.room->songOrdered(songs.first());
    auto *video = fx.room->playScreen()->video();
    QVERIFY(video);

    for (int i = 0; i < files.size(); ++i) {
        if (i > 0)
            fx.press(Qt::Key_F3);
        QTRY_COMPARE_WITH_TIMEOUT(fx.room->playScreen()->songName(), files[i], kPlayTimeout);
        const QSize picture = pictures[i];
        // Frames come at the size they are drawn at: drawing them is a plain copy.
        QTRY_COMPARE_WITH_TIMEOUT(video->lastFrame().size(), picture, kPlayTimeout);
        // F3's act shows in the on-screen display's corner above the video; the picture alone is measured.
        if (room::Osd *osd = fx.room->osd())
            osd->hide();
        const QImage shown = fx.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(qAbs(shown.width() - kDisplay.width()) <= 1 && shown.height() == kDisplay.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
        const QRect seen = pictureIn(shown);
        QCOMPARE(seen.size(), picture); // nothing but black around it
        QCOMPARE(seen.top(), 0);
        const int left = seen.left(), right = shown.width() - 1 - seen.right();
        QVERIFY2(qAbs(left - right) <= 1, qPrintable(QStringLiteral("bars %1 and %2").arg(left).arg(right)));
        QCOMPARE(video->pictureRect(), QRect(QPoint(left, 0), picture));
    }
    QVERIFY(fx.notifier.messages.isEmpty());
}

// A 1920 x 1080 screen, and the program scaled up to it as the room program scales itself.
int main(int argc, char *argv[]) {
    QTemporaryDir settings;
    if (!room::prepareOffscreenDisplay(kDisplay, settings.path()))
        return 1;
    QApplication app(argc, argv);
    RoomVideoTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_room_video.moc"
