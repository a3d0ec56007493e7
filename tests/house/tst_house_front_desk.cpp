// The front desk of a house: songadmin on the house catalogue makes it with
// --create-catalogue (once), and its rooms window lists every room's queue, follows the rooms
// by itself and empties a room's queue when the person confirms.

#include "admin/admin_context.h"
#include "admin/interaction.h"
#include "admin/rooms_window.h"
#include "admin/singer_form.h"
#include "catalogue/admin_catalogue.h"
#include "catalogue/database.h"
#include "catalogue/room_catalogue.h"
#include "catalogue/startup.h"
#include "pg/pg_test_server.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

using namespace catalogue;

namespace {

// An installation folder whose house.ini names `server`.
void writeInstallation(const QString &folder, const QString &server) {
    QFile setup(folder + QStringLiteral("/setup.ini"));
    QVERIFY(setup.open(QIODevice::WriteOnly));
    // The setup file holds one line: the folder followed by the fixed suffix `|0|`.
    setup.write(folder.toUtf8() + "|0|\n");
    QFile house(folder + QStringLiteral("/house.ini"));
    QVERIFY(house.open(QIODevice::WriteOnly));
    // The house file's `[catalogue]` section has a single `server` key holding the given address.
    house.write(QStringLiteral("[catalogue]\nserver=%1\n").arg(server).toUtf8());
}

// Each row of the rooms window as "room | current song | waiting songs".
QStringList rowsOf(QWidget *window) {
    // A missing table yields `nullptr`, which the loop condition turns into an empty list.
    auto *table = window->findChild<QTableWidget *>(QStringLiteral("Grid_rooms"));
    QStringList rows;
    for (int row = 0; table && row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

} // namespace

class HouseFrontDeskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<pgtest::Server> server_;

private slots:
    void initTestCase() {
        PGTEST_START_SERVER(server_, QString());
    }

    // The room's own catalogue file moves into the house: its singers and songs, ids kept.
    void createCatalogueMakesTheHouseCatalogueOnce() {
        // An empty database on the test server, for the command to fill.
        QVERIFY(server_->run(QStringLiteral("create database made")));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ktv.db"));
        createCatalogue(file);
        {
            auto room = Database::open(file);
            AdminCatalogue staff(*room);
            const qint64 zhang = staff.addSinger({QStringLiteral("张三"), QStringLiteral("zs"), 2, QStringLiteral("zs.jpg")});
            const qint64 li = staff.addSinger({QStringLiteral("李四"), QStringLiteral("ls"), 1, QString()});
            SongRecord duet;
            duet.name = QStringLiteral("对唱");
            duet.singer = QStringLiteral("%1,%2").arg(zhang).arg(li);
            duet.type = 1;
            staff.addSong(duet);
            // Adding and then deleting this singer uses up id 3. The house must keep that gap, so
            // its next singer is 4.
            staff.deleteSinger(staff.addSinger({QStringLiteral("gone"), QString(), 1, QString()})); // id 3 stays used
            // This queue row exists only in the local file; the house's `vod` must still be empty
            // after the move, as checked below.
            RoomCatalogue(*room).orderSong(1);
        }
        writeInstallation(dir.path(), server_->address(QStringLiteral("made")).url);
        QString said;
        QTextStream err(&said);
        // The first run succeeds, and its message names the local catalogue file it read.
        QCOMPARE(admin::createCatalogueCommand(dir.path(), err), 0);
        QVERIFY2(said.contains(QStringLiteral("made the house catalogue")) && said.contains(file), qPrintable(said));
        {
            auto house = Database::openServer(server_->address(QStringLiteral("made")));
            AdminCatalogue staff(*house);
            QCOMPARE(staff.singerName(1), std::optional<QString>(QStringLiteral("张三")));
            QCOMPARE(staff.songSingerList(1), QStringLiteral("1,2"));
            QCOMPARE(house->scalar(QStringLiteral("select count(*) from song_singer")).toInt(), 2);
            QCOMPARE(house->scalar(QStringLiteral("select count(*) from vod")).toInt(), 0);
            // New ids continue after the moved ones: singer 4 (3 was used) and song 2 after the
            // single duet.
            QCOMPARE(staff.addSinger({QStringLiteral("new"), QString(), 1, QString()}), 4);
            QCOMPARE(staff.addSong(SongRecord{}), 2);
        }
        said.clear();
        // A second run finds the catalogue in place, reports it, and still exits with 0.
        QCOMPARE(admin::createCatalogueCommand(dir.path(), err), 0);
        QVERIFY2(said.contains(QStringLiteral("already there")), qPrintable(said));
        // A server that is not there: one line naming it, and a failure.
        writeInstallation(dir.path(), QStringLiteral("postgresql://ktv@%2Fnowhere/ktv"));
        said.clear();
        QCOMPARE(admin::createCatalogueCommand(dir.path(), err), 1);
        QVERIFY2(said.contains(QStringLiteral("postgresql://ktv@%2Fnowhere/ktv")), qPrintable(said));
    }

    void roomsWindowFollowsEveryRoomsQueue() {
        QVERIFY2(server_->createCatalogue(QStringLiteral("desk")), qPrintable(server_->problem()));
        const ServerAddress address = server_->address(QStringLiteral("desk"));
        QTemporaryDir dir;
        writeInstallation(dir.path(), address.url);
        admin::RecordingNotifier notifier;
        admin::FixedFileChooser files;
        // On failure the context is empty, and the notifier's messages say why.
        auto context = admin::startAdmin(dir.path(), notifier, files);
        QVERIFY2(context, qPrintable(notifier.messages.join(QLatin1Char('\n'))));

        // The rooms work on their own connections, as room PCs do.
        auto roomDb = Database::openServer(address);
        QHash<QString, qint64> song;
        for (const QString name : {"X", "Y", "Z", "W", "V"}) {
            catalogue::SongRecord record;
            record.name = name;
            song[name] = context->catalogue.addSong(record);
        }
        RoomCatalogue a12(*roomDb, QStringLiteral("A12"));
        RoomCatalogue b7(*roomDb, QStringLiteral("B7"));
        // A12 orders X, Y, Z, starts X and moves Z forward, so X is current and Z, Y wait. B7 only
        // has W waiting.
        const qint64 x = a12.orderSong(song["X"]);
        a12.orderSong(song["Y"]);
        const qint64 z = a12.orderSong(song["Z"]);
        a12.markStarted(x);
        a12.moveToFront(z);
        b7.orderSong(song["W"]);

        admin::SingerForm main(*context);
        main.findChild<QPushButton *>(QStringLiteral("Command_rooms"))->click();
        admin::RoomsWindow *rooms = main.roomsWindow();
        QVERIFY(rooms && rooms->isVisible());
        QCOMPARE(rowsOf(rooms), (QStringList{"A12 | X | 1.Z  2.Y", "B7 |  | 1.W"}));

        // The window follows the rooms by itself.
        b7.markStarted(b7.queueHead()->queue_id);
        b7.orderSong(song["V"]);
        // Up to three refresh periods are allowed for the change to appear.
        QTRY_COMPARE_WITH_TIMEOUT(rowsOf(rooms), (QStringList{"A12 | X | 1.Z  2.Y", "B7 | W | 1.V"}),
                                  3 * admin::RoomsWindow::kRefreshMs);

        // Emptying a room asks first; "no" leaves it, "yes" empties that room alone.
        auto *table = rooms->findChild<QTableWidget *>(QStringLiteral("Grid_rooms"));
        // Row 1 is B7, because A12 is listed first.
        table->selectRow(1);
        QStringList asked;
        // The first confirmation says no, and records the question to check that it names the
        // room.
        rooms->setConfirm([&](QWidget *, const QString &question) {
            asked << question;
            return false;
        });
        rooms->findChild<QPushButton *>(QStringLiteral("Command_empty"))->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("B7")), qPrintable(asked.first()));
        // Declining leaves both B7 rows, the started W and the waiting V.
        QCOMPARE(roomDb->scalar(QStringLiteral("select count(*) from vod where v_room = 'B7'")).toInt(), 2);
        rooms->setConfirm([](QWidget *, const QString &) { return true; });
        rooms->findChild<QPushButton *>(QStringLiteral("Command_empty"))->click();
        // Confirming removes the started row as well as the waiting one.
        QCOMPARE(roomDb->scalar(QStringLiteral("select count(*) from vod where v_room = 'B7'")).toInt(), 0);
        // A room with no rows left drops out of the list, while A12's row and queue stay as they
        // were.
        QCOMPARE(rowsOf(rooms), QStringList{"A12 | X | 1.Z  2.Y"});
        QCOMPARE(int(a12.waitingQueue().size()), 2);
        QVERIFY2(notifier.messages.isEmpty(), qPrintable(notifier.messages.join(QLatin1Char('\n'))));

        // With the server gone the window says so in its status line and keeps its list.
        QVERIFY(server_->stop());
        // Refreshes at once instead of waiting for the timer, so the failed read happens now.
        rooms->refresh();
        const QString status = rooms->findChild<QLabel *>(QStringLiteral("Label_status"))->text();
        QVERIFY2(status.contains(QStringLiteral("暂时无法连接")) && status.contains(address.url), qPrintable(status));
        QCOMPARE(rowsOf(rooms), QStringList{"A12 | X | 1.Z  2.Y"});
        QVERIFY(server_->startAgain());
        // Once the server is back, a timed refresh replaces the error with the room count.
        QTRY_VERIFY_WITH_TIMEOUT(rooms->findChild<QLabel *>(QStringLiteral("Label_status"))->text().contains(QStringLiteral("1 个房间")),
                                 3 * admin::RoomsWindow::kRefreshMs);
    }
};

QTEST_MAIN(HouseFrontDeskTest)
#include "tst_house_front_desk.moc"
