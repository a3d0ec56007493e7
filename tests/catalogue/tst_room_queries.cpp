// The room's reads and writes on a real catalogue: lists, queue order, duets, paging. Every
// case runs twice: on a catalogue file (SQLite) and on a house catalogue on a real PostgreSQL
// server.

#include "catalogue_fixture.h"

#include "catalogue/room_catalogue.h"

#include <QRegularExpression>

using namespace catalogue;

namespace {

// Runs the room's catalogue reads and writes against a fresh CatalogueFixture per test, on the
// Backend the object is built with; for Backend::Server, initTestCase starts a pgtest::Server and
// every fixture is built on it. Tests seed rows through the fixture's helpers or raw SQL, then
// compare what RoomCatalogue returns with expected names, ids, hit counts or queue orders.
// listedNames and the listed-with-names test also run each list's statements for both ListRoute
// values and require the same rows. everyListReadsThroughAnIndex checks the plan of every built
// statement for a whole-table scan.
QStringList names(const std::vector<Song> &songs) {
    QStringList out;
    for (const Song &s : songs)
        out << s.name;
    return out;
}

// Fills the one SongSelection field that list_mode filters on: 1 title length, 2 song initials, 3
// singer id, 4 singer initials, 5 language, 6 type. Any other mode, 7 included, sets list_mode
// alone. value is converted to that field's type, so selection(3, 12) sets chosen_singer_id to 12.
SongSelection selection(int mode, const QVariant &value = {}) {
    SongSelection s;
    s.list_mode = mode;
    switch (mode) {
    case 1: s.title_length = value.toInt(); break;
    case 2: s.song_initials = value.toString(); break;
    case 3: s.chosen_singer_id = value.toLongLong(); break;
    case 4: s.singer_initials = value.toString(); break;
    case 5: s.chosen_language = value.toInt(); break;
    case 6: s.chosen_type = value.toInt(); break;
    default: break;
    }
    return s;
}

// The list as the room reads it, after checking that both ways of reading it agree.
QStringList listedNames(Database &db, const SongSelection &s) {
    // The room's own songList is the reference. Each route's statement is then run by hand and
    // must read the same titles in the same order, since a list may be read down either route.
    const QStringList listed = names(RoomCatalogue(db).songList(s));
    for (const ListRoute route : {ListRoute::Matches, ListRoute::MostPlayed}) {
        const Statement statement = songListStatement(s, route, db.dialect());
        // A builder returns empty sql when it has no statement for the selection, as for mode 0;
        // that route then counts as reading no rows.
        const QStringList viaRoute = statement.sql.isEmpty() ? QStringList() : [&] {
            QStringList out;
            for (const Row &row : db.query(statement.sql, statement.params))
                out << row.text(QStringLiteral("s_name"));
            return out;
        }();
        if (viaRoute != listed)
            qWarning() << "route" << int(route) << "gives" << viaRoute << "instead of" << listed;
        // The warning shows both lists. The one-item sentinel differs from every expected list, so
        // the caller's QCOMPARE fails rather than passing on whichever list happens to agree.
        if (viaRoute != listed)
            return {QStringLiteral("(the two ways disagree)")};
    }
    return listed;
}

} // namespace

// Each test builds its own CatalogueFixture on server_.get(), so no rows or queue entries carry
// over between tests or data rows.
class RoomQueriesTest : public QObject {
    Q_OBJECT
public:
    explicit RoomQueriesTest(Backend backend) : backend_(backend) {}

private:
    Backend backend_;
    std::unique_ptr<pgtest::Server> server_; // for Backend::Server

    // Needed where no fixture exists yet: everyListReadsThroughAnIndex_data builds its statements
    // in the backend's dialect before any test body runs.
    Dialect dialect() const { return backend_ == Backend::Server ? Dialect::postgres() : Dialect::sqlite(); }

private slots:
    // Runs before the first test, so server_ is ready when the first fixture is built on it.
    void initTestCase() { CATALOGUE_START_SERVER(backend_, server_); }

    // Checks the schema version, then that columns left out of an insert take their defaults. On
    // song, hit is 0 and volume 100; on singer, kind is 1 and hide is 0; on vod, iscompleted is 0
    // and firsttime is null. Each read passes -1 as the fallback, so a missing value cannot pass
    // as 0.
    void newRowsTakeTheColumnDefaults() {
        CatalogueFixture f(server_.get());
        QCOMPARE(f.db->schemaVersion(), Database::kSchemaVersion);
        const qint64 songId = f.db->insert(QStringLiteral("insert into song(s_name) values(?)"), {QStringLiteral("x")});
        const auto song = f.db->queryOne(QStringLiteral("select s_hit, s_volume from song where s_id = ?"), {songId});
        QCOMPARE(song->integer(QStringLiteral("s_hit"), -1), 0);
        QCOMPARE(song->integer(QStringLiteral("s_volume"), -1), 100);
        f.db->insert(QStringLiteral("insert into singer(sg_name) values(?)"), {QStringLiteral("y")});
        const auto singer = f.db->queryOne(QStringLiteral("select sg_kind, sg_hide from singer"));
        QCOMPARE(singer->integer(QStringLiteral("sg_kind"), -1), 1);
        QCOMPARE(singer->integer(QStringLiteral("sg_hide"), -1), 0);
        f.db->insert(QStringLiteral("insert into vod(v_song) values(?)"), {songId});
        const auto vod = f.db->queryOne(QStringLiteral("select v_iscompleted, v_firsttime from vod"));
        QCOMPARE(vod->integer(QStringLiteral("v_iscompleted"), -1), 0);
        QVERIFY(vod->isNull(QStringLiteral("v_firsttime")));
        // Ids are never handed out twice, not even after the newest row was deleted.
        f.db->execute(QStringLiteral("delete from song where s_id = ?"), {songId});
        QVERIFY(f.addSong(QStringLiteral("z"), QStringLiteral("z")) > songId);
    }

    void queueOrder_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        // Songs A, B, C, D are ordered in that order; "move X ms" moves X to the front at a
        // base time plus ms milliseconds.
        QTest::newRow("never moved: order of ordering") << QStringList{} << "ABCD";
        QTest::newRow("moved row first") << QStringList{"move C 0"} << "CABD";
        // Moved rows lead, latest move first: C at the base and B a second later give B, C, then
        // the unmoved A and D in order of ordering. The next row moves two rows 300 ms apart and
        // still expects the later one, A, ahead, so move times are told apart below one second.
        // Moves at the same instant fall back to order of ordering, A before C.
        QTest::newRow("latest move first") << QStringList{"move C 0", "move B 1000"} << "BCAD";
        QTest::newRow("two moves within one second") << QStringList{"move C 0", "move A 300"} << "ACBD";
        QTest::newRow("same instant: order of ordering") << QStringList{"move C 0", "move A 0"} << "ACBD";
        // D, moved a day before the base, still sorts behind B but ahead of the never-moved A and
        // C, so any move puts a row before all unmoved rows.
        QTest::newRow("a day earlier sorts after") << QStringList{"move B 0", "move D -86400000"} << "BDAC";
        // A started row leaves the waiting queue, and a later move does not bring it back;
        // removing a row or deleting its song drops it likewise.
        QTest::newRow("started rows leave") << QStringList{"start A", "move A 0"} << "BCD";
        QTest::newRow("removed rows leave") << QStringList{"remove B"} << "ACD";
        QTest::newRow("songs gone from the catalogue are passed over") << QStringList{"delete-song B"} << "ACD";
    }
    void queueOrder() {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        CatalogueFixture f(server_.get());
        RoomCatalogue room(*f.db);
        QHash<QString, qint64> queueIds, songIds;
        // Songs A to D get initials a to d and are ordered in that order. Both id maps are keyed
        // by letter so that steps can name rows.
        for (const QString letter : {"A", "B", "C", "D"}) {
            songIds[letter] = f.addSong(letter, letter.toLower());
            queueIds[letter] = room.orderSong(songIds[letter]);
        }
        // The base has a 100 ms part, so a 300 ms move stays in the same second as the base and
        // only the sub-second part tells the two moves apart.
        const QDateTime base(QDate(2026, 12, 13), QTime(21, 30, 15, 100));
        for (const QString &step : steps) {
            const QStringList w = step.split(QLatin1Char(' '));
            // Each step is split on spaces into a verb, a letter and, for move, an offset in
            // milliseconds. Any verb other than move, start or remove deletes the song row.
            if (w[0] == QLatin1String("move"))
                room.moveToFront(queueIds[w[1]], base.addMSecs(w[2].toLongLong()));
            else if (w[0] == QLatin1String("start"))
                room.markStarted(queueIds[w[1]]);
            else if (w[0] == QLatin1String("remove"))
                room.removeFromQueue(queueIds[w[1]]);
            else
                f.db->execute(QStringLiteral("delete from song where s_id = ?"), {songIds[w[1]]});
        }
        QString order;
        for (const QueueEntry &e : room.waitingQueue()) {
            // Each entry must carry the queue id ordered for its song, so the order cannot pass
            // with ids paired to the wrong songs.
            QCOMPARE(e.queue_id, queueIds[e.song.name]);
            order += e.song.name;
        }
        QCOMPARE(order, expected);
        // queueHead must match the first waiting entry. Every data row expects at least one song,
        // so the head is never null here.
        QCOMPARE(room.queueHead()->song.name, expected.left(1));
    }

    // Ordering the same song twice makes two rows. isWaiting stays true after the first starts and
    // turns false only when the second is removed too, so a started row no longer marks its song
    // waiting. clearQueue then leaves no vod rows, and two raiseHit calls take the hit count from
    // 0 to 2.
    void waitingMarkFollowsTheQueue() {
        CatalogueFixture f(server_.get());
        RoomCatalogue room(*f.db);
        const qint64 song = f.addSong(QStringLiteral("s"), QStringLiteral("s"));
        QVERIFY(!room.isWaiting(song));
        const qint64 first = room.orderSong(song);
        const qint64 second = room.orderSong(song); // the same song may be ordered again
        QVERIFY(room.isWaiting(song));
        room.markStarted(first);
        QVERIFY(room.isWaiting(song));
        room.removeFromQueue(second);
        QVERIFY(!room.isWaiting(song));
        room.orderSong(song);
        room.clearQueue();
        QCOMPARE(f.db->scalar(QStringLiteral("select count(*) from vod")).toInt(), 0);
        QVERIFY(!room.queueHead());
        room.raiseHit(song);
        room.raiseHit(song);
        QCOMPARE(room.song(song)->hit, 2);
    }

    void songLists_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("expected");
        // The five songs in songLists have hits 5, 9, 1, 3 and 7, so the most played order is 三个字,
        // 十个字的歌名真的很长, 一, 八个字的歌名很长, Abc. Every list below keeps that order among its matches.
        QTest::newRow("1 character") << 1 << QVariant(1) << QStringList{"一", "Abc"};
        QTest::newRow("3 characters exactly") << 1 << QVariant(3) << QStringList{"三个字"};
        // Length 8 also takes the longer title, and it comes first because its hit count, 7, beats
        // 3.
        QTest::newRow("8 means eight or more") << 1 << QVariant(8) << QStringList{"十个字的歌名真的很长", "八个字的歌名很长"};
        // Initials match as a prefix, case aside: sgzd starts sgzdgmzdhc but is longer than sgz,
        // and BGZ finds bgzdgmhc.
        QTest::newRow("initials prefix") << 2 << QVariant("sgzd") << QStringList{"十个字的歌名真的很长"};
        QTest::newRow("initials in other case") << 2 << QVariant("BGZ") << QStringList{"八个字的歌名很长"};
        QTest::newRow("no initials: most played")
            << 2 << QVariant("") << QStringList{"三个字", "十个字的歌名真的很长", "一", "八个字的歌名很长", "Abc"};
        QTest::newRow("language") << 5 << QVariant(1) << QStringList{"一", "八个字的歌名很长"};
        QTest::newRow("category") << 6 << QVariant(3) << QStringList{"十个字的歌名真的很长"};
        QTest::newRow("most played")
            << 7 << QVariant() << QStringList{"三个字", "十个字的歌名真的很长", "一", "八个字的歌名很长", "Abc"};
        // Modes outside 1 to 7 list nothing rather than falling back to the most played.
        QTest::newRow("unknown mode") << 0 << QVariant() << QStringList{};
        QTest::newRow("mode beyond 7") << 8 << QVariant() << QStringList{};
    }
    void songLists() {
        QFETCH(int, mode);
        QFETCH(QVariant, value);
        QFETCH(QStringList, expected);
        CatalogueFixture f(server_.get());
        f.addSong(QStringLiteral("一"), QStringLiteral("y"), "1", 1, 0, 5);
        f.addSong(QStringLiteral("三个字"), QStringLiteral("sgz"), "1", 2, 2, 9);
        f.addSong(QStringLiteral("Abc"), QStringLiteral("a"), "1", 4, 0, 1);
        f.addSong(QStringLiteral("八个字的歌名很长"), QStringLiteral("bgzdgmhc"), "1", 1, 5, 3);
        f.addSong(QStringLiteral("十个字的歌名真的很长"), QStringLiteral("sgzdgmzdhc"), "1", 6, 3, 7);
        QCOMPARE(listedNames(*f.db, selection(mode, value)), expected);
    }

    // Each row fills the catalogue with songs that all match its selection: every title has the
    // initials xxxxxxxx and the same singer, so only the hit order decides the list.
    void listHoldsTheTwentyFourMostPlayed_data() {
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariant>("value");
        // Past kRouteProbeLimit matches the list is read down the most played songs.
        const int many = kRouteProbeLimit + 10;
        QTest::newRow("a few songs") << 30 << 7 << QVariant();
        QTest::newRow("many long titles") << many << 1 << QVariant(8);
        QTest::newRow("many songs with those initials") << many << 2 << QVariant("xx");
        QTest::newRow("many songs of singers with those initials") << many << 4 << QVariant("");
    }
    void listHoldsTheTwentyFourMostPlayed() {
        QFETCH(int, songs);
        QFETCH(int, mode);
        QFETCH(QVariant, value);
        CatalogueFixture f(server_.get());
        const QString singer = QString::number(f.addSinger(QStringLiteral("singer"), QStringLiteral("s")));
        f.db->transaction([&] {
            std::vector<QVariantList> rows;
            for (int i = 0; i < songs; ++i)
                rows.push_back({QString::number(i), QStringLiteral("xxxxxxxx"), singer, (i * 7919) % songs});
            f.db->executeMany(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_hit) values(?, ?, ?, ?)"),
                              rows);
        });
        const std::vector<Song> list = RoomCatalogue(*f.db).songList(selection(mode, value));
        // The list is cut at kListLimit and read from the top, so entry i must have hit songs - 1
        // - i.
        QCOMPARE(int(list.size()), RoomCatalogue::kListLimit);
        for (int i = 0; i < RoomCatalogue::kListLimit; ++i)
            QCOMPARE(list[i].hit, songs - 1 - i);
    }

    void singerSongs_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("chosen");
        QTest::addColumn<bool>("found");
        // s_singer holds ids as comma-separated text. Mode 3 finds a song when the chosen id is
        // the whole field, its first item or its last item: 12 is found in 12, 12,34, 12,1,3 and
        // 1,3,12, but not in the middle of 1,12,3, and never inside a longer number such as 123,
        // 112 or 012.
        QTest::newRow("solo") << "12" << qint64(12) << true;
        QTest::newRow("duet, first") << "12,34" << qint64(12) << true;
        QTest::newRow("duet, second") << "12,34" << qint64(34) << true;
        QTest::newRow("longer id") << "123" << qint64(12) << false;
        QTest::newRow("duet with a longer first id") << "112,34" << qint64(12) << false;
        QTest::newRow("duet with a longer second id") << "34,112" << qint64(12) << false;
        QTest::newRow("three ids, first") << "12,1,3" << qint64(12) << true;
        QTest::newRow("three ids, middle") << "1,12,3" << qint64(12) << false;
        QTest::newRow("three ids, last") << "1,3,12" << qint64(12) << true;
        QTest::newRow("leading zero") << "012" << qint64(12) << false;
        QTest::newRow("empty") << "" << qint64(0) << false;
    }
    void singerSongs() {
        QFETCH(QString, stored);
        QFETCH(qint64, chosen);
        QFETCH(bool, found);
        CatalogueFixture f(server_.get());
        f.addSong(QStringLiteral("song"), QStringLiteral("s"), stored, 1, 1);
        QCOMPARE(RoomCatalogue(*f.db).songList(selection(3, chosen)).size(), size_t(found ? 1 : 0));
    }

    void singerSongsFollowEditsOfTheSong() {
        CatalogueFixture f(server_.get());
        RoomCatalogue room(*f.db);
        const qint64 id = f.addSong(QStringLiteral("duet"), QStringLiteral("d"), QStringLiteral("12,34"), 1, 1);
        // After the edit to 56,12, the song is listed for 12 and 56 and no longer for 34, and the
        // hit change shows at once, so mode 3 reads the song's current row. Deleting the song at
        // the end leaves no song_singer rows behind.
        f.db->execute(QStringLiteral("update song set s_singer = ? where s_id = ?"), {QStringLiteral("56,12"), id});
        QCOMPARE(room.songList(selection(3, 12)).size(), size_t(1));
        QCOMPARE(room.songList(selection(3, 34)).size(), size_t(0));
        QCOMPARE(room.songList(selection(3, 56)).size(), size_t(1));
        f.db->execute(QStringLiteral("update song set s_hit = 3 where s_id = ?"), {id});
        QCOMPARE(room.songList(selection(3, 56)).front().hit, 3);
        // The singer initials search lists it once it is a solo song.
        f.db->insert(QStringLiteral("insert into singer(sg_id, sg_name, sg_name_short) values(56, ?, ?)"),
                     {QStringLiteral("王五"), QStringLiteral("ww")});
        QCOMPARE(listedNames(*f.db, selection(4, "ww")), QStringList());
        f.db->execute(QStringLiteral("update song set s_singer = ? where s_id = ?"), {QStringLiteral("56"), id});
        QCOMPARE(listedNames(*f.db, selection(4, "ww")), QStringList{"duet"});
        f.db->execute(QStringLiteral("delete from song where s_id = ?"), {id});
        QCOMPARE(room.songList(selection(3, 56)).size(), size_t(0));
        QCOMPARE(f.db->scalar(QStringLiteral("select count(*) from song_singer")).toInt(), 0);
    }

    void busySingerListsTheirMostPlayed() {
        CatalogueFixture f(server_.get());
        RoomCatalogue room(*f.db);
        qint64 leastPlayed = 0;
        f.db->transaction([&] {
            for (int i = 0; i < 30; ++i) {
                // Thirty songs of singer 7 with hits 10 to 39; even i store the duet 7,7 and odd i
                // the solo 7.
                const qint64 id = f.addSong(QString::number(i), QStringLiteral("x"), i % 2 ? "7" : "7,7", 1, 1, 10 + i);
                if (i == 0)
                    leastPlayed = id;
            }
        });
        // The list keeps the top kListLimit, here hits 39 down to 16. Forty raises then take the
        // first song from 10 to 50, so it moves to the front and the last entry becomes 17.
        std::vector<Song> list = room.songList(selection(3, 7));
        QCOMPARE(int(list.size()), RoomCatalogue::kListLimit);
        QCOMPARE(list.front().hit, 39);
        QCOMPARE(list.back().hit, 16);
        for (int i = 0; i < 40; ++i)
            room.raiseHit(leastPlayed);
        list = room.songList(selection(3, 7));
        QCOMPARE(list.front().id, leastPlayed);
        QCOMPARE(list.back().hit, 17);
    }

    void singerInitialsFindSoloSongsOnly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        // Li's initials are stored as ZL, yet z finds both singers and ZL finds Li, so the match
        // ignores case. The hits 2 and 1 put 李四 solo first, and the duet and the song whose singer
        // text is 0 plus Zhang's id never appear.
        QTest::newRow("both singers") << "z" << QStringList{"李四 solo", "张三 solo"};
        QTest::newRow("one singer") << "zs" << QStringList{"张三 solo"};
        QTest::newRow("other case") << "ZL" << QStringList{"李四 solo"};
        QTest::newRow("nothing typed") << "" << QStringList{"李四 solo", "张三 solo"};
        QTest::newRow("no such singer") << "q" << QStringList{};
        QTest::newRow("wildcard typed literally") << "z_" << QStringList{};
        QTest::newRow("escape character typed literally") << "z\\" << QStringList{};
    }
    void singerInitialsFindSoloSongsOnly() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        CatalogueFixture f(server_.get());
        const QString zhang = QString::number(f.addSinger(QStringLiteral("张三"), QStringLiteral("zs")));
        const QString li = QString::number(f.addSinger(QStringLiteral("李四"), QStringLiteral("ZL")));
        f.addSong(QStringLiteral("张三 solo"), QStringLiteral("a"), zhang, 1, 0, 1);
        f.addSong(QStringLiteral("李四 solo"), QStringLiteral("b"), li, 1, 0, 2);
        f.addSong(QStringLiteral("duet"), QStringLiteral("c"), zhang + QLatin1Char(',') + li, 1, 1, 3);
        f.addSong(QStringLiteral("padded id"), QStringLiteral("d"), QLatin1Char('0') + zhang, 1, 0, 4);
        QCOMPARE(listedNames(*f.db, selection(4, typed)), expected);
    }

    void titlesWithQuotesAndWildcardsStayLiteral() {
        CatalogueFixture f(server_.get());
        RoomCatalogue room(*f.db);
        const QString title = QStringLiteral("Rock 'n' Roll 100%_ \"live\"");
        const qint64 id = f.addSong(title, QStringLiteral("rnr100%_"));
        f.addSong(QStringLiteral("other"), QStringLiteral("rnr100xy"));
        QCOMPARE(room.song(id)->name, title);
        // The stored initials rnr100%_ and rnr100xy both start with rnr100. Since rnr100% lists
        // only the title, % is literal; rnr100_ listing nothing shows _ is literal too, and a lone
        // quote reads nothing instead of failing.
        QCOMPARE(names(room.songList(selection(2, QStringLiteral("rnr100%")))), QStringList{title});
        QCOMPARE(names(room.songList(selection(2, QStringLiteral("rnr100%_")))), QStringList{title});
        QVERIFY(room.songList(selection(2, QStringLiteral("rnr100_"))).empty());
        QVERIFY(room.songList(selection(2, QStringLiteral("'"))).empty());
    }

    void singerNames_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Singers 12 and 34 exist. Only a type 1 song with exactly two ids shows two names, joined
        // by a space; a missing singer leaves its part empty, so 12,99 shows 张三 followed by a
        // space. Two ids on a type 0 song, three ids, an unknown id, text that is not a number and
        // an empty field all show nothing.
        QTest::newRow("solo") << 0 << "12" << "张三";
        QTest::newRow("love duet") << 1 << "12,34" << "张三 李四";
        QTest::newRow("love duet, one singer gone") << 1 << "12,99" << "张三 ";
        QTest::newRow("two ids outside the duet category") << 0 << "12,34" << "";
        QTest::newRow("three ids") << 1 << "12,34,12" << "";
        QTest::newRow("unknown singer") << 0 << "99" << "";
        QTest::newRow("not a number") << 0 << "abc" << "";
        QTest::newRow("empty") << 0 << "" << "";
    }
    void singerNames() {
        QFETCH(int, type);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        CatalogueFixture f(server_.get());
        f.db->insert(QStringLiteral("insert into singer(sg_id, sg_name) values(12, ?), (34, ?)"),
                     {QStringLiteral("张三"), QStringLiteral("李四")});
        Song song;
        song.type = type;
        song.singer = stored;
        QCOMPARE(RoomCatalogue(*f.db).singerNames(song), shown);
    }

    // The screen's list read in one statement with its singers and queue marks holds what the
    // list read song by song (singerNames, isWaiting) holds, in the same order, among equal
    // play counts too, by either route; on a file a list with a route probe takes one more.
    void listWithNamesAndQueueEqualsTheRowByRowReading_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("1 character") << 1 << QVariant(1);
        QTest::newRow("2 characters") << 1 << QVariant(2);
        QTest::newRow("8 or more") << 1 << QVariant(8);
        QTest::newRow("no initials") << 2 << QVariant("");
        QTest::newRow("initials z") << 2 << QVariant("z");
        QTest::newRow("initials ZG") << 2 << QVariant("ZG");
        QTest::newRow("initials found nowhere") << 2 << QVariant("q");
        QTest::newRow("singer 1") << 3 << QVariant(1);
        QTest::newRow("singer 2") << 3 << QVariant(2);
        QTest::newRow("no singer initials") << 4 << QVariant("");
        QTest::newRow("singer initials z") << 4 << QVariant("z");
        QTest::newRow("language 1") << 5 << QVariant(1);
        QTest::newRow("language 3") << 5 << QVariant(3);
        QTest::newRow("category 0") << 6 << QVariant(0);
        QTest::newRow("category 1, duets") << 6 << QVariant(1);
        QTest::newRow("most played") << 7 << QVariant();
        QTest::newRow("unknown mode") << 0 << QVariant();
    }
    void listWithNamesAndQueueEqualsTheRowByRowReading() {
        QFETCH(int, mode);
        QFETCH(QVariant, value);
        CatalogueFixture f(server_.get());
        f.addSinger(QStringLiteral("张三"), QStringLiteral("zs"));
        f.addSinger(QStringLiteral("李四"), QStringLiteral("ls"));
        f.addSinger(QStringLiteral("Ann"), QStringLiteral("za"));
        // Every shape of s_singer, duets and solos in every list; four play counts, so that
        // equal counts straddle the list's end.
        const QStringList shapes{"1", "2", "1,2", "2,1", "1,99", "1,2,3", " +01 , 002 ", "\t2 ", "3", "abc", "", "2,"};
        const QStringList initials{"z", "zg", "zgs", "a", "ab", "abcdefgh", "zgabcdefg", "x"};
        QList<qint64> ids;
        f.db->transaction([&] {
            // 72 songs cycle through 12 singer shapes and 8 initials. Hits (i * 7) % 4 repeat 0,
            // 3, 2, 1, so many songs share a count at the end of each list.
            for (int i = 0; i < 72; ++i)
                ids << f.addSong(QStringLiteral("song %1").arg(i), initials[i % initials.size()], shapes[i % shapes.size()],
                                 1 + i % 3, (i / 2) % 3, (i * 7) % 4);
        });
        // Rows rewritten after their neighbours: a server then reads equal counts in an order
        // other than the ids'.
        for (const int step : {1, -1})
            f.db->execute(QStringLiteral("update song set s_hit = s_hit + ? where s_id % 5 = 0"), {step});
        // Room A12 orders every seventh song, plus one more that it then starts, while room B7
        // orders ids[2]. The listed statements are built for A12, so their marks must equal what
        // room.isWaiting reports for each song.
        RoomCatalogue room(*f.db, QStringLiteral("A12"));
        RoomCatalogue otherRoom(*f.db, QStringLiteral("B7"));
        for (int i = 0; i < ids.size(); i += 7)
            room.orderSong(ids[i]);
        room.markStarted(room.orderSong(ids[1]));
        otherRoom.orderSong(ids[2]);

        const SongSelection chosen = selection(mode, value);
        // Both lambdas format id|name|singers|waiting, one from the per-song calls and the other
        // from the ListedSong fields, so comparing the lists checks all four fields and their
        // order.
        const auto rowByRow = [&](const std::vector<Song> &songs) {
            QStringList out;
            for (const Song &song : songs)
                out << QStringLiteral("%1|%2|%3|%4").arg(song.id).arg(song.name, room.singerNames(song)).arg(room.isWaiting(song.id));
            return out;
        };
        const auto listed = [](const std::vector<ListedSong> &songs) {
            QStringList out;
            for (const ListedSong &l : songs)
                out << QStringLiteral("%1|%2|%3|%4").arg(l.song.id).arg(l.song.name, l.singers).arg(l.waiting);
            return out;
        };
        for (const ListRoute route : {ListRoute::Matches, ListRoute::MostPlayed}) {
            const Statement plain = songListStatement(chosen, route, f.db->dialect());
            const Statement withNames = listedSongListStatement(chosen, route, QStringLiteral("A12"), f.db->dialect());
            std::vector<Song> songs;
            std::vector<ListedSong> read;
            if (!plain.sql.isEmpty()) {
                for (const Row &row : f.db->query(plain.sql, plain.params))
                    songs.push_back(songFrom(row));
                for (const Row &row : f.db->query(withNames.sql, withNames.params))
                    read.push_back(listedSongFrom(row));
            }
            // Both builders must give a statement for the same selections and routes, or neither.
            QVERIFY(plain.sql.isEmpty() == withNames.sql.isEmpty());
            QCOMPARE(listed(read), rowByRow(songs));
        }
        const std::vector<Song> songs = room.songList(chosen);
        // Only mode 0 and the initials q, which no song has, give empty lists here.
        QCOMPARE(songs.empty(), mode == 0 || value == QVariant("q"));
        // listedSongList must read in one statement, plus one route probe where songListProbe
        // gives sql for the dialect, and must run nothing at all for mode 0; statementsRun counts
        // them.
        const qint64 before = f.db->statementsRun();
        const std::vector<ListedSong> read = room.listedSongList(chosen);
        const int probes = songListProbe(chosen, f.db->dialect()).sql.isEmpty() ? 0 : 1;
        QCOMPARE(f.db->statementsRun() - before, mode == 0 ? 0 : 1 + probes);
        QCOMPARE(listed(read), rowByRow(songs));
    }

    void backgroundPlayWrapsRound() {
        CatalogueFixture f(server_.get());
        RoomCatalogue room(*f.db);
        // As the checks show, nextSongAfter gives the next higher id and wraps to the lowest. With
        // b deleted, c follows both a and the gone id b, while c and 40000 both wrap to a; an
        // empty catalogue gives none.
        QVERIFY(!room.nextSongAfter(0));
        const qint64 a = f.addSong(QStringLiteral("a"), QStringLiteral("a"));
        const qint64 b = f.addSong(QStringLiteral("b"), QStringLiteral("b"));
        const qint64 c = f.addSong(QStringLiteral("c"), QStringLiteral("c"));
        f.db->execute(QStringLiteral("delete from song where s_id = ?"), {b});
        QCOMPARE(room.nextSongAfter(0)->id, a);
        QCOMPARE(room.nextSongAfter(a)->id, c);
        QCOMPARE(room.nextSongAfter(b)->id, c);
        QCOMPARE(room.nextSongAfter(c)->id, a);
        QCOMPARE(room.nextSongAfter(40000)->id, a);
    }

    void singerWallShowsVisibleSingersNewestFirst() {
        CatalogueFixture f(server_.get());
        QList<qint64> female;
        // Eleven visible singers of kind 2, one hidden singer of that kind and one singer of kind
        // 1. Pages of 8 give 2 pages, of 8 and then 3, newest first: page 1 opens with the last
        // added and page 2 ends with the first. Page 5 is clamped to the last page, and a kind
        // with no singers has 0 pages.
        for (int i = 0; i < 11; ++i)
            female << f.addSinger(QStringLiteral("女%1").arg(i), QStringLiteral("n"), 2);
        f.addSinger(QStringLiteral("hidden"), QStringLiteral("h"), 2, 1);
        f.addSinger(QStringLiteral("male"), QStringLiteral("m"), 1);
        RoomCatalogue room(*f.db);
        const auto first = room.visibleSingers(2, 1);
        QCOMPARE(first.page_count, 2);
        QCOMPARE(int(first.singers.size()), 8);
        QCOMPARE(first.singers.front().id, female.last());
        const auto second = room.visibleSingers(2, 2);
        QCOMPARE(int(second.singers.size()), 3);
        QCOMPARE(second.singers.back().id, female.first());
        QCOMPARE(room.visibleSingers(2, 5).page, 2);
        QCOMPARE(room.visibleSingers(3, 1).page_count, 0);
    }

    void everyListReadsThroughAnIndex_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        // A server runs no route probes: their rows are left out there.
        const auto add = [](const char *name, const Statement &s) {
            if (!s.sql.isEmpty())
                QTest::newRow(name) << s.sql << s.params;
        };
        const Dialect d = dialect();
        add("1 exact length", songListStatement(selection(1, 3), ListRoute::Matches, d));
        add("1 eight or more", songListStatement(selection(1, 8), ListRoute::Matches, d));
        add("1 eight or more, most played first", songListStatement(selection(1, 8), ListRoute::MostPlayed, d));
        add("1 eight or more, probe", songListProbe(selection(1, 8), d));
        add("2 song initials", songListStatement(selection(2, "zh"), ListRoute::Matches, d));
        add("2 song initials, most played first", songListStatement(selection(2, "zh"), ListRoute::MostPlayed, d));
        add("2 song initials, probe", songListProbe(selection(2, "zh"), d));
        add("3 singer", songListStatement(selection(3, 12), ListRoute::Matches, d));
        add("4 singer initials", songListStatement(selection(4, "zh"), ListRoute::Matches, d));
        add("4 singer initials, most played first", songListStatement(selection(4, "zh"), ListRoute::MostPlayed, d));
        add("4 singer initials, probe", songListProbe(selection(4, "zh"), d));
        add("5 language", songListStatement(selection(5, 2), ListRoute::Matches, d));
        add("6 category", songListStatement(selection(6, 2), ListRoute::Matches, d));
        add("7 most played", songListStatement(selection(7), ListRoute::Matches, d));
        // The screen's lists with their singers and queue marks: the names and the queue by
        // their keys, the list as before.
        add("1 eight or more, listed", listedSongListStatement(selection(1, 8), ListRoute::Matches, QStringLiteral("A12"), d));
        add("2 song initials, most played first, listed",
            listedSongListStatement(selection(2, "zh"), ListRoute::MostPlayed, QStringLiteral("A12"), d));
        add("4 singer initials, listed", listedSongListStatement(selection(4, "zh"), ListRoute::Matches, QStringLiteral("A12"), d));
        add("7 most played, listed", listedSongListStatement(selection(7), ListRoute::Matches, QStringLiteral("A12"), d));
        add("queue", waitingQueueStatement(QStringLiteral("A12"), d));
        add("waiting check", waitingCheckStatement(3, QStringLiteral("A12")));
        add("next song", nextSongStatement(3));
        add("song", songStatement(3));
        add("singer wall", visibleSingersStatement(2));
    }
    void everyListReadsThroughAnIndex() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        CatalogueFixture f(server_.get());
        // A whole table read row by row (a scan of a subquery's result is fine). PostgreSQL
        // scans a small table whole by choice: told not to, it still does where no index serves.
        static const QRegularExpression fileScan(QStringLiteral("^SCAN (song|singer|vod|song_singer|spell)$"));
        static const QRegularExpression serverScan(QStringLiteral("Seq Scan on (song|singer|vod|song_singer|spell)\\b"));
        if (f.db->dialect().isServer())
            f.db->executeScript(QStringLiteral("set enable_seqscan = off;"));
        const QStringList plan = f.db->plan(sql, params);
        // An empty plan would let the loop below pass without checking anything.
        QVERIFY(!plan.empty());
        for (const QString &step : plan) {
            const QRegularExpression &fullScan = f.db->dialect().isServer() ? serverScan : fileScan;
            QVERIFY2(!fullScan.match(step.trimmed()).hasMatch(), qPrintable(step + QStringLiteral(" in ") + sql));
        }
    }

    void eachRoomSeesItsOwnQueue() {
        CatalogueFixture f(server_.get());
        RoomCatalogue a12(*f.db, QStringLiteral("A12"));
        RoomCatalogue b7(*f.db, QStringLiteral("B7"));
        // alone is built without a room name and sees none of the named rooms' rows.
        RoomCatalogue alone(*f.db);
        const qint64 song = f.addSong(QStringLiteral("s"), QStringLiteral("s"));
        const qint64 first = a12.orderSong(song);
        const qint64 second = a12.orderSong(song);
        const qint64 other = b7.orderSong(song);
        QCOMPARE(int(a12.waitingQueue().size()), 2);
        QCOMPARE(b7.queueHead()->queue_id, other);
        QVERIFY(!alone.queueHead());
        QVERIFY(!alone.isWaiting(song));
        // A room cannot start, move or remove another room's rows.
        b7.markStarted(first);
        b7.removeFromQueue(second);
        b7.moveToFront(second);
        // Checked through a12: first is still the head and both rows still wait, so each of b7's
        // calls touches only b7's rows.
        QCOMPARE(a12.queueHead()->queue_id, first);
        QCOMPARE(int(a12.waitingQueue().size()), 2);
        // Ending a room empties its queue alone.
        a12.clearQueue();
        QVERIFY(!a12.queueHead());
        QCOMPARE(b7.queueHead()->queue_id, other);
    }

    void movesFollowTheCataloguesClock() {
        // Moves at the catalogue's clock: the later move is ahead even when both fall within
        // one tick of the clock, and a move is later than one written earlier by a clock that
        // ran ahead.
        CatalogueFixture f(server_.get());
        RoomCatalogue room(*f.db, QStringLiteral("A12"));
        QList<qint64> rows;
        for (const QString name : {"A", "B", "C", "D"})
            rows << room.orderSong(f.addSong(name, name.toLower()));
        // B is moved with a time an hour ahead of now, then C, D and A with no time given. The
        // expected ADCB puts A, moved last, first and B last, so each later move at the
        // catalogue's clock ranks ahead of B's hour-ahead stamp.
        room.moveToFront(rows[1], QDateTime::currentDateTime().addSecs(3600));
        for (const int i : {2, 3, 0})
            room.moveToFront(rows[i]);
        QString order;
        for (const QueueEntry &e : room.waitingQueue())
            order += e.song.name;
        QCOMPARE(order, QStringLiteral("ADCB"));
    }
};

CATALOGUE_TEST_MAIN(RoomQueriesTest)

#include "tst_room_queries.moc"
