// The loudness measurements beside the catalogue: the table made on a catalogue that lacks
// it, measurements kept and replaced, a second run skipping measured songs, a changed song
// file measured again, and the proposal written to s_volume; on a catalogue file and on a real
// PostgreSQL catalogue.

#include "catalogue_fixture.h"
#include "catalogue/loudness_store.h"

#include <QTest>

using catalogue::LoudnessStore;

class LoudnessStoreTest : public QObject {
    Q_OBJECT
public:
    explicit LoudnessStoreTest(Backend backend) : backend_(backend) {}

private:
    Backend backend_;
    std::unique_ptr<pgtest::Server> server_; // for Backend::Server

    // A fresh catalogue without measurements (the server's catalogue is reused and emptied).
    std::unique_ptr<CatalogueFixture> catalogue() { return CatalogueFixture::without(server_.get(), {"song_loudness"}); }

private slots:
    void initTestCase() { CATALOGUE_START_SERVER(backend_, server_); }
    void tableIsMadeOnceAndKeepsItsRows();
    void measuredSongsAreSkipped();
    void changedSongFileIsMeasuredAgain();
    void volumeIsWrittenOnlyWhenAsked();
};

void LoudnessStoreTest::tableIsMadeOnceAndKeepsItsRows() {
    const auto owner = catalogue();
    CatalogueFixture &fx = *owner;
    const auto tables = [&] { return fx.tablesPresent({"song_loudness"}); };
    QCOMPARE(tables(), 0); // a catalogue as made, or written before measurements existed
    const qint64 song = fx.addSong(QStringLiteral("歌"), QStringLiteral("g"));
    LoudnessStore(*fx.db).record(song, QStringLiteral("歌.vob"), -12.5);
    QCOMPARE(tables(), 1);
    LoudnessStore again(*fx.db); // the next start finds the table and its rows
    QCOMPARE(again.measurement(song), std::optional<std::optional<double>>(-12.5));
    QCOMPARE(fx.db->schemaVersion(), catalogue::Database::kSchemaVersion);
}

void LoudnessStoreTest::measuredSongsAreSkipped() {
    const auto owner = catalogue();
    CatalogueFixture &fx = *owner;
    const qint64 a = fx.addSong(QStringLiteral("A"), QStringLiteral("a"));
    const qint64 b = fx.addSong(QStringLiteral("B"), QStringLiteral("b"));
    const qint64 c = fx.addSong(QStringLiteral("C"), QStringLiteral("c"));
    LoudnessStore store(*fx.db);
    QCOMPARE(store.unmeasured().size(), size_t(3));
    store.record(a, QStringLiteral("A.vob"), -14.0);
    store.record(c, QStringLiteral("C.vob"), std::nullopt); // silent: measured all the same
    const auto left = store.unmeasured();
    QCOMPARE(left.size(), size_t(1));
    QCOMPARE(left.front().id, b);
    QCOMPARE(left.front().songfile, QStringLiteral("B.vob"));
    QCOMPARE(store.measuredCount(), qint64(2));
    QCOMPARE(store.measurement(c), std::optional<std::optional<double>>(std::optional<double>()));
    QCOMPARE(store.measurement(b), std::nullopt);
    store.record(a, QStringLiteral("A.vob"), -16.0); // measured again: replaced
    QCOMPARE(store.measurement(a), std::optional<std::optional<double>>(-16.0));
    QCOMPARE(store.loudnessOfMeasuredSongs(), (std::vector<std::pair<qint64, double>>{{a, -16.0}}));
}

void LoudnessStoreTest::changedSongFileIsMeasuredAgain() {
    const auto owner = catalogue();
    CatalogueFixture &fx = *owner;
    const qint64 a = fx.addSong(QStringLiteral("A"), QStringLiteral("a"));
    LoudnessStore store(*fx.db);
    store.record(a, QStringLiteral("A.vob"), -14.0);
    QVERIFY(store.unmeasured().empty());
    fx.db->execute(QStringLiteral("update song set s_songfile = 'new/A.dat' where s_id = ?"), {a});
    QCOMPARE(store.unmeasured().size(), size_t(1));
    QCOMPARE(store.measurement(a), std::nullopt);
    QCOMPARE(store.measuredCount(), qint64(0));
}

void LoudnessStoreTest::volumeIsWrittenOnlyWhenAsked() {
    const auto owner = catalogue();
    CatalogueFixture &fx = *owner;
    const qint64 a = fx.addSong(QStringLiteral("A"), QStringLiteral("a"));
    const auto volume = [&] { return fx.db->scalar(QStringLiteral("select s_volume from song where s_id = ?"), {a}); };
    const QVariant before = volume();
    LoudnessStore store(*fx.db);
    store.record(a, QStringLiteral("A.vob"), -6.0);
    QCOMPARE(volume(), before);
    store.setVolume(a, 88);
    QCOMPARE(volume().toInt(), 88);
}

CATALOGUE_TEST_MAIN(LoudnessStoreTest)
#include "tst_loudness_store.moc"
