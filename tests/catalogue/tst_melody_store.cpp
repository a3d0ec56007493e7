// The songs' melodies beside the catalogue: the table made on a catalogue that lacks it, a
// contour kept byte for byte, a song marked not scorable with its reason, a second run
// skipping prepared songs, and a song whose file changed prepared again; on a catalogue file
// and on a real PostgreSQL catalogue.

#include "catalogue_fixture.h"
#include "catalogue/melody_store.h"

#include <QTest>

using catalogue::MelodyStore;

class MelodyStoreTest : public QObject {
    Q_OBJECT
public:
    explicit MelodyStoreTest(Backend backend) : backend_(backend) {}

private:
    Backend backend_;
    std::unique_ptr<pgtest::Server> server_; // for Backend::Server

    std::unique_ptr<CatalogueFixture> catalogue() { return CatalogueFixture::without(server_.get(), {"song_melody"}); }

private slots:
    void initTestCase() { CATALOGUE_START_SERVER(backend_, server_); }

    void melodiesAndReasonsAreKeptForTheSongsFile() {
        const auto owner = catalogue();
        CatalogueFixture &fx = *owner;
        const auto tables = [&] {
            return fx.db->scalar(fx.db->dialect().isServer()
                                     ? QStringLiteral("select count(*) from pg_tables where tablename = 'song_melody'")
                                     : QStringLiteral("select count(*) from sqlite_master where name = 'song_melody'"))
                .toInt();
        };
        QCOMPARE(tables(), 0); // a catalogue as made, or written before melodies existed
        const qint64 sung = fx.addSong(QStringLiteral("唱"), QStringLiteral("c"));
        const qint64 bare = fx.addSong(QStringLiteral("无声"), QStringLiteral("ws"));
        const qint64 other = fx.addSong(QStringLiteral("其他"), QStringLiteral("qt"));
        // Every byte value, zeros among them: the contour is binary.
        QByteArray contour;
        for (int i = 0; i < 512; ++i)
            contour.append(char(i & 0xff));
        {
            MelodyStore store(*fx.db);
            QCOMPARE(tables(), 1);
            QCOMPARE(store.unprepared().size(), size_t(3));
            store.recordMelody(sung, QStringLiteral("唱.vob"), contour);
            store.recordNotScorable(bare, QStringLiteral("无声.vob"), QStringLiteral("no vocal: the two versions are the same"));
        }
        MelodyStore again(*fx.db); // the next start finds the table and its rows
        QCOMPARE(again.melodyOf(sung), std::optional<QByteArray>(contour));
        QCOMPARE(again.notScorableReason(sung), std::nullopt);
        QCOMPARE(again.melodyOf(bare), std::nullopt); // marked: not scored
        QCOMPARE(again.notScorableReason(bare), std::optional<QString>(QStringLiteral("no vocal: the two versions are the same")));
        QCOMPARE(again.melodyOf(other), std::nullopt); // not prepared
        QCOMPARE(again.preparedCount(), qint64(2));
        const auto left = again.unprepared();
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(left.front().id, other);
        QCOMPARE(fx.db->schemaVersion(), catalogue::Database::kSchemaVersion);

        // A melody found later replaces the mark.
        again.recordMelody(bare, QStringLiteral("无声.vob"), contour.left(8));
        QCOMPARE(again.melodyOf(bare), std::optional<QByteArray>(contour.left(8)));
        QCOMPARE(again.notScorableReason(bare), std::nullopt);
    }

    void aSongWhoseFileChangedIsPreparedAgain() {
        const auto owner = catalogue();
        CatalogueFixture &fx = *owner;
        const qint64 a = fx.addSong(QStringLiteral("A"), QStringLiteral("a"));
        MelodyStore store(*fx.db);
        store.recordMelody(a, QStringLiteral("A.vob"), QByteArray("\x10\x1a", 2));
        QVERIFY(store.unprepared().empty());
        fx.db->execute(QStringLiteral("update song set s_songfile = 'new/A.dat' where s_id = ?"), {a});
        QCOMPARE(store.unprepared().size(), size_t(1));
        QCOMPARE(store.unprepared().front().songfile, QStringLiteral("new/A.dat"));
        QCOMPARE(store.melodyOf(a), std::nullopt); // the old file's melody is not this file's
        QCOMPARE(store.preparedCount(), qint64(0));
    }
};

CATALOGUE_TEST_MAIN(MelodyStoreTest)
#include "tst_melody_store.moc"
