// The room's phone page over real HTTP on the loopback: searching, ordering, moving and
// removing queued songs as the keys do, who may order, and the bounds every request keeps.

#include "phone_client.h"

#include "room/phone/phone_settings.h"
#include "room/phone/qr_code.h"
#include "room/phone/rate_limiter.h"
#include "room/osd.h"
#include "room/phone_corner.h"
#include "room/play_screen.h"

#include "playback/engine.h"

#include <QApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QStringList titlesOf(const QJsonObject &answer, const QString &list = QStringLiteral("songs")) {
    QStringList titles;
    for (const QJsonValue &song : answer.value(list).toArray())
        titles << song.toObject().value(QStringLiteral("title")).toString();
    return titles;
}

QColor titleColour(room::Screen *list, int row) {
    return list->findChild<QLabel *>(QStringLiteral("Label1_%1").arg(row))->palette().color(QPalette::WindowText);
}

// A small catalogue: two singers, songs with initials, a duet, and titles that look like SQL
// or hold LIKE's special characters.
void addCatalogue(RoomFixture &fx) {
    const qint64 wang = fx.addSinger({QStringLiteral("王菲"), QStringLiteral("wf"), 1, QString(), 0});
    const qint64 zhang = fx.addSinger({QStringLiteral("张学友"), QStringLiteral("zxy"), 1, QString(), 0});
    const auto song = [&](const QString &name, const QString &initials, qint64 singer, int hit) {
        RoomFixture::SongRecord s;
        s.name = name;
        s.nameShort = initials;
        s.singer = QString::number(singer);
        s.hit = hit;
        return fx.addSong(s);
    };
    song(QStringLiteral("吻别"), QStringLiteral("wb"), zhang, 50);
    song(QStringLiteral("红豆"), QStringLiteral("hd"), wang, 40);
    song(QStringLiteral("一路上有你"), QStringLiteral("ylsyn"), zhang, 30);
    song(QStringLiteral("x'); drop table song; --"), QStringLiteral("xdtss"), wang, 3);
    song(QStringLiteral("100% 真心"), QStringLiteral("100zx"), wang, 2);
    song(QStringLiteral("1000 个夜"), QStringLiteral("1000gy"), wang, 1);
    song(QStringLiteral("a_b"), QStringLiteral("ab"), wang, 0);
    song(QStringLiteral("axb"), QStringLiteral("axb"), wang, 0);
    RoomFixture::SongRecord duet;
    duet.name = QStringLiteral("相约一九九八");
    duet.nameShort = QStringLiteral("xyyjjb");
    duet.singer = QStringLiteral("%1,%2").arg(zhang).arg(wang);
    duet.type = 1;
    duet.hit = 20;
    fx.addSong(duet);
}

constexpr int kPlayTimeout = 20000;

} // namespace

class PhoneTest : public QObject {
    Q_OBJECT

private slots:
    void searchFindsSongsAsTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("title initials") << "wb" << QStringList{"吻别"};
        QTest::newRow("initials, upper case") << "HD" << QStringList{"红豆"};
        QTest::newRow("title text") << "路上" << QStringList{"一路上有你"};
        QTest::newRow("singer name, duets too") << "学友" << QStringList{"吻别", "一路上有你", "相约一九九八"};
        QTest::newRow("SQL-looking text") << "'); drop table" << QStringList{"x'); drop table song; --"};
        QTest::newRow("percent is a character") << "100%" << QStringList{"100% 真心"};
        QTest::newRow("underscore is a character") << "a_" << QStringList{"a_b"};
        QTest::newRow("nothing matches") << "qqqq" << QStringList{};
    }
    void searchFindsSongsAsTyped() {
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        PhoneRoom p;
        addCatalogue(p.fx);
        p.start();
        const PhoneAnswer answer = p.get(QStringLiteral("api/songs?q=") + QString::fromLatin1(QUrl::toPercentEncoding(text)));
        QCOMPARE(answer.status, 200);
        QCOMPARE(titlesOf(answer.json()), titles);
        // The catalogue is as it was: the text was a value, never SQL.
        QCOMPARE(p.fx.db->scalar(QStringLiteral("select count(*) from song")).toInt(), 9);
    }

    void songsComePageByPage() {
        PhoneRoom p;
        addCatalogue(p.fx);
        p.start();
        const QJsonObject first = p.get(QStringLiteral("api/songs?size=4")).json();
        QCOMPARE(titlesOf(first), (QStringList{"吻别", "红豆", "一路上有你", "相约一九九八"}));
        QVERIFY(first.value(QStringLiteral("more")).toBool());
        const QJsonObject last = p.get(QStringLiteral("api/songs?size=4&page=3")).json();
        QCOMPARE(titlesOf(last), (QStringList{"a_b"}));
        QVERIFY(!last.value(QStringLiteral("more")).toBool());
        // A singer's songs: solo songs and the duets naming the singer.
        const qint64 zhang = p.fx.db->scalar(QStringLiteral("select sg_id from singer where sg_name = '张学友'")).toLongLong();
        QCOMPARE(titlesOf(p.get(QStringLiteral("api/songs?singer=%1").arg(zhang)).json()),
                 (QStringList{"吻别", "一路上有你", "相约一九九八"}));
        // Out-of-bounds values are refused, not clamped into a costly read.
        QCOMPARE(p.get(QStringLiteral("api/songs?size=5000")).status, 400);
        QCOMPARE(p.get(QStringLiteral("api/songs?page=-1")).status, 400);
        QCOMPARE(p.get(QStringLiteral("api/songs?q=") + QString(65, QLatin1Char('a'))).status, 400);
        QCOMPARE(p.get(QStringLiteral("api/songs?singer=1;drop")).status, 400);
    }

    void orderFromPhoneQueuesTurnsRedAndPlays() {
        PhoneRoom p;
        RoomFixture::SongRecord a;
        a.name = QStringLiteral("A");
        a.hit = 10;
        const qint64 songA = p.fx.addSong(a);
        p.fx.addSong(QStringLiteral("B"));
        p.start();
        // The most played songs on the room's screen, nothing ordered yet.
        p.fx.press(Qt::Key_Return);
        p.fx.pressDigits(QStringLiteral("6"));
        room::Screen *list = p.fx.screen(QStringLiteral("f_song_list"));
        QCOMPARE(titleColour(list, 0), QColor(255, 255, 0));
        QCOMPARE(p.fx.engine->play_state(), -1);

        const PhoneAnswer answer = p.order(songA);
        QCOMPARE(answer.status, 200);
        QCOMPARE(p.fx.db->scalar(QStringLiteral("select count(*) from vod where v_song = ?"), {songA}).toInt(), 1);
        // The list on the screen shows the order at once, as after the digit key.
        QCOMPARE(titleColour(list, 0), QColor(255, 0, 0));
        // And the song starts as an order by key starts it.
        QTRY_VERIFY_WITH_TIMEOUT(p.fx.room->playScreen()->songName() == QStringLiteral("A") &&
                                     p.fx.room->playScreen()->isPlayingSong(),
                                 kPlayTimeout);
        QCOMPARE(p.get(QStringLiteral("api/queue")).json().value(QStringLiteral("playing")).toString(), QStringLiteral("A"));
        // An unknown song or a body that is no order changes nothing.
        QCOMPARE(p.order(999999).status, 404);
        QCOMPARE(p.post(QStringLiteral("api/order"), "{\"song\":\"1 or 1=1\"}").status, 400);
        QCOMPARE(p.post(QStringLiteral("api/order"), "not json").status, 400);
        QCOMPARE(p.get(QStringLiteral("api/order")).status, 405);
        QCOMPARE(p.fx.queueRows(), 1);
    }

    void moveToFrontAndRemoveAsTheQueueScreen() {
        PhoneRoom p;
        const qint64 a = p.fx.addSong(QStringLiteral("A"));
        const qint64 b = p.fx.addSong(QStringLiteral("B"));
        const qint64 c = p.fx.addSong(QStringLiteral("C"));
        p.start();
        // Ordered while nothing may play yet, so all three wait.
        QList<qint64> entries;
        for (const qint64 song : {a, b, c})
            entries << p.fx.room->catalogue().orderSong(song);
        // The queue screen is open on the room.
        p.fx.press(Qt::Key_F4);
        QTRY_COMPARE(p.fx.screen(QStringLiteral("f_playlist"))->findChild<QLabel *>(QStringLiteral("Label1_0"))->text(),
                     QStringLiteral("A"));

        QJsonArray queue = p.get(QStringLiteral("api/queue")).json().value(QStringLiteral("queue")).toArray();
        QCOMPARE(queue.size(), 3);
        QCOMPARE(qint64(queue.at(2).toObject().value(QStringLiteral("entry")).toDouble()), entries[2]);

        const auto act = [&](const char *what, qint64 entry) {
            return p.post(QLatin1String(what), QStringLiteral(R"({"entry":%1})").arg(entry).toUtf8()).status;
        };
        // A guest has marked A on the queue screen when a phone moves C to the front: the row
        // now shows C, and the mark is gone, so the next F6 removes nothing it did not mean.
        p.fx.pressDigits(QStringLiteral("1"));
        room::Screen *queueScreen = p.fx.screen(QStringLiteral("f_playlist"));
        QCOMPARE(titleColour(queueScreen, 0), QColor(255, 0, 0));
        QCOMPARE(act("api/front", entries[2]), 200);
        QCOMPARE(waitingTitles(p.fx), (QStringList{"C", "A", "B"}));
        QCOMPARE(queueScreen->findChild<QLabel *>(QStringLiteral("Label1_0"))->text(), QStringLiteral("C"));
        QCOMPARE(titleColour(queueScreen, 0), QColor(255, 255, 255));
        p.fx.press(Qt::Key_F6);
        QCOMPARE(waitingTitles(p.fx), (QStringList{"C", "A", "B"}));
        QCOMPARE(act("api/front", entries[1]), 200); // the later move goes ahead of the earlier
        QCOMPARE(waitingTitles(p.fx), (QStringList{"B", "C", "A"}));
        // The queue screen in front redraws in the new order.
        QCOMPARE(p.fx.screen(QStringLiteral("f_playlist"))->findChild<QLabel *>(QStringLiteral("Label1_0"))->text(),
                 QStringLiteral("B"));
        QCOMPARE(act("api/remove", entries[0]), 200);
        QCOMPARE(waitingTitles(p.fx), (QStringList{"B", "C"}));
        QCOMPARE(titlesOf(p.get(QStringLiteral("api/queue")).json(), QStringLiteral("queue")), (QStringList{"B", "C"}));
        // Only waiting rows: a removed or started entry is not found and nothing changes.
        QCOMPARE(act("api/remove", entries[0]), 404);
        p.fx.room->catalogue().markStarted(entries[1]);
        QCOMPARE(act("api/front", entries[1]), 404);
        QCOMPARE(act("api/remove", entries[1]), 404);
        QCOMPARE(p.fx.queueRows(), 2);
    }

    void wrongOrOldTokenIsRefused() {
        PhoneRoom p;
        const qint64 a = p.fx.addSong(QStringLiteral("A"));
        p.start();
        const QString page = p.page();
        const QString wrong = p.origin() + QStringLiteral("/t/AAAAAAAAAAAAAAAAAAAAAA/");
        QCOMPARE(p.order(a, wrong).status, 403);
        // Opened in a browser, an old address says what to do; the API keeps its JSON.
        const PhoneAnswer oldPage = p.get(QString(), wrong);
        QCOMPARE(oldPage.status, 403);
        QVERIFY(oldPage.body.startsWith("<!doctype html>"));
        QVERIFY(QString::fromUtf8(oldPage.body).contains(QStringLiteral("二维码已更新，请重新扫描房间屏幕上的二维码")));
        QCOMPARE(p.get(QStringLiteral("api/queue"), wrong).json().value(QStringLiteral("error")).toString(),
                 QStringLiteral("expired"));
        QCOMPARE(p.get(QStringLiteral("api/queue"), p.origin() + QStringLiteral("/t//")).status, 403);
        QCOMPARE(p.fx.queueRows(), 0);
        // 128 bits from the system's random source, written in 22 URL-safe characters.
        QCOMPARE(p.server->token().value().size(), 22);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}$")).match(p.server->token().value()).hasMatch());

        // The group leaves: the power-off letters empty the queue; the system refuses, so the
        // room stays on, with a new address for the next group.
        p.fx.powerOff.succeed = false;
        QCOMPARE(p.order(a).status, 200);
        p.fx.room->shutdown_computer();
        QCOMPARE(p.fx.queueRows(), 0);
        QVERIFY(p.page() != page);
        QCOMPARE(p.order(a, page).status, 403);
        QCOMPARE(p.fx.queueRows(), 0);
        QCOMPARE(p.order(a).status, 200);
        // The menus show the new address.
        p.fx.press(Qt::Key_Return);
        auto *corner = p.fx.screen(QStringLiteral("f_main"))->findChild<room::PhoneCorner *>(QStringLiteral("phone_corner"));
        QVERIFY(corner && corner->isVisible());
        QCOMPARE(corner->addressLines().join(QString()), p.page());

        // X: the queue is emptied and the token changes with it.
        const QString beforeX = p.page();
        p.fx.press(Qt::Key_X);
        QVERIFY(p.page() != beforeX);
        QCOMPARE(p.order(a, beforeX).status, 403);
        QCOMPARE(p.fx.queueRows(), 0);
    }

    // The group's scores, the latest first, with the night's best; a new group (the queue
    // emptied) starts an empty list and keeps the best. The strip's switch as key P works it.
    // Neither answers an old or wrong token, nor does the switch move for one.
    void scoresAndPitchSwitchAnswerTheGroup() {
        PhoneRoom p;
        const qint64 a = p.fx.addSong(QStringLiteral("A"));
        const qint64 b = p.fx.addSong(QStringLiteral("B"));
        p.start();
        QJsonObject answer = p.get(QStringLiteral("api/scores")).json();
        QCOMPARE(answer.value(QStringLiteral("scores")).toArray().size(), 0);
        QVERIFY(answer.value(QStringLiteral("best")).isNull());

        p.fx.room->songScored(a, QStringLiteral("A"), {92, QStringLiteral("完美"), {}});
        p.fx.room->songScored(b, QStringLiteral("B"), {std::nullopt, {}, QStringLiteral("原唱开着，不评分")});
        answer = p.get(QStringLiteral("api/scores")).json();
        QCOMPARE(titlesOf(answer, QStringLiteral("scores")), (QStringList{"B", "A"}));
        const QJsonObject unscored = answer.value(QStringLiteral("scores")).toArray().at(0).toObject();
        QVERIFY(unscored.value(QStringLiteral("score")).isNull());
        QCOMPARE(unscored.value(QStringLiteral("reason")).toString(), QStringLiteral("原唱开着，不评分"));
        const QJsonObject best = answer.value(QStringLiteral("best")).toObject();
        QCOMPARE(best.value(QStringLiteral("title")).toString(), QStringLiteral("A"));
        QCOMPARE(best.value(QStringLiteral("score")).toInt(), 92);
        QCOMPARE(best.value(QStringLiteral("word")).toString(), QStringLiteral("完美"));
        QCOMPARE(QDateTime::fromString(best.value(QStringLiteral("time")).toString(), Qt::ISODate).date(), QDate::currentDate());

        const QString oldPage = p.page();
        p.fx.powerOff.succeed = false;
        p.fx.room->shutdown_computer(); // the group leaves; the system refuses to power off
        QCOMPARE(p.get(QStringLiteral("api/scores"), oldPage).status, 403);
        answer = p.get(QStringLiteral("api/scores")).json();
        QCOMPARE(answer.value(QStringLiteral("scores")).toArray().size(), 0);
        QCOMPARE(answer.value(QStringLiteral("best")).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("A"));

        QCOMPARE(p.get(QStringLiteral("api/pitch")).json().value(QStringLiteral("on")), QJsonValue(true));
        QCOMPARE(p.post(QStringLiteral("api/pitch"), "{\"on\": false}", oldPage).status, 403);
        QVERIFY(p.fx.room->pitchStripOn());
        for (const QByteArray &bad : {QByteArray("{\"on\": 0}"), QByteArray("{}"), QByteArray("off")})
            QCOMPARE(p.post(QStringLiteral("api/pitch"), bad).status, 400);
        const PhoneAnswer off = p.post(QStringLiteral("api/pitch"), "{\"on\": false}");
        QCOMPARE(off.status, 200);
        QCOMPARE(off.json().value(QStringLiteral("on")), QJsonValue(false));
        QVERIFY(!p.fx.room->pitchStripOn());
        QCOMPARE(p.fx.room->osd()->actText(), QStringLiteral("音高线 关"));
        p.fx.press(Qt::Key_Return);
        p.fx.press(Qt::Key_P);
        QCOMPARE(p.get(QStringLiteral("api/pitch")).json().value(QStringLiteral("on")), QJsonValue(true));
    }

    void pathTricksFindNothing_data() {
        QTest::addColumn<QByteArray>("rest"); // after /t/TOKEN
        QTest::addColumn<int>("status");
        QTest::newRow("the page") << QByteArray("/") << 200;
        QTest::newRow("its script") << QByteArray("/app.js") << 200;
        QTest::newRow("dot dot") << QByteArray("/../../../../etc/passwd") << 404;
        QTest::newRow("encoded dot dot") << QByteArray("/%2e%2e/%2e%2e/etc/passwd") << 404;
        QTest::newRow("encoded slashes") << QByteArray("/..%2F..%2F..%2Fetc%2Fpasswd") << 404;
        QTest::newRow("encoded slash in an API path") << QByteArray("/api%2Fqueue") << 404;
        QTest::newRow("backslashes") << QByteArray("/..\\..\\etc\\passwd") << 404;
        QTest::newRow("dot segment") << QByteArray("/./app.js") << 404;
        QTest::newRow("double slash") << QByteArray("//app.js") << 404;
        QTest::newRow("a resource by its own name") << QByteArray("/web/index.html") << 404;
        QTest::newRow("dot dot after a picture") << QByteArray("/api/singers/1/../../app.js") << 404;
        QTest::newRow("unknown API") << QByteArray("/api/admin") << 404;
        QTest::newRow("outside the token") << QByteArray("/../../etc/passwd?") << 404;
    }
    void pathTricksFindNothing() {
        QFETCH(QByteArray, rest);
        QFETCH(int, status);
        PhoneRoom p;
        p.start();
        QByteArray path = p.pagePath();
        path.chop(1); // the slash after the token
        if (rest.endsWith('?'))
            path = rest.chopped(1); // not under the token at all
        else
            path += rest;
        QCOMPARE(p.rawGet(path), status);
    }

    void burstIsSlowedDownWhileKeysAreAnswered() {
        PhoneRoom p;
        p.fx.addSong(QStringLiteral("A"));
        p.start();
        std::vector<QNetworkReply *> replies;
        for (int i = 0; i < 150; ++i)
            replies.push_back(p.network.get(QNetworkRequest(QUrl(p.page() + QStringLiteral("api/queue")))));
        // Meanwhile a guest presses a key on the remote: it waits its turn in the event loop
        // with the requests, and the room answers it before the burst is through.
        int finishedWhenAnswered = -1;
        // The watch ends with this test: the application's signal must not call into its
        // locals from the next test.
        QObject watch;
        connect(qApp, &QApplication::focusChanged, &watch, [&](QWidget *, QWidget *now) {
            if (now && now->objectName() == QStringLiteral("f_main") && finishedWhenAnswered < 0)
                finishedWhenAnswered = int(std::count_if(replies.begin(), replies.end(),
                                                         [](QNetworkReply *r) { return r->isFinished(); }));
        });
        QCoreApplication::postEvent(p.fx.focused(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QTRY_COMPARE(p.fx.focusedName(), QStringLiteral("f_main"));
        QVERIFY2(finishedWhenAnswered >= 0 && finishedWhenAnswered < 150, qPrintable(QString::number(finishedWhenAnswered)));
        int ok = 0;
        int slowed = 0;
        for (QNetworkReply *reply : replies) {
            const int status = PhoneRoom::wait(reply).status;
            ok += status == 200;
            slowed += status == 429;
        }
        QVERIFY2(slowed > 0, qPrintable(QStringLiteral("%1 answered, none slowed down").arg(ok)));
        QVERIFY(ok >= 40); // a whole burst is served
        QCOMPARE(ok + slowed, 150);
    }

    void rateLimiterRefillsAtItsRate() {
        phone::RateLimiter limiter(phone::RateLimiter::Limits{3, 2, 2});
        const QString phone1 = QStringLiteral("10.0.0.1");
        for (int i = 0; i < 3; ++i)
            QVERIFY(limiter.admit(phone1, 0));
        QVERIFY(!limiter.admit(phone1, 0));
        QVERIFY(!limiter.admit(phone1, 400));     // 0.8 of a request refilled
        QVERIFY(limiter.admit(phone1, 500));      // one more at 2 a second
        QVERIFY(limiter.admit(QStringLiteral("10.0.0.2"), 500)); // another phone has its own bucket
        QVERIFY(limiter.admit(phone1, 10000));    // refilled, never above the burst
        QVERIFY(limiter.admit(phone1, 10000));
        QVERIFY(limiter.admit(phone1, 10000));
        QVERIFY(!limiter.admit(phone1, 10000));
        QVERIFY(limiter.admit(QStringLiteral("10.0.0.3"), 10000)); // a third phone pushes an idle one out
    }

    void houseFileTurnsThePageOn_data() {
        QTest::addColumn<QByteArray>("house"); // null: no house.ini
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");
        QTest::newRow("no house.ini") << QByteArray() << 0 << QString() << QString();
        QTest::newRow("no [phone] section") << QByteArray("[room]\nname=3\n") << 0 << QString() << QString();
        QTest::newRow("port") << QByteArray("[phone]\nport=8080\n") << 8080 << QString() << QString();
        QTest::newRow("port 0") << QByteArray("[phone]\nport=0\n") << 0 << QString() << QString();
        QTest::newRow("not a port") << QByteArray("[phone]\nport=80a\n") << 0 << QString() << QString();
        QTest::newRow("too large") << QByteArray("[phone]\nport=70000\n") << 0 << QString() << QString();
        QTest::newRow("address and url") << QByteArray("[phone]\nport=81\naddress=192.168.1.5\nurl=https://ktv.example/r3/\n")
                                         << 81 << QStringLiteral("192.168.1.5") << QStringLiteral("https://ktv.example/r3/");
    }
    void houseFileTurnsThePageOn() {
        QFETCH(QByteArray, house);
        QFETCH(int, port);
        QFETCH(QString, address);
        QFETCH(QString, url);
        QTemporaryDir dir;
        const QString file = dir.filePath(QLatin1String(phone::kHouseFile));
        if (!house.isNull()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(house);
        }
        const phone::PhoneSettings settings = phone::readPhoneSettings(file);
        QCOMPARE(int(settings.port), port);
        QCOMPARE(settings.enabled(), port != 0);
        QCOMPARE(settings.address, address);
        QCOMPARE(settings.url, url);
    }

    void proxyAddressIsShown() {
        RoomFixture fx;
        fx.start();
        phone::PhoneSettings settings;
        settings.address = QStringLiteral("127.0.0.1");
        settings.url = QStringLiteral("https://ktv.example/room3");
        phone::PhoneServer server(*fx.room, settings);
        QVERIFY(server.start());
        QCOMPARE(server.pageUrl(), QStringLiteral("https://ktv.example/room3/t/%1/").arg(server.token().value()));
        QCOMPARE(fx.room->state().phone.url, server.pageUrl());
    }

    void qrCodeOnTheScreensDecodesToThePage() {
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty())
            QSKIP("zbarimg is missing (Debian package zbar-tools; tools/install-deps installs it)");
        PhoneRoom p;
        p.fx.addSong(QStringLiteral("A"));
        p.start();
        QTemporaryDir dir;
        // The welcome screen, the main menu and the queue screen, as the room draws them.
        for (const Qt::Key key : {Qt::Key_unknown, Qt::Key_Return, Qt::Key_F4}) {
            if (key != Qt::Key_unknown)
                p.fx.press(key);
            room::Screen *screen = qobject_cast<room::Screen *>(p.fx.focused());
            QVERIFY(screen);
            auto *corner = screen->findChild<room::PhoneCorner *>(QStringLiteral("phone_corner"));
            QVERIFY2(corner && corner->isVisible(), qPrintable(screen->objectName()));
            // The code as drawn, enlarged for the reader.
            const QRect codeArea = corner->codeRect().toAlignedRect().translated(corner->pos());
            const QImage shot = screen->grab(codeArea.adjusted(-6, -6, 6, 6)).toImage();
            const QString file = dir.filePath(screen->objectName() + QStringLiteral(".png"));
            QVERIFY(shot.scaled(shot.size() * 4).save(file));
            QProcess reader;
            reader.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
            QVERIFY(reader.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), p.page());
            QCOMPARE(corner->addressLines().join(QString()), p.page());
        }
    }
};

QTEST_MAIN(PhoneTest)
#include "tst_phone.moc"
