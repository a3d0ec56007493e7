// The phone page's searches on a real catalogue file and on a real PostgreSQL catalogue: what
// they find, that every character of the text matches itself, the title indexes kept in step
// with the songs, the singers and the queue read in the list's own statement, paging, and
// plans that read the indexes.

#include "catalogue_fixture.h"

#include "catalogue/phone_catalogue.h"
#include "catalogue/room_catalogue.h"

#include <QRegularExpression>

#include <functional>

using namespace catalogue;

namespace {

QStringList names(const SongPage &page) {
    QStringList out;
    for (const ListedSong &s : page.songs)
        out << s.song.name;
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
        QTest::newRow("one character") << "%" << QStringList{"50% off"};
        QTest::newRow("one letter, ASCII case") << "C" << QStringList{"a_c", "abc"};
        QTest::newRow("two characters") << "_c" << QStringList{"a_c"};
        QTest::newRow("one Chinese character") << "爱" << QStringList{"爱", "我爱你"};
        QTest::newRow("two Chinese characters") << "爱你" << QStringList{"我爱你"};
        QTest::newRow("three Chinese characters") << "我爱你" << QStringList{"我爱你"};
        QTest::newRow("outside the basic plane") << "🎤" << QStringList{"sing 🎤"};
        QTest::newRow("found nowhere") << "qqqq" << QStringList{};
        QTest::newRow("a quote of FTS5's") << "\"x" << QStringList{};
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
        f.addSong(QStringLiteral("我爱你"), QStringLiteral("wan"), QStringLiteral("1"), 1, 0, 0);
        f.addSong(QStringLiteral("爱"), QStringLiteral("a"), QStringLiteral("1"), 1, 0, 0);
        f.addSong(QStringLiteral("sing 🎤"), QStringLiteral("s"), QStringLiteral("1"), 1, 0, 0);
        // The text indexes answer (not the most played window: it would hold every song).
        QStringList indexed;
        const Statement statement = phoneSearchStatement(f.db->dialect(), text, 21, 0);
        for (const Row &row : f.db->query(statement.sql, statement.params))
            indexed << row.text(QStringLiteral("s_name"));
        QCOMPARE(indexed, found);
        QCOMPARE(names(PhoneCatalogue(*f.db).findSongs(text, 1, 20)), found);
    }

    void titleIndexesFollowEveryChangeOfTheSongs() {
        CatalogueFixture f(server_.get());
        PhoneCatalogue phone(*f.db);
        const qint64 id = f.addSong(QStringLiteral("月亮代表我的心"), QStringLiteral("yldbwdx"));
        f.addSong(QStringLiteral("other"), QStringLiteral("o"));
        const auto find = [&](const char *text) { return names(phone.findSongs(QString::fromUtf8(text), 1, 20)); };
        QCOMPARE(find("代表我"), QStringList{"月亮代表我的心"});
        f.db->execute(QStringLiteral("update song set s_name = ? where s_id = ?"), {QStringLiteral("Moon River"), id});
        QCOMPARE(find("代表我"), QStringList{});
        QCOMPARE(find("代"), QStringList{});
        QCOMPARE(find("n r"), QStringList{"Moon River"});
        QCOMPARE(find("RI"), QStringList{"Moon River"});
        // A change of play count or singer leaves the title's entries as they are.
        f.db->execute(QStringLiteral("update song set s_hit = 9, s_singer = '2' where s_id = ?"), {id});
        QCOMPARE(find("moon"), QStringList{"Moon River"});
        f.db->execute(QStringLiteral("delete from song where s_id = ?"), {id});
        QCOMPARE(find("moon"), QStringList{});
        QCOMPARE(find("oo"), QStringList{});
        if (!f.db->dialect().isServer()) // the file's kept table holds nothing of a song gone
            QCOMPARE(f.db->scalar(QStringLiteral("select count(*) from title_gram where tg_song = ?"), {id}).toInt(), 0);
        QCOMPARE(find("the"), QStringList{"other"});
    }

    // The one statement of a list gives each song the singer text the room's own per-song
    // lookup gives it, for every shape of s_singer.
    void listsReadSingersAndQueueInOneStatement_data() {
        QTest::addColumn<QString>("singer");
        QTest::addColumn<int>("type");
        QTest::newRow("solo") << "1" << 0;
        QTest::newRow("duet") << "1,2" << 1;
        QTest::newRow("duet, partner unknown") << "1,99" << 1;
        QTest::newRow("two ids, not a duet") << "1,2" << 0;
        QTest::newRow("three ids") << "1,2,3" << 1;
        QTest::newRow("blanks, sign and zeros") << " +01 , 002 " << 1;
        QTest::newRow("solo with blanks") << "\t2 " << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("not a number") << "1a" << 0;
        QTest::newRow("duet half a number") << "1,2x" << 1;
        QTest::newRow("empty partner") << "1," << 1;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("too long") << "99999999999999999999" << 0;
    }
    void listsReadSingersAndQueueInOneStatement() {
        QFETCH(QString, singer);
        QFETCH(int, type);
        CatalogueFixture f(server_.get());
        f.addSinger(QStringLiteral("Ann"), QStringLiteral("a"));
        f.addSinger(QStringLiteral("Bob"), QStringLiteral("b"));
        const qint64 waiting = f.addSong(QStringLiteral("song one"), QStringLiteral("s"), singer, 1, type, 2);
        const qint64 idle = f.addSong(QStringLiteral("song two"), QStringLiteral("s"), singer, 1, type, 1);
        RoomCatalogue room(*f.db, QStringLiteral("A12"));
        RoomCatalogue otherRoom(*f.db, QStringLiteral("B7"));
        room.orderSong(waiting);
        otherRoom.orderSong(idle);
        const QString expected = room.singerNames(*room.song(waiting));
        PhoneCatalogue phone(*f.db, QStringLiteral("A12"));
        const auto countStatements = [&](const std::function<void()> &read) {
            const qint64 before = f.db->statementsRun();
            read();
            return f.db->statementsRun() - before;
        };
        SongPage found, search, ofSinger;
        QCOMPARE(countStatements([&] { found = phone.findSongs(QString(), 1, 20); }), 1);
        QCOMPARE(countStatements([&] { search = phone.findSongs(QStringLiteral("song"), 1, 1); }), 1);
        ofSinger = phone.singerSongs(1, 1, 20);
        QCOMPARE(int(found.songs.size()), 2);
        QCOMPARE(found.songs[0].song.id, waiting);
        QCOMPARE(found.songs[0].singers, expected);
        QCOMPARE(found.songs[1].singers, expected);
        QVERIFY(found.songs[0].waiting);
        QVERIFY(!found.songs[1].waiting); // waiting in another room only
        QCOMPARE(search.songs.at(0).singers, expected);
        QVERIFY(search.songs.at(0).waiting && search.more);
        for (const ListedSong &listed : ofSinger.songs)
            QCOMPARE(listed.singers, expected);
        std::vector<QueueEntry> queue;
        QCOMPARE(countStatements([&] { queue = room.waitingQueue(); }), 1);
        QCOMPARE(int(queue.size()), 1);
        QCOMPARE(queue[0].singers, expected);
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
        const QStringList whole = read(phoneSearchStatement(f.db->dialect(), love, 2, 0));
        QCOMPARE(read(phoneSearchStatement(f.db->dialect(), love, 2, 0, SearchRoute::MostPlayedWindow, 6)), whole);
        // Past the window's matches the window comes up short; the whole table answers.
        QCOMPARE(read(phoneSearchStatement(f.db->dialect(), love, 4, 0, SearchRoute::MostPlayedWindow, 6)).size(), 2);
        QCOMPARE(read(phoneSearchStatement(f.db->dialect(), love, 4, 0)).mid(0, 2), whole);
        QCOMPARE(names(PhoneCatalogue(*f.db).findSongs(love, 1, 20)).size(), 10);
    }

    void plansReadTheIndexes() {
        CatalogueFixture f(server_.get());
        const auto plan = [&](const Statement &statement) {
            return f.db->plan(statement.sql, statement.params).join(QStringLiteral(" | "));
        };
        const Statement mostPlayed = phoneSearchStatement(f.db->dialect(), QString(), 21, 0);
        const Statement window = phoneSearchStatement(f.db->dialect(), QStringLiteral("zg"), 21, 0, SearchRoute::MostPlayedWindow);
        const Statement whole = phoneSearchStatement(f.db->dialect(), QStringLiteral("zg"), 21, 0);
        const Statement longer = phoneSearchStatement(f.db->dialect(), QStringLiteral("qqqq"), 21, 0);
        const Statement singer = singerSongsStatement(3, 21, 0);
        if (f.db->dialect().isServer()) {
            // PostgreSQL scans a small table whole by choice: told not to, it still does where
            // no index serves. Most played first comes from the play-count index (which holds
            // the id), read backwards in the list's order and stopped after the page or the
            // window, nothing sorted but the page; the page's ids without text from the index
            // alone. A singer's songs from the singer index of song_singer.
            f.db->executeScript(QStringLiteral("set enable_seqscan = off;"));
            const QString mostPlayedSteps = plan(mostPlayed);
            QVERIFY2(mostPlayedSteps.contains(QStringLiteral("Index Only Scan Backward using song_by_hit")) &&
                         mostPlayedSteps.contains(QStringLiteral("song_pkey")) &&
                         !mostPlayedSteps.contains(QStringLiteral("Incremental Sort")),
                     qPrintable(mostPlayedSteps));
            const QString windowSteps = plan(window);
            QVERIFY2(windowSteps.contains(QStringLiteral("Index Scan Backward using song_by_hit")) &&
                         !windowSteps.contains(QStringLiteral("Incremental Sort")),
                     qPrintable(windowSteps));
            const QString songsOfSinger = plan(singer);
            QVERIFY2(!songsOfSinger.contains(QStringLiteral("Seq Scan")), qPrintable(songsOfSinger));
            // Text few songs hold: each way to match from its own index, one or two characters
            // from the title pieces, longer text from its trigrams.
            const QString shortSteps = plan(whole);
            QVERIFY2(shortSteps.contains(QStringLiteral("song_by_title_gram")) &&
                         shortSteps.contains(QStringLiteral("song_by_short")) &&
                         !shortSteps.contains(QStringLiteral("Seq Scan on song ")) &&
                         !shortSteps.contains(QStringLiteral("Seq Scan on song_singer")),
                     qPrintable(shortSteps));
            const QString longSteps = plan(longer);
            QVERIFY2(longSteps.contains(QStringLiteral("song_by_title_trigram")) &&
                         !longSteps.contains(QStringLiteral("Seq Scan on song ")),
                     qPrintable(longSteps));
            // The matches are read by their keys, never by joining the whole song table.
            QVERIFY2(shortSteps.contains(QStringLiteral("song_pkey")) && !shortSteps.contains(QStringLiteral("Hash Join")),
                     qPrintable(shortSteps));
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
        // Text few songs hold: each way to match from its own index (the initials', the title
        // pieces' for one or two characters, FTS5's trigrams for more, the singers' songs), the
        // few matches then sorted; the song table is never read whole.
        static const QRegularExpression kWholeSong(QStringLiteral("SCAN song\\b"));
        const QString shortSteps = plan(whole);
        QVERIFY2(shortSteps.contains(QStringLiteral("song_by_short")) && shortSteps.contains(QStringLiteral("title_gram")) &&
                     shortSteps.contains(QStringLiteral("song_singer_by_singer")) &&
                     !shortSteps.contains(kWholeSong) && !shortSteps.contains(QStringLiteral("song_by_hit")),
                 qPrintable(shortSteps));
        const QString longSteps = plan(longer);
        QVERIFY2(longSteps.contains(QStringLiteral("song_title VIRTUAL TABLE")) && !longSteps.contains(kWholeSong),
                 qPrintable(longSteps));
        // The names and the queue are read for the page's rows only, each by its key.
        const Statement listed = listedSongsStatement(whole, QStringLiteral("A12"), f.db->dialect());
        const QString listedSteps = plan(listed);
        QVERIFY2(listedSteps.contains(QStringLiteral("SEARCH singer USING INTEGER PRIMARY KEY")) &&
                     listedSteps.contains(QStringLiteral("vod_by_room")) && !listedSteps.contains(kWholeSong),
                 qPrintable(listedSteps));
        const QString singerSteps = plan(singer);
        QVERIFY2(singerSteps.contains(QStringLiteral("song_singer_by_singer")) &&
                     !singerSteps.contains(QStringLiteral("SCAN song")),
                 qPrintable(singerSteps));
    }
};

CATALOGUE_TEST_MAIN(PhoneQueriesTest)
#include "tst_phone_queries.moc"
