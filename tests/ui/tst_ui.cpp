// What the room's screens and the staff forms share: twips, rounding, the fit rule, page
// turns, fonts and artwork. Expected values are worked out by hand in the tables.
#include "base/rounding.h"
#include "ui/artwork.h"
#include "ui/fit.h"
#include "ui/fonts.h"
#include "ui/paging.h"
#include "ui/twips.h"

#include <QFontInfo>
#include <QTest>

#include <cfenv>

// Each _data slot fills a table whose rows Qt Test runs through the slot of the same name without
// the suffix; QFETCH reads each column by the name and type it was added with.
class TestUi : public QObject {
    Q_OBJECT
private slots:
    // The rows count 15 twips to a pixel and expect the nearest pixel: 7 / 15 = 0.47 goes down to
    // 0, and 8 / 15 = 0.53 goes up to 1.
    void twipsBecomeNearestPixels_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("7 is under half a pixel") << 7 << 0;
        QTest::newRow("8 is over half a pixel") << 8 << 1;
        QTest::newRow("one pixel") << 15 << 1;
        // 11993 / 15 = 799.53, so cutting off the fraction would give 799 and rounding gives 800;
        // the negative row goes away from zero to -800 the same way.
        QTest::newRow("screen width") << 11993 << 800;
        QTest::newRow("screen height") << 8993 << 600;
        QTest::newRow("one screen to the left") << -11993 << -800;
        QTest::newRow("logo width") << 1920 << 128;
        QTest::newRow("preview box") << 3000 << 200;
    }
    void twipsBecomeNearestPixels() {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QCOMPARE(ui::twips(twips), pixels);
    }

    // Exact halves go to the even neighbour (0.5 to 0, 2.5 to 2, -2.5 to -2), and other fractions
    // go to the nearest whole number (2.6 to 3, -2.6 to -3).
    void roundingTakesHalvesToEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("rounded");
        QTest::newRow("0.5") << 0.5 << qint64(0);
        QTest::newRow("1.5") << 1.5 << qint64(2);
        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("3.5") << 3.5 << qint64(4);
        QTest::newRow("-1.5") << -1.5 << qint64(-2);
        QTest::newRow("-2.5") << -2.5 << qint64(-2);
        QTest::newRow("2.4") << 2.4 << qint64(2);
        QTest::newRow("2.6") << 2.6 << qint64(3);
        QTest::newRow("-2.6") << -2.6 << qint64(-3);
        QTest::newRow("whole") << 7.0 << qint64(7);
    }
    void roundingTakesHalvesToEven() {
        QFETCH(double, value);
        QFETCH(qint64, rounded);
        // Whatever mode the process rounds in, the rule holds, and the mode is left alone.
        const int saved = std::fegetround();
        // Under upward rounding a plain std::rint would turn 2.5 into 3, so a right answer here
        // shows the result does not follow the current mode.
        std::fesetround(FE_UPWARD);
        const qint64 result = base::roundHalfEven(value);
        const int modeAfter = std::fegetround();
        // Restored before the checks because a failing QCOMPARE returns at once and would leave
        // the process rounding upward for the tests after it.
        std::fesetround(saved);
        QCOMPARE(result, rounded);
        QCOMPARE(modeAfter, FE_UPWARD);
    }

    // Integer division under the same rule: 5/2 = 2.5 goes to 2, 7/2 = 3.5 to 4, 10/3 = 3.33 to 3
    // and 11/3 = 3.67 to 4, while 6/3 divides exactly.
    void exactDivisionTakesHalvesToEven_data() {
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<qint64>("rounded");
        QTest::newRow("5/2") << qint64(5) << qint64(2) << qint64(2);
        QTest::newRow("7/2") << qint64(7) << qint64(2) << qint64(4);
        QTest::newRow("10/3") << qint64(10) << qint64(3) << qint64(3);
        QTest::newRow("11/3") << qint64(11) << qint64(3) << qint64(4);
        QTest::newRow("6/3") << qint64(6) << qint64(3) << qint64(2);
    }
    void exactDivisionTakesHalvesToEven() {
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(qint64, rounded);
        QCOMPARE(base::divideHalfEven(numerator, denominator), rounded);
    }

    // The expected sizes scale the picture by the smaller of the box-to-picture ratios and round
    // the other side half to even. For example, 352x288 in 800x600 scales by 600/288 = 2.083, so
    // the width is 733.3 and becomes 733; 8x5 in 4x4 scales by 0.5, so the height is 2.5 and
    // becomes 2.
    void fitKeepsProportionsAndFillsOneSide_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("VideoCD 352x288 in 800x600: height fills") << QSize(352, 288) << QSize(800, 600) << QSize(733, 600);
        QTest::newRow("5:4 720x576 in 800x600") << QSize(720, 576) << QSize(800, 600) << QSize(750, 600);
        QTest::newRow("16:9 in 800x600: width fills") << QSize(1920, 1080) << QSize(800, 600) << QSize(800, 450);
        QTest::newRow("same shape") << QSize(400, 300) << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("height 2.5 goes to 2") << QSize(8, 5) << QSize(4, 4) << QSize(4, 2);
        QTest::newRow("height 3.5 goes to 4") << QSize(8, 7) << QSize(4, 4) << QSize(4, 4);
        QTest::newRow("width 2.5 goes to 2") << QSize(5, 8) << QSize(4, 4) << QSize(2, 4);
        QTest::newRow("preview box 200x150, 4:3 DVD") << QSize(768, 576) << QSize(200, 150) << QSize(200, 150);
        QTest::newRow("preview full screen, tall") << QSize(183, 150) << QSize(800, 600) << QSize(732, 600);
        QTest::newRow("preview full screen, wide") << QSize(200, 133) << QSize(800, 600) << QSize(800, 532);
        // A picture with no size gives no size, and a box with no size leaves the picture as it
        // is.
        QTest::newRow("no picture size") << QSize(0, 0) << QSize(800, 600) << QSize(0, 0);
        QTest::newRow("no box") << QSize(352, 288) << QSize(0, 0) << QSize(352, 288);
    }
    void fitKeepsProportionsAndFillsOneSide() {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QSize, fitted);
        QCOMPARE(ui::fitInto(picture, box), fitted);
    }

    // Pages count from 1 and wrap, so the last page comes before the first and the first after the
    // last. With no pages both turns give 1, and a page past the end goes back by one or forward
    // to 1.
    void pageTurnsWrapRound_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::newRow("first of three") << 1 << 3 << 3 << 2;
        QTest::newRow("middle") << 2 << 3 << 1 << 3;
        QTest::newRow("last of three") << 3 << 3 << 2 << 1;
        QTest::newRow("only page") << 1 << 1 << 1 << 1;
        QTest::newRow("empty list") << 1 << 0 << 1 << 1;
        QTest::newRow("beyond the end after the list shrank") << 5 << 3 << 4 << 1;
    }
    void pageTurnsWrapRound() {
        QFETCH(int, page);
        QFETCH(int, count);
        QFETCH(int, previous);
        QFETCH(int, next);
        QCOMPARE(ui::previousPage(page, count), previous);
        QCOMPARE(ui::nextPage(page, count), next);
    }

    // Each design name, Chinese or its Latin form, must resolve to an installed family; QFontInfo
    // reports the family actually matched, not the name asked for.
    void designFontsMapOntoInstalledFonts_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("family");
        QTest::newRow("宋体") << QStringLiteral("宋体") << QStringLiteral("Noto Serif CJK SC");
        QTest::newRow("SimSun") << QStringLiteral("SimSun") << QStringLiteral("Noto Serif CJK SC");
        QTest::newRow("楷体_GB2312") << QStringLiteral("楷体_GB2312") << QStringLiteral("AR PL UKai CN");
        QTest::newRow("KaiTi") << QStringLiteral("KaiTi") << QStringLiteral("AR PL UKai CN");
        QTest::newRow("黑体") << QStringLiteral("黑体") << QStringLiteral("Noto Sans CJK SC");
        QTest::newRow("SimHei") << QStringLiteral("SimHei") << QStringLiteral("Noto Sans CJK SC");
    }
    void designFontsMapOntoInstalledFonts() {
        QFETCH(QString, asked);
        QFETCH(QString, family);
        // Called in every row, so it runs several times in one process.
        ui::installFontSubstitutions();
        QCOMPARE(QFontInfo(QFont(asked)).family(), family);
    }

    void artworkIsDrawnAtItsSizeAndScale() {
        const QImage plain = ui::renderArtwork(QStringLiteral("logo"), QSize(128, 103));
        QCOMPARE(plain.size(), QSize(128, 103));
        // A pixel value of 0 is fully transparent black.
        QVERIFY(plain.pixel(64, 50) != 0); // something is drawn
        const QImage sharp = ui::renderArtwork(QStringLiteral("logo"), QSize(128, 103), 2.0);
        // Scale 2 draws twice the pixels each way and records the ratio, so the image still lays
        // out at 128x103 logical pixels.
        QCOMPARE(sharp.size(), QSize(256, 206));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QVERIFY(ui::renderArtwork(QStringLiteral("no_such_picture"), QSize(10, 10)).isNull());

        ui::ArtworkCache cache;
        const QImage &first = cache.image(QStringLiteral("logo"), QSize(64, 50));
        // An equal cacheKey means the cache returned the same image for the same name and size; a
        // new size is drawn as its own image.
        QCOMPARE(first.cacheKey(), cache.image(QStringLiteral("logo"), QSize(64, 50)).cacheKey());
        QCOMPARE(cache.image(QStringLiteral("logo"), QSize(32, 25)).size(), QSize(32, 25));
    }
};

// QTEST_MAIN creates a GUI application object, which fonts and font matching need.
QTEST_MAIN(TestUi)
#include "tst_ui.moc"
