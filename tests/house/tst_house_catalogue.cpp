// A house's catalogue on a real PostgreSQL server: house.ini, the start-up failures, making the
// catalogue, both dialects' schemas agreeing, and catalogue files of the first schema version
// upgraded in place.

#include "catalogue/database.h"
#include "catalogue/house.h"
#include "catalogue/phone_catalogue.h"
#include "catalogue/room_catalogue.h"
#include "catalogue/startup.h"
#include "pg/pg_test_server.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace catalogue;

namespace {

void writeFile(const QString &path, const QByteArray &text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// An installation folder with setup.ini and, when `house` is given, house.ini.
void writeInstallation(const QString &folder, const QString &house) {
    writeFile(QDir(folder).filePath(QStringLiteral("setup.ini")), "/srv/ktv/data|0|GBGB\n");
    if (!house.isNull())
        writeFile(QDir(folder).filePath(QStringLiteral("house.ini")), house.toUtf8());
}

QString houseIni(const QString &server, const QString &room = QStringLiteral("A12")) {
    return QStringLiteral("[catalogue]\nserver=%1   ; the house's catalogue\n[room]\nname=%2\n").arg(server, room);
}

QString startupProblem(const QString &folder) {
    try {
        openInstallation(folder, 3);
    } catch (const StartupError &error) {
        return error.message();
    }
    return QString();
}

// Tables, their columns (name, default, not null; keys marked as such) and index names, in
// one text per engine, so that the two can be compared.
// The title text indexes are each engine's own (FTS5 and a kept table on the file, GIN
// indexes of expressions on the server): they are left out of the structures compared.
const QString kFileTitleIndexes = QStringLiteral(" and name not like 'song\\_title%' escape '\\' "
                                                 "and name not like 'title\\_gram%' escape '\\'");

QStringList fileStructure(Database &db) {
    QStringList out;
    for (const Row &table : db.query(QStringLiteral("select name from sqlite_master where type = 'table' and name not like "
                                                    "'sqlite_%'") + kFileTitleIndexes + QStringLiteral(" order by name"))) {
        const QString name = table.text(QStringLiteral("name"));
        for (const Row &column : db.query(QStringLiteral("select name, dflt_value, \"notnull\", pk from pragma_table_info(?) "
                                                         "order by cid"),
                                          {name})) {
            const bool key = column.integer(QStringLiteral("pk")) > 0;
            out << QStringLiteral("%1.%2 %3").arg(name, column.text(QStringLiteral("name")),
                                                  key ? QStringLiteral("key")
                                                      : column.text(QStringLiteral("dflt_value")) +
                                                            (column.integer(QStringLiteral("notnull")) ? QStringLiteral(" not null")
                                                                                                       : QString()));
        }
    }
    for (const Row &index : db.query(QStringLiteral("select name from sqlite_master where type = 'index' and name not like "
                                                    "'sqlite_%'") + kFileTitleIndexes + QStringLiteral(" order by name")))
        out << QStringLiteral("index ") + index.text(QStringLiteral("name"));
    return out;
}

QStringList serverStructure(Database &db) {
    QStringList out;
    static const QRegularExpression cast(QStringLiteral("::[a-z ]+$"));
    for (const Row &column : db.query(QStringLiteral(
             "select table_name, column_name, column_default, is_nullable, is_identity from information_schema.columns "
             "where table_schema = 'public' and table_name <> 'schema_version' order by table_name, ordinal_position"))) {
        QString fallback = column.text(QStringLiteral("column_default"));
        fallback.remove(cast);
        const bool key = column.text(QStringLiteral("is_identity")) == QLatin1String("YES");
        out << QStringLiteral("%1.%2 %3").arg(column.text(QStringLiteral("table_name")), column.text(QStringLiteral("column_name")),
                                              key ? QStringLiteral("key")
                                                  : fallback + (column.text(QStringLiteral("is_nullable")) == QLatin1String("NO")
                                                                    ? QStringLiteral(" not null")
                                                                    : QString()));
    }
    for (const Row &index : db.query(QStringLiteral("select indexname from pg_indexes where schemaname = 'public' and "
                                                    "indexname not like '%\\_pkey' and indexname not like 'song\\_by\\_title\\_%' "
                                                    "order by indexname")))
        out << QStringLiteral("index ") + index.text(QStringLiteral("indexname"));
    return out;
}

} // namespace

class HouseCatalogueTest : public QObject {
    Q_OBJECT

    std::unique_ptr<pgtest::Server> server_;

private slots:
    void initTestCase() {
        PGTEST_START_SERVER(server_, QStringLiteral("house"));
    }

    void serverAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::newRow("host, port, user, database")
            << "postgresql://ktv@desk.example:5432/ktv" << "desk.example" << 5432 << "ktv" << "ktv";
        QTest::newRow("defaults") << "postgresql://desk" << "desk" << -1 << "" << "";
        QTest::newRow("socket folder, encoded") << "postgresql://ktv@%2Frun%2Fpostgresql/ktv" << "/run/postgresql" << -1
                                                << "ktv" << "ktv";
        QTest::newRow("socket folder as a parameter") << "postgres:///ktv?host=/run/postgresql&port=5433"
                                                      << "/run/postgresql" << 5433 << "" << "ktv";
        QTest::newRow("IPv6 address") << "postgresql://ktv@[::1]:6543/songs" << "::1" << 6543 << "ktv" << "songs";
    }
    void serverAddresses() {
        QFETCH(QString, url);
        const ServerAddress address = ServerAddress::parse(url);
        QTEST(address.host, "host");
        QTEST(address.port, "port");
        QTEST(address.user, "user");
        QTEST(address.database, "database");
    }

    void houseSettingsAreOptional() {
        QTemporaryDir dir;
        const HouseSettings none = readHouseSettings(dir.filePath(QStringLiteral("house.ini")));
        QVERIFY(!none.server);
        QVERIFY(none.room_name.isEmpty());
        QCOMPARE(none.queue_limit, 100);
        writeFile(dir.filePath(QStringLiteral("house.ini")), "[room]\nname=B7\n");
        const HouseSettings roomOnly = readHouseSettings(dir.filePath(QStringLiteral("house.ini")));
        QVERIFY(!roomOnly.server);
        QCOMPARE(roomOnly.room_name, QStringLiteral("B7"));
        QCOMPARE(roomOnly.queue_limit, 100);
        writeFile(dir.filePath(QStringLiteral("house.ini")), "[room]\nqueue_limit=30\n");
        QCOMPARE(readHouseSettings(dir.filePath(QStringLiteral("house.ini"))).queue_limit, 30);
        // A bound that is no number of songs stops the start with the setting named.
        for (const char *wrong : {"0", "-5", "many", "100000"}) {
            writeFile(dir.filePath(QStringLiteral("house.ini")), QByteArray("[room]\nqueue_limit=") + wrong + "\n");
            try {
                readHouseSettings(dir.filePath(QStringLiteral("house.ini")));
                QFAIL(wrong);
            } catch (const StartupError &error) {
                QVERIFY2(error.message().contains(QStringLiteral("queue_limit")), qPrintable(error.message()));
            }
        }
    }

    void startUpFailuresNameTheServerAndTheCause_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("secret"); // a text the message must not repeat
        const QString socket = QString::fromUtf8(QUrl::toPercentEncoding(server_ ? server_->socketFolder() : QString()));
        const QString nowhere = QString::fromUtf8(QUrl::toPercentEncoding(QDir::tempPath() + QStringLiteral("/no-server-here")));
        QTest::newRow("password in the address") << "postgresql://ktv:s3cret@desk.example/ktv" << "~/.pgpass" << "s3cret";
        QTest::newRow("password as a parameter") << "postgresql://ktv@desk.example/ktv?password=s3cret" << "~/.pgpass"
                                                 << "s3cret";
        QTest::newRow("no server there") << "postgresql://ktv@" + nowhere + "/ktv" << "cannot be reached" << "";
        QTest::newRow("login refused") << "postgresql://nobody@" + socket + "/house" << "refused the login" << "";
        QTest::newRow("database missing") << "postgresql://ktv@" + socket + "/nothing" << "does not exist" << "";
        QTest::newRow("no catalogue in the database") << "postgresql://ktv@" + socket + "/ktv" << "no song catalogue" << "";
        QTest::newRow("not a URL") << "desk.example:5432" << "postgresql://" << "";
    }
    void startUpFailuresNameTheServerAndTheCause() {
        QFETCH(QString, server);
        QFETCH(QString, cause);
        QFETCH(QString, secret);
        QTemporaryDir dir;
        writeInstallation(dir.path(), houseIni(server));
        const QString problem = startupProblem(dir.path());
        QVERIFY2(problem.contains(cause), qPrintable(problem));
        QVERIFY2(problem.contains(server.section(QLatin1Char(':'), 0, 1).section(QLatin1Char('@'), 0, 0)), qPrintable(problem));
        if (!secret.isEmpty())
            QVERIFY2(!problem.contains(secret), qPrintable(problem));
    }

    void catalogueOfAnotherVersionIsRefused() {
        QVERIFY(server_->createCatalogue(QStringLiteral("future")));
        QVERIFY(server_->run(QStringLiteral("update schema_version set version = 7"), QStringLiteral("future")));
        QTemporaryDir dir;
        writeInstallation(dir.path(), houseIni(server_->address(QStringLiteral("future")).url));
        const QString problem = startupProblem(dir.path());
        QVERIFY2(problem.contains(QStringLiteral("schema version 7")), qPrintable(problem));
        QVERIFY2(problem.contains(server_->address(QStringLiteral("future")).url), qPrintable(problem));
    }

    void passwordComesFromThePasswordFile() {
        // libpq reads the password from PGPASSFILE (or ~/.pgpass): nothing of it in house.ini.
        QVERIFY2(server_->addPasswordLogin(QStringLiteral("desk"), QStringLiteral("pa:ss'word")), qPrintable(server_->problem()));
        QTemporaryDir dir;
        const QString url = QStringLiteral("postgresql://desk@%1/house")
                                .arg(QString::fromUtf8(QUrl::toPercentEncoding(server_->socketFolder())));
        writeInstallation(dir.path(), houseIni(url));
        const QString passwords = dir.filePath(QStringLiteral("pgpass"));
        writeFile(passwords, "*:*:*:desk:pa\\:ss'word\n");
        QFile(passwords).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", dir.filePath(QStringLiteral("nothing")).toLocal8Bit());
        QTRY_VERIFY2(startupProblem(dir.path()).contains(QStringLiteral("refused the login")), qPrintable(startupProblem(dir.path())));
        qputenv("PGPASSFILE", passwords.toLocal8Bit());
        QCOMPARE(startupProblem(dir.path()), QString());
        if (before.isNull())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", before);
    }

    void installationOpensTheHouseCatalogue() {
        QTemporaryDir dir;
        writeInstallation(dir.path(), houseIni(server_->address(QStringLiteral("house")).url, QStringLiteral("A12")));
        const Installation installation = openInstallation(dir.path(), 3);
        QVERIFY(installation.db->dialect().isServer());
        QCOMPARE(installation.settings.room_name, QStringLiteral("A12"));
        QCOMPARE(installation.settings.data_folder, QStringLiteral("/srv/ktv/data")); // setup.ini as before
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ktv.db"))));
    }

    void makingTheCatalogueTwiceLeavesItAlone() {
        QVERIFY(server_->run(QStringLiteral("create database fresh")));
        const ServerAddress address = server_->address(QStringLiteral("fresh"));
        QCOMPARE(createServerCatalogue(address), CreateOutcome::Created);
        {
            auto db = Database::openServer(address);
            db->insert(QStringLiteral("insert into song(s_name) values(?)"), {QStringLiteral("kept")});
        }
        QCOMPARE(createServerCatalogue(address), CreateOutcome::AlreadyThere);
        auto db = Database::openServer(address);
        QCOMPARE(db->schemaVersion(), Database::kSchemaVersion);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from song")).toInt(), 1);
        QVERIFY(db->scalar(QStringLiteral("select count(*) from spell")).toInt() > 20000);
    }

    void bothDialectsDescribeOneSchema() {
        QTemporaryDir dir;
        createCatalogue(dir.filePath(QStringLiteral("ktv.db")));
        auto file = Database::open(dir.filePath(QStringLiteral("ktv.db")));
        auto server = Database::openServer(server_->address(QStringLiteral("house")));
        QCOMPARE(serverStructure(*server), fileStructure(*file));
    }

    void textComparesWithoutRegardToCase() {
        auto db = Database::openServer(server_->address(QStringLiteral("house")));
        db->insert(QStringLiteral("insert into singer(sg_name, sg_name_short) values(?, ?)"),
                   {QStringLiteral("Beyond"), QStringLiteral("BYD")});
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from singer where sg_name = ?"), {QStringLiteral("BEYOND")}).toInt(), 1);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from singer where ") + db->dialect().likePrefix(QStringLiteral("sg_name_short")),
                            {QStringLiteral("by%")})
                     .toInt(),
                 1);
    }

    void firstVersionFilesAreUpgradedInPlace_data() {
        QTest::addColumn<QString>("schema");
        QTest::newRow("first release") << "schema_v1_first.sql";
        QTest::newRow("last version 1") << "schema_v1_last.sql";
    }
    void firstVersionFilesAreUpgradedInPlace() {
        QFETCH(QString, schema);
        QFile text(QStringLiteral(HOUSE_TEST_DATA "/") + schema);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ktv.db"));
        {
            auto old = Database::openForCreate(file);
            old->executeScript(QString::fromUtf8(text.readAll()));
            QCOMPARE(old->schemaVersion(), 1);
            old->insert(QStringLiteral("insert into singer(sg_name, sg_name_short) values(?, ?)"), {QStringLiteral("张三"), QStringLiteral("zs")});
            const qint64 gone = old->insert(QStringLiteral("insert into singer(sg_name) values(?)"), {QStringLiteral("gone")});
            old->execute(QStringLiteral("delete from singer where sg_id = ?"), {gone});
            for (const QString name : {"A", "B", "C"})
                old->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_type, s_hit) values(?, ?, ?, 0, 3)"),
                            {name, name.toLower(), QStringLiteral("1")});
            // A's row started, C moved to the front, B waiting: the queue a power cut left.
            old->insert(QStringLiteral("insert into vod(v_song, v_iscompleted) values(1, 1)"));
            old->insert(QStringLiteral("insert into vod(v_song) values(2)"));
            old->insert(QStringLiteral("insert into vod(v_song, v_firsttime) values(3, '2026-12-13 21:30:15.100')"));
        }
        auto db = Database::open(file);
        QCOMPARE(db->schemaVersion(), Database::kSchemaVersion);
        RoomCatalogue room(*db);
        QStringList queue;
        for (const QueueEntry &entry : room.waitingQueue())
            queue << entry.song.name;
        QCOMPARE(queue, (QStringList{"C", "B"}));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from vod where v_room = ''")).toInt(), 3);
        SongSelection bySinger;
        bySinger.list_mode = 3;
        bySinger.chosen_singer_id = 1;
        QCOMPARE(int(room.songList(bySinger).size()), 3);
        SongSelection byInitials;
        byInitials.list_mode = 4;
        byInitials.singer_initials = QStringLiteral("z");
        QCOMPARE(int(room.songList(byInitials).size()), 3);
        // The title text indexes hold the songs already there.
        const Statement search = phoneSearchStatement(db->dialect(), QStringLiteral("b"), 21, 0);
        QCOMPARE(db->query(search.sql, search.params).size(), size_t(1));
        // Ids stay never handed out twice.
        QCOMPARE(db->insert(QStringLiteral("insert into singer(sg_name) values(?)"), {QStringLiteral("new")}), 3);
        // The file now has exactly the shape of a catalogue made today.
        QTemporaryDir freshDir;
        createCatalogue(freshDir.filePath(QStringLiteral("ktv.db")));
        auto fresh = Database::open(freshDir.filePath(QStringLiteral("ktv.db")));
        QCOMPARE(fileStructure(*db), fileStructure(*fresh));
        const QString derived = QStringLiteral("select type || ' ' || name from sqlite_master where type in ('trigger', 'view') "
                                               "order by name");
        QStringList upgraded, made;
        for (const Row &row : db->query(derived))
            upgraded << row.value(0).toString();
        for (const Row &row : fresh->query(derived))
            made << row.value(0).toString();
        QCOMPARE(upgraded, made);
        // The copy made first is the file as it was.
        auto copy = Database::openForCreate(file + QStringLiteral(".v1.bak"));
        QCOMPARE(copy->schemaVersion(), 1);
        QCOMPARE(copy->scalar(QStringLiteral("select count(*) from vod")).toInt(), 3);
        // Opened again: nothing more to do, and no second copy.
        db.reset();
        db = Database::open(file);
        QVERIFY(!QFile::exists(file + QStringLiteral(".v1.2.bak")));
    }

    // Catalogues of version 2 (before the title text indexes) on a file and on a server: opened,
    // they gain the indexes, filled from the songs already there, and a search reads them.
    void secondVersionCataloguesGainTheTitleIndexes_data() {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("file") << false;
        QTest::newRow("server") << true;
    }
    void secondVersionCataloguesGainTheTitleIndexes() {
        QFETCH(bool, onServer);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ktv.db"));
        const ServerAddress address = server_->address(QStringLiteral("second"));
        std::unique_ptr<Database> old;
        if (onServer) {
            QVERIFY(server_->run(QStringLiteral("create database second")));
            createServerCatalogue(address);
            old = Database::openServer(address);
            old->executeScript(QStringLiteral("drop index song_by_title_trigram;\ndrop index song_by_title_gram;\n"
                                              "drop function title_grams;\nupdate schema_version set version = 2;\n"));
        } else {
            createCatalogue(file);
            old = Database::openForCreate(file);
            old->executeScript(QStringLiteral("drop trigger song_title_insert;\ndrop trigger song_title_update;\n"
                                              "drop trigger song_title_delete;\ndrop trigger song_title_forget_update;\n"
                                              "drop trigger song_title_forget_delete;\ndrop view title_gram_rows;\n"
                                              "drop table title_gram;\ndrop table song_title;\npragma user_version = 2;\n"));
        }
        QCOMPARE(old->schemaVersion(), 2);
        for (const char *title : {"月亮代表我的心", "Moon River", "爱"})
            old->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_type) values(?, 'x', '1', 0)"),
                        {QString::fromUtf8(title)});
        old.reset();
        auto db = onServer ? Database::openServer(address) : Database::open(file);
        QCOMPARE(db->schemaVersion(), Database::kSchemaVersion);
        for (const auto &[text, title] : {std::pair{"代表我的", "月亮代表我的心"}, {"RIV", "Moon River"}, {"n r", "Moon River"},
                                          {"爱", "爱"}, {"亮代", "月亮代表我的心"}}) {
            const Statement search = phoneSearchStatement(db->dialect(), QString::fromUtf8(text), 21, 0);
            QStringList found;
            for (const Row &row : db->query(search.sql, search.params))
                found << row.text(QStringLiteral("s_name"));
            QCOMPARE(found, QStringList{QString::fromUtf8(title)});
        }
        if (!onServer)
            QVERIFY(QFile::exists(file + QStringLiteral(".v2.bak")));
    }

    // Catalogues of version 3: on a server the play-count index gains the id; a file, whose
    // index holds it already, changes its version number alone and is not copied first.
    void thirdVersionCataloguesGetThePlayCountIndexWithTheId_data() { secondVersionCataloguesGainTheTitleIndexes_data(); }
    void thirdVersionCataloguesGetThePlayCountIndexWithTheId() {
        QFETCH(bool, onServer);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ktv.db"));
        const ServerAddress address = server_->address(QStringLiteral("third"));
        if (onServer) {
            QVERIFY(server_->run(QStringLiteral("create database third")));
            createServerCatalogue(address);
            Database::openServer(address)->executeScript(QStringLiteral(
                "drop index song_by_hit;\ncreate index song_by_hit on song(s_hit);\nupdate schema_version set version = 3;\n"));
        } else {
            createCatalogue(file);
            Database::openForCreate(file)->executeScript(QStringLiteral("pragma user_version = 3;\n"));
        }
        auto db = onServer ? Database::openServer(address) : Database::open(file);
        QCOMPARE(db->schemaVersion(), Database::kSchemaVersion);
        if (onServer)
            QCOMPARE(db->scalar(QStringLiteral("select indexdef from pg_indexes where indexname = 'song_by_hit'")).toString(),
                     QStringLiteral("CREATE INDEX song_by_hit ON public.song USING btree (s_hit, s_id)"));
        else
            QVERIFY(!QFile::exists(file + QStringLiteral(".v3.bak")));
    }

    void failedUpgradeLeavesTheFileAsItWas() {
        // A hand-made file whose queue already has one of the new columns: the upgrade stops
        // half way, and nothing of it stays.
        QFile text(QStringLiteral(HOUSE_TEST_DATA "/schema_v1_last.sql"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ktv.db"));
        {
            auto old = Database::openForCreate(file);
            old->executeScript(QString::fromUtf8(text.readAll()));
            old->execute(QStringLiteral("alter table vod add column v_starttime text"));
            old->insert(QStringLiteral("insert into vod(v_song) values(1)"));
        }
        QString problem;
        try {
            Database::open(file);
        } catch (const DbError &error) {
            problem = error.message();
        }
        QVERIFY2(problem.contains(file) && problem.contains(QStringLiteral("unchanged")) &&
                     problem.contains(file + QStringLiteral(".v1.bak")),
                 qPrintable(problem));
        auto db = Database::openForCreate(file);
        QCOMPARE(db->schemaVersion(), 1);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from vod")).toInt(), 1);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from pragma_table_info('vod') where name = 'v_room'")).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from sqlite_master where name = 'song_singer'")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(HouseCatalogueTest)
#include "tst_house_catalogue.moc"
