// The room's phone page in a real browser: headless Chromium loads the page from the running
// room, a guest types a title and taps its order button, and the room queues the song.

#include "phone_client.h"

#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

class PhoneBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void songOrderedByTappingInChromium() {
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            QSKIP("chromium is missing (Debian package chromium; tools/install-deps installs it)");
        PhoneRoom p;
        p.fx.addSinger({QStringLiteral("邓丽君"), QStringLiteral("dlj"), 1, QString(), 0});
        RoomFixture::SongRecord song;
        song.name = QStringLiteral("月亮代表我的心");
        song.nameShort = QStringLiteral("yldbwdx");
        const qint64 moon = p.fx.addSong(song);
        for (const QString &other : {QStringLiteral("甜蜜蜜"), QStringLiteral("小城故事")})
            p.fx.addSong(other);
        p.start();

        QTemporaryDir dir;
        const QString shot = dir.filePath(QStringLiteral("phone.png"));
        QProcess browser;
        browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        browser.start(QStringLiteral("/usr/bin/python3"),
                      {qEnvironmentVariable("SONGBOOTH_SOURCE_DIR") + QStringLiteral("/tools/phone-browser"),
                       QStringLiteral("order"), p.page(), song.name, shot});
        QVERIFY(browser.waitForStarted());
        // The room answers the browser from its own event loop, which runs while we wait.
        QTRY_COMPARE_WITH_TIMEOUT(
            p.fx.db->scalar(QStringLiteral("select count(*) from vod where v_song = ?"), {moon}).toInt(), 1, 90000);
        if (browser.state() != QProcess::NotRunning) {
            QSignalSpy finished(&browser, &QProcess::finished);
            QVERIFY(finished.wait(90000));
        }
        QCOMPARE(browser.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(browser.readAllStandardOutput()).trimmed(), QStringLiteral("ordered ") + song.name);
        QCOMPARE(p.fx.queueRows(), 1);
        // The page as the phone showed it, upright.
        const QSize size = QImageReader(shot).size();
        QVERIFY(size.height() > size.width());
    }
};

QTEST_MAIN(PhoneBrowserTest)
#include "tst_phone_browser.moc"
