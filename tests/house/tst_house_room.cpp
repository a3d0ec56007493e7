// A room of a house whose catalogue server goes away in the middle of a song: the song plays
// on, an order is refused with one message naming the server, and once the server is back the
// next order works without restarting the room, with nothing ordered before lost.

#include "catalogue/admin_catalogue.h"
#include "catalogue/database.h"
#include "catalogue/settings.h"
#include "pg/pg_test_server.h"
#include "playback/engine.h"
#include "ui/notifier.h"
#include "room/play_screen.h"
#include "room/power_off.h"
#include "room/room.h"
#include "room/screen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace catalogue;

class HouseRoomTest : public QObject {
    Q_OBJECT

    std::unique_ptr<pgtest::Server> server_;

    // The screen a guest sees and types on.
    static room::Screen *front(QWidget &canvas) {
        const QObjectList kids = canvas.children();
        for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
            auto *screen = qobject_cast<room::Screen *>(*it);
            if (screen && screen->isVisible() && screen->pos() == QPoint(0, 0) && screen->objectName() != QLatin1String("f_play"))
                return screen;
        }
        return nullptr;
    }
    static void press(QWidget &canvas, Qt::Key key) {
        room::Screen *target = front(canvas);
        QVERIFY(target);
        QTest::keyClick(target, key);
    }
    static bool anyMessageSays(const QStringList &messages, const QString &what, const QString &server) {
        for (const QString &message : messages)
            if (message.contains(what) && message.contains(server))
                return true;
        return false;
    }

private slots:
    void initTestCase() {
        PGTEST_START_SERVER(server_, QStringLiteral("house"));
    }

    void roomOutlivesTheServerGoingAway() {
        const ServerAddress address = server_->address(QStringLiteral("house"));
        QTemporaryDir dir;
        const QDir media(qEnvironmentVariable("SONGBOOTH_FIXTURES"));
        QVERIFY(QFile::link(media.filePath(QStringLiteral("vcd.dat")), dir.filePath(QStringLiteral("vcd.dat"))));
        auto db = Database::openServer(address);
        {
            AdminCatalogue staff(*db);
            for (const QString name : {"A", "B", "C"}) {
                SongRecord song;
                song.name = name;
                song.songfile = QStringLiteral("vcd.dat");
                staff.addSong(song);
            }
            // Most played first: A, B, C are rows 1, 2, 3 of the list.
            db->execute(QStringLiteral("update song set s_hit = case s_name when 'A' then 30 when 'B' then 20 else 10 end"));
        }
        Settings settings;
        settings.data_folder = dir.path();
        settings.channel_mode = QStringLiteral("0");
        settings.room_name = QStringLiteral("A12");
        playback::EngineOptions options;
        options.audio = playback::EngineOptions::Audio::Null;
        playback::Engine engine(options);
        ui::RecordingNotifier notifier;
        room::RecordingPowerOff powerOff;
        QWidget canvas;
        canvas.resize(room::kScreenWidth, room::kScreenHeight);
        auto room = std::make_unique<room::Room>(&canvas, *db, engine, notifier, powerOff, settings);
        canvas.show();
        room->start();
        const auto roomRows = [&] {
            return db->scalar(QStringLiteral("select count(*) from vod where v_room = 'A12'")).toInt();
        };

        // Welcome, main menu, most played; order A (it starts) and B (it waits).
        press(canvas, Qt::Key_1);
        press(canvas, Qt::Key_6);
        QCOMPARE(front(canvas)->objectName(), QStringLiteral("f_song_list"));
        press(canvas, Qt::Key_1);
        press(canvas, Qt::Key_2);
        room::PlayScreen *play = room->playScreen();
        QTRY_VERIFY_WITH_TIMEOUT(play->isPlayingSong() && engine.read_state() == 2, 15000);
        QCOMPARE(roomRows(), 2);
        QVERIFY2(notifier.messages.isEmpty(), qPrintable(notifier.messages.join(QLatin1Char('\n'))));

        QVERIFY2(server_->stop(), qPrintable(server_->problem()));
        // The song has what it needs: it plays on (or reaches its own end) with the server gone.
        const double before = engine.position();
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > before + 0.2 || engine.completion_code() == 1, 15000);
        QVERIFY(!anyMessageSays(notifier.messages, QStringLiteral("无法播放"), QString()));

        // An order while the server is away is refused with the message, not kept anywhere.
        press(canvas, Qt::Key_3);
        QTRY_VERIFY2(anyMessageSays(notifier.messages, QStringLiteral("暂时无法连接"), address.url),
                     qPrintable(notifier.messages.join(QLatin1Char('\n'))));
        // So is a list, with one message for the one key: the welcome screen's Enter drops
        // the lists, so the song list is made afresh.
        press(canvas, Qt::Key_0);
        press(canvas, Qt::Key_0);
        QCOMPARE(front(canvas)->objectName(), QStringLiteral("f_welcome"));
        press(canvas, Qt::Key_Return);
        const qsizetype shown = notifier.messages.size();
        press(canvas, Qt::Key_6);
        QCOMPARE(notifier.messages.size(), shown + 1);
        QVERIFY(anyMessageSays(notifier.messages.mid(shown), QStringLiteral("暂时无法连接"), address.url));

        // The server comes back: the next order works without restarting the room, the orders
        // from before are all there, and playback goes on.
        QVERIFY2(server_->startAgain(), qPrintable(server_->problem()));
        press(canvas, Qt::Key_0);
        press(canvas, Qt::Key_6);
        press(canvas, Qt::Key_3);
        QTRY_COMPARE(roomRows(), 3);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from vod join song on v_song = s_id where v_room = 'A12' "
                                           "and s_name in ('A', 'B', 'C')"))
                     .toInt(),
                 3);
        QTRY_VERIFY_WITH_TIMEOUT(play->isPlayingSong() && engine.read_state() == 2, 20000);
        room.reset();
        engine.release_graph();
    }
};

QTEST_MAIN(HouseRoomTest)
#include "tst_house_room.moc"
