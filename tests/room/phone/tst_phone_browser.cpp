// The room's phone page in a real browser: headless Chromium loads the page from the running
// room, a guest types a title and taps its order button, and the room queues the song; the
// queue's rows outlive the page's polls and 删除 can be taken back; the 气氛 buttons play their
// sounds in the room; every view fits 320 px.

#include "phone_client.h"

#include "playback/atmosphere.h"

#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Runs tools/phone-browser COMMAND URL while the room answers from its event loop; its
// output, or a failure.
QString runBrowser(const QString &command, const QString &url) {
    QProcess browser;
    browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    browser.start(QStringLiteral("/usr/bin/python3"),
                  {qEnvironmentVariable("SONGBOOTH_SOURCE_DIR") + QStringLiteral("/tools/phone-browser"), command, url});
    if (!browser.waitForStarted())
        return QStringLiteral("not started");
    if (browser.state() != QProcess::NotRunning)
        QSignalSpy(&browser, &QProcess::finished).wait(180000);
    if (browser.state() != QProcess::NotRunning) {
        browser.kill();
        browser.waitForFinished();
        return QStringLiteral("still running");
    }
    return QString::fromUtf8(browser.readAllStandardOutput()).trimmed() +
           (browser.exitCode() ? QStringLiteral(" (exit %1)").arg(browser.exitCode()) : QString());
}

} // namespace

class PhoneBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void queueRowsOutlivePollsAndRemovalCanBeTakenBack() {
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            QSKIP("chromium is missing (Debian package chromium; tools/install-deps installs it)");
        PhoneRoom p;
        QList<qint64> songs;
        for (const char *name : {"A", "B", "C"})
            songs << p.fx.addSong(QString::fromLatin1(name));
        p.start();
        for (const qint64 song : songs) // waiting: nothing may play before an order by key or phone
            p.fx.room->catalogue().orderSong(song);
        QCOMPARE(runBrowser(QStringLiteral("queue"), p.page()), QStringLiteral("queue C A"));
        // The held tap moved C; 撤销 kept A; B is gone.
        QCOMPARE(waitingTitles(p.fx), (QStringList{"C", "A"}));
    }

    void everyViewFitsANarrowPhone() {
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            QSKIP("chromium is missing (Debian package chromium; tools/install-deps installs it)");
        PhoneRoom p;
        // Names no line can hold: one without a break anywhere, and a long Chinese one.
        const QString unbroken = QStringLiteral("Supercalifragilisticexpialidociousandevenlongerthanthat");
        const QString chinese = QStringLiteral("一个名字非常非常非常非常长的歌手组合乐队");
        const qint64 band = p.fx.addSinger({unbroken, QStringLiteral("s"), 1, QString(), 0});
        p.fx.addSinger({chinese, QStringLiteral("y"), 1, QString(), 0});
        QList<qint64> songs;
        for (const QString &title : {unbroken + unbroken, chinese + chinese}) {
            RoomFixture::SongRecord song;
            song.name = title;
            song.nameShort = QStringLiteral("x");
            song.singer = QString::number(band);
            songs << p.fx.addSong(song);
        }
        p.start();
        for (const qint64 song : songs)
            p.fx.room->catalogue().orderSong(song);
        QCOMPARE(runBrowser(QStringLiteral("narrow"), p.page()), QStringLiteral("narrow ok"));
    }

    // The 评分 tab shows a scored and an unscored song and the best within 320 px, and its
    // switch turns the room's pitch strip off.
    void scoresShownAndPitchSwitchedInChromium() {
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            QSKIP("chromium is missing (Debian package chromium; tools/install-deps installs it)");
        PhoneRoom p;
        const QString longTitle = QStringLiteral("一首名字非常非常非常非常非常长的歌");
        const qint64 a = p.fx.addSong(longTitle);
        const qint64 b = p.fx.addSong(QStringLiteral("B"));
        p.start();
        p.fx.room->songScored(a, longTitle, {96, QStringLiteral("完美"), {}});
        p.fx.room->songScored(b, QStringLiteral("B"), {std::nullopt, {}, QStringLiteral("原唱开着，听到的是原唱歌手，不评分")});
        QCOMPARE(runBrowser(QStringLiteral("scores"), p.page()), QStringLiteral("scores — 96 best 96 完美 pitch 关"));
        QVERIFY(!p.fx.room->pitchStripOn());
    }

    void atmosphereButtonsPlayInTheRoom() {
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            QSKIP("chromium is missing (Debian package chromium; tools/install-deps installs it)");
        PhoneRoom p;
        p.fx.addSong(QStringLiteral("A"));
        p.start();
        playback::Atmosphere atmosphere(playback::EngineOptions::Audio::Null, p.fx.folder());
        p.fx.room->setAtmosphere(&atmosphere);
        // The page shows each sound as played only when the room answered that it plays it.
        QCOMPARE(runBrowser(QStringLiteral("cheer"), p.page()), QStringLiteral("cheered applause cheering whistle boos"));
    }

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
