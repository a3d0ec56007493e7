// The phone page's searches on a real catalogue file and on a real PostgreSQL catalogue: what
// they find, that every character of the text matches itself, paging, and plans that read the
// indexes.

#include "catalogue_fixture.h"

#include "catalogue/phone_catalogue.h"

using namespace catalogue;

namespace {

QStringList names(const SongPage &page) {
    QStringList out;
    for (const Song &s : page.songs)
        out << s.name;
    return out;
}

} // namespace

class PhoneQueriesTest : public QObject {
    Q_OBJECT
public:
    explicit PhoneQueriesTest(Backend backend) : backend_(backend) {}

private:
    Backend backend_;
    std::unique_ptr<pgtest::Server> server_; // for Backend::Server

private slots:
    void initTestCase() { CATALOGUE_START_SERVER(backend_, server_); }

    void textMatchesItsCharactersLiterally_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("percent") << "50%" << QStringList{"50% off"};
        QTest::newRow("underscore") << "a_c" << QStringList{"a_c"};
        QTest::newRow("backslash") << "b\\d" << QStringList{"b\\d"};
        QTest::newRow("quote") << "it's" << QStringList{"it's me"};
        QTest::newRow("ASCII case") << "IT'S" << QStringList{"it's me"};
        QTest::newRow("initials prefix only") << "bd" << QStringList{"b\\d"};
    }
    void textMatchesItsCharactersLiterally() {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        CatalogueFixture f(server_.get());
        f.addSong(QStringLiteral("50% off"), QStringLiteral("5o"), QStringLiteral("1"), 1, 0, 6);
        f.addSong(QStringLiteral("500 miles"), QStringLiteral("5m"), QStringLiteral("1"), 1, 0, 5);
        f.addSong(QStringLiteral("a_c"), QStringLiteral("ac"), QStringLiteral("1"), 1, 0, 4);
        f.addSong(QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("1"), 1, 0, 3);
        f.addSong(QStringLiteral("b\\d"), QStringLiteral("bd"), QStringLiteral("1"), 1, 0, 2);
        f.addSong(QStringLiteral("it's me"), QStringLiteral("im"), QStringLiteral("1"), 1, 0, 1);
        f.addSong(QStringLiteral("x-y"), QStringLiteral("xbdx"), QStringLiteral("1"), 1, 0, 0);
        QCOMPARE(names(PhoneCatalogue(*f.db).findSongs(text, 1, 20)), found);
    }

    void singerNamesFindSolosAndBothPartnersOfDuets() {
        CatalogueFixture f(server_.get());
        const qint64 ann = f.addSinger(QStringLiteral("Ann Lee"), QStringLiteral("al"));
        const qint64 bob = f.addSinger(QStringLiteral("Bob"), QStringLiteral("b"));
        f.addSong(QStringLiteral("solo"), QStringLiteral("s"), QString::number(ann), 1, 0, 3);
        f.addSong(QStringLiteral("first"), QStringLiteral("f"), QStringLiteral("%1,%2").arg(ann).arg(bob), 1, 1, 2);
        f.addSong(QStringLiteral("second"), QStringLiteral("s"), QStringLiteral("%1,%2").arg(bob).arg(ann), 1, 1, 1);
        f.addSong(QStringLiteral("bob alone"), QStringLiteral("ba"), QString::number(bob), 1, 0, 0);
        PhoneCatalogue phone(*f.db);
        QCOMPARE(names(phone.findSongs(QStringLiteral("lee"), 1, 20)), (QStringList{"solo", "first", "second"}));
        QCOMPARE(names(phone.singerSongs(ann, 1, 20)), (QStringList{"solo", "first", "second"}));
        QCOMPARE(names(phone.singerSongs(bob, 1, 20)), (QStringList{"first", "second", "bob alone"}));
    }

    void pagesNeitherOverlapNorRunPastTheirBounds() {
        CatalogueFixture f(server_.get());
        // Equal play counts: the order is still total, so no song shows on two pages.
        for (int i = 0; i < 7; ++i)
            f.addSong(QStringLiteral("s%1").arg(i), QStringLiteral("s"), QStringLiteral("1"), 1, 0, i < 3 ? 5 : 1);
        PhoneCatalogue phone(*f.db);
        const SongPage first = phone.findSongs(QString(), 1, 3);
        const SongPage second = phone.findSongs(QString(), 2, 3);
        const SongPage third = phone.findSongs(QString(), 3, 3);
        QCOMPARE(names(first) + names(second) + names(third),
                 (QStringList{"s2", "s1", "s0", "s6", "s5", "s4", "s3"}));
        QVERIFY(first.more && second.more && !third.more);
        QCOMPARE(int(phone.findSongs(QString(), 1, 100000).songs.size()), 7);
        QCOMPARE(phone.findSongs(QString(), 100000, 3).page, PhoneCatalogue::kMaxPage);
    }

    void bothRoutesOfASearchAgree() {
        CatalogueFixture f(server_.get());
        // "love" in every third title: a window of the 6 most played holds 2 of them.
        for (int i = 0; i < 30; ++i)
            f.addSong(i % 3 ? QStringLiteral("song %1").arg(i) : QStringLiteral("love %1").arg(i), QStringLiteral("s"),
                      QStringLiteral("1"), 1, 0, i % 7);
        const auto read = [&](const Statement &statement) {
            QStringList out;
            for (const Row &row : f.db->query(statement.sql, statement.params))
                out << row.text(QStringLiteral("s_name"));
            return out;
        };
        const QString love = QStringLiteral("love");
        const QStringList whole = read(phoneSearchStatement(love, 2, 0));
        QCOMPARE(read(phoneSearchStatement(love, 2, 0, SearchRoute::MostPlayedWindow, 6)), whole);
        // Past the window's matches the window comes up short; the whole table answers.
        QCOMPARE(read(phoneSearchStatement(love, 4, 0, SearchRoute::MostPlayedWindow, 6)).size(), 2);
        QCOMPARE(read(phoneSearchStatement(love, 4, 0)).mid(0, 2), whole);
        QCOMPARE(names(PhoneCatalogue(*f.db).findSongs(love, 1, 20)).size(), 10);
    }

    void plansReadTheIndexes() {
        CatalogueFixture f(server_.get());
        const auto plan = [&](const Statement &statement) {
            return f.db->plan(statement.sql, statement.params).join(QStringLiteral(" | "));
        };
        const Statement mostPlayed = phoneSearchStatement(QString(), 21, 0);
        const Statement window = phoneSearchStatement(QStringLiteral("zg"), 21, 0, SearchRoute::MostPlayedWindow);
        const Statement whole = phoneSearchStatement(QStringLiteral("zg"), 21, 0);
        const Statement singer = singerSongsStatement(3, 21, 0);
        if (f.db->dialect().isServer()) {
            // PostgreSQL scans a small table whole by choice: told not to, it still does where
            // no index serves. Most played first comes from the play-count index, read
            // backwards and stopped after the page or the window; a singer's songs from the
            // singer index of song_singer.
            f.db->executeScript(QStringLiteral("set enable_seqscan = off;"));
            for (const Statement *statement : {&mostPlayed, &window}) {
                const QString steps = plan(*statement);
                QVERIFY2(steps.contains(QStringLiteral("Index Scan Backward using song_by_hit")), qPrintable(steps));
            }
            const QString songsOfSinger = plan(singer);
            QVERIFY2(!songsOfSinger.contains(QStringLiteral("Seq Scan")), qPrintable(songsOfSinger));
            const QString wholeSteps = plan(whole);
            QVERIFY2(!wholeSteps.contains(QStringLiteral("Seq Scan on song_singer")), qPrintable(wholeSteps));
            return;
        }
        // Most played first is read in the play-count index's order, and the read stops after
        // the page (no text) or after the window, whose few matches are then sorted.
        const QString mostPlayedSteps = plan(mostPlayed);
        QVERIFY2(mostPlayedSteps.contains(QStringLiteral("song_by_hit")) &&
                     !mostPlayedSteps.contains(QStringLiteral("TEMP B-TREE")),
                 qPrintable(mostPlayedSteps));
        const QString windowSteps = plan(window);
        QVERIFY2(windowSteps.contains(QStringLiteral("CO-ROUTINE")) && windowSteps.contains(QStringLiteral("song_by_hit")),
                 qPrintable(windowSteps));
        // The whole catalogue: one pass through the table, not a row-by-row walk of an index.
        const QString wholeSteps = plan(whole);
        QVERIFY2(wholeSteps.contains(QStringLiteral("SCAN song")) && !wholeSteps.contains(QStringLiteral("song_by_hit")) &&
                     wholeSteps.contains(QStringLiteral("song_singer_by_singer")),
                 qPrintable(wholeSteps));
        const QString singerSteps = plan(singer);
        QVERIFY2(singerSteps.contains(QStringLiteral("song_singer_by_singer")) &&
                     !singerSteps.contains(QStringLiteral("SCAN song")),
                 qPrintable(singerSteps));
    }
};

CATALOGUE_TEST_MAIN(PhoneQueriesTest)
#include "tst_phone_queries.moc"
