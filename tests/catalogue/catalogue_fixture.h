#pragma once
// A fresh catalogue (real schema, real spell table) in a temporary folder, or in a real
// PostgreSQL server's database, and short ways to put songs and singers into it.

#include "catalogue/database.h"
#include "catalogue/startup.h"
#include "pg/pg_test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct CatalogueFixture {
    QTemporaryDir dir;
    std::unique_ptr<catalogue::Database> db;

    // The database of a test server that holds the catalogue the fixtures empty and reuse.
    static inline const QString kServerCatalogue = QStringLiteral("catalogue");

    // A copy of an empty catalogue file; with `server`, the server's catalogue database
    // (made by the test's initTestCase with createCatalogue(kServerCatalogue)), emptied.
    explicit CatalogueFixture(pgtest::Server *server = nullptr) {
        if (server) {
            db = catalogue::Database::openServer(server->address(kServerCatalogue));
            db->executeScript(QStringLiteral("truncate song, singer, vod, song_singer restart identity;"));
            return;
        }
        const QString file = dir.filePath(QStringLiteral("ktv.db"));
        QVERIFY(QFile::copy(emptyCatalogue(), file));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db = catalogue::Database::open(file);
    }

    // A fresh fixture (on `server` when given) without the tables `tables`, which stores beside
    // the catalogue make when missing: the server's catalogue is reused, so they are dropped.
    static std::unique_ptr<CatalogueFixture> without(pgtest::Server *server, const QStringList &tables) {
        auto fx = std::make_unique<CatalogueFixture>(server);
        for (const QString &table : tables)
            if (server)
                fx->db->executeScript(QStringLiteral("drop table if exists %1;").arg(table));
        return fx;
    }

    // How many of `tables` the catalogue holds.
    int tablesPresent(const QStringList &tables) {
        const QString names = QStringLiteral("'") + tables.join(QStringLiteral("', '")) + QStringLiteral("'");
        return db->scalar(db->dialect().isServer()
                              ? QStringLiteral("select count(*) from pg_tables where tablename in (%1)").arg(names)
                              : QStringLiteral("select count(*) from sqlite_master where name in (%1)").arg(names))
            .toInt();
    }

    // One catalogue made by createCatalogue per test program; each fixture gets a copy.
    static QString emptyCatalogue() {
        static QTemporaryDir templateDir;
        static const QString file = [] {
            const QString path = templateDir.filePath(QStringLiteral("empty.db"));
            catalogue::createCatalogue(path);
            return path;
        }();
        return file;
    }

    qint64 addSong(const QString &name, const QString &nameShort, const QString &singer = QStringLiteral("1"),
                   int language = 1, int type = 0, qint64 hit = 0) {
        return db->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_language, s_type, "
                                         "s_sing_channel, s_music_channel, s_songfile, s_hit) "
                                         "values(?, ?, ?, ?, ?, 0, 1, ?, ?)"),
                          {name, nameShort, singer, language, type, name + QStringLiteral(".vob"), hit});
    }

    qint64 addSinger(const QString &name, const QString &nameShort, int kind = 1, int hide = 0) {
        return db->insert(QStringLiteral("insert into singer(sg_name, sg_name_short, sg_kind, sg_picfile, sg_hide) "
                                         "values(?, ?, ?, ?, ?)"),
                          {name, nameShort, kind, name + QStringLiteral(".jpg"), hide});
    }
};

// A test class that runs on both kinds of catalogue: once on files, once on a real PostgreSQL
// server's catalogue. It takes the kind in its constructor and calls startServer() in its
// initTestCase; CATALOGUE_TEST_MAIN runs it once for each kind.
enum class Backend { File, Server };

// For Backend::Server: a started server holding the catalogue the fixtures use (null for
// Backend::File). Fails the calling function, or skips it when PostgreSQL is not installed.
#define CATALOGUE_START_SERVER(backend, server)                                                      \
    do {                                                                                             \
        qInfo() << "catalogue:" << ((backend) == Backend::Server ? "server" : "file");               \
        if ((backend) == Backend::File)                                                              \
            break;                                                                                   \
        PGTEST_START_SERVER(server, CatalogueFixture::kServerCatalogue);                             \
    } while (false)

#define CATALOGUE_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char *argv[]) {                                                               \
        QCoreApplication app(argc, argv);                                                            \
        int failures = 0;                                                                            \
        for (const auto backend : {Backend::File, Backend::Server}) {                                \
            TestClass test(backend);                                                                 \
            failures += QTest::qExec(&test, argc, argv);                                             \
        }                                                                                            \
        return failures;                                                                             \
    }
