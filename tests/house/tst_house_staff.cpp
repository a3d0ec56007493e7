// The staff program's catalogue work on a house catalogue (a real PostgreSQL server): singers
// and songs kept through the forms' calls, the grids, the hide rule, a folder imported and the
// stored song files read for the file check. Each call once, with the result the staff sees.

#include "catalogue/admin_catalogue.h"
#include "catalogue/database.h"
#include "catalogue/grid.h"
#include "catalogue/pinyin.h"
#include "catalogue/song_import.h"
#include "catalogue/stored_song_files.h"
#include "pg/pg_test_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace catalogue;

class HouseStaffTest : public QObject {
    Q_OBJECT

    std::unique_ptr<pgtest::Server> server_;
    // One connection shared by every test in this class.
    std::unique_ptr<Database> db_;

private slots:
    void initTestCase() {
        PGTEST_START_SERVER(server_, QStringLiteral("house"));
        db_ = Database::openServer(server_->address(QStringLiteral("house")));
    }
    // Runs before each test: `restart identity` makes ids start at 1 again, and the checks below
    // rely on that.
    void init() { db_->executeScript(QStringLiteral("truncate song, singer, vod, song_singer restart identity;")); }

    void singersAndSongsAreKept() {
        AdminCatalogue admin(*db_);
        const qint64 ldh = admin.addSinger({QStringLiteral("刘德华"), QStringLiteral("ldh"), 1, QStringLiteral("ldh.jpg")});
        const qint64 chl = admin.addSinger({QStringLiteral("陈慧琳"), QStringLiteral("chl"), 2, QString()});
        // This singer gets no song, so the hide rule has exactly one singer to hide.
        const qint64 unused = admin.addSinger({QStringLiteral("无歌"), QStringLiteral("wg"), 1, QString()});
        admin.correctSinger(chl, {QStringLiteral("陈慧琳"), QStringLiteral("chl"), 2, QStringLiteral("chl.jpg")});
        QCOMPARE(admin.singerIdByName(QStringLiteral("陈慧琳")), std::optional<qint64>(chl));
        QCOMPARE(admin.singerName(ldh), std::optional<QString>(QStringLiteral("刘德华")));

        SongRecord solo;
        solo.singer = QString::number(ldh);
        solo.name = QStringLiteral("忘情水");
        solo.name_short = QStringLiteral("wqs");
        solo.songfile = QStringLiteral("wqs.dat");
        const qint64 soloId = admin.addSong(solo);
        // The duet copies the solo's fields, then changes its singer list and name.
        SongRecord duet = solo;
        duet.singer = QStringLiteral("%1,%2").arg(ldh).arg(chl);
        duet.name = QStringLiteral("笨小孩");
        const qint64 duetId = admin.addSong(duet);
        duet.volume = 90;
        admin.correctSong(duetId, duet);
        QCOMPARE(admin.songTotal(), qint64(2));
        // The singer list comes back exactly as stored: the two ids joined by a comma.
        QCOMPARE(admin.songSingerList(duetId), duet.singer);

        Grid singers;
        admin.loadSingerGrid(singers);
        QCOMPARE(singers.rowCount(), 3);
        // Newest first, so the last singer added takes row 0.
        QCOMPARE(singers.cell(0, singer_grid::kName).toString(), QStringLiteral("无歌")); // newest first
        Grid songs;
        // Filtered by the second singer, only the duet is listed.
        admin.loadSongGrid(songs, chl);
        QCOMPARE(songs.rowCount(), 1);
        QCOMPARE(songs.cell(0, song_grid::kVolume).toInt(), 90);

        // Only the singer without songs is hidden, and its `sg_hide` becomes 1.
        QCOMPARE(admin.hideSingersWithoutSongs(), 1);
        QVERIFY(admin.anySingerHidden());
        QCOMPARE(db_->scalar(QStringLiteral("select sg_hide from singer where sg_id = ?"), {unused}).toInt(), 1);
        // A second call on the same data reports the same count of 1.
        QCOMPARE(admin.hideSingersWithoutSongs(), 1); // again, on the same connection
        admin.showAllSingers();
        QVERIFY(!admin.anySingerHidden());

        admin.deleteSong(soloId);
        admin.deleteSinger(unused);
        QCOMPARE(admin.songTotal(), qint64(1));
        // Sorted here because the server's collation decides the returned order.
        QStringList names = admin.singerNames(); // in the server's collation; compared as a set
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("刘德华"), QStringLiteral("陈慧琳")}));
    }

    void folderIsImportedAndItsFilesRead() {
        QTemporaryDir data;
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("new")));
        // The files are empty, and only their names are imported: singer, then song after a dash,
        // with `&` joining the two singers of a duet; the third name has no dash.
        for (const QString &name : {QStringLiteral("new/刘德华-忘情水.dat"), QStringLiteral("new/刘德华&陈慧琳-笨小孩.vob"),
                                    QStringLiteral("new/Hello World.dat")}) {
            QFile file(QDir(data.path()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        PinyinAbbreviator pinyin(*db_);
        SongImport import(*db_, pinyin);
        // The first run adds all three songs, creates the two singers, and records one duet.
        const ImportSummary first = import.run(data.path(), data.filePath(QStringLiteral("new")));
        QCOMPARE(first.added, 3);
        QCOMPARE(first.singers_added, 2);
        QCOMPARE(first.duets, 1);
        // A second run over the same folder adds nothing and skips all three.
        QCOMPARE(import.run(data.path(), data.filePath(QStringLiteral("new"))).skipped, 3);
        const auto row = db_->queryOne(QStringLiteral("select s_name_short from song where s_name = ?"),
                                       {QStringLiteral("忘情水")});
        QVERIFY(row);
        // The short name is the pinyin initials of the song name, filled in by the import.
        QCOMPARE(row->value(0).toString(), QStringLiteral("wqs"));

        const std::vector<StoredSongFile> stored = storedSongFiles(*db_);
        QStringList files;
        for (const StoredSongFile &song : stored)
            files << song.songfile;
        files.sort();
        // Stored song paths are relative to the data folder, so each keeps its `new/` prefix.
        QCOMPARE(files, (QStringList{QStringLiteral("new/Hello World.dat"), QStringLiteral("new/刘德华&陈慧琳-笨小孩.vob"),
                                     QStringLiteral("new/刘德华-忘情水.dat")}));
    }
};

QTEST_GUILESS_MAIN(HouseStaffTest)
#include "tst_house_staff.moc"
