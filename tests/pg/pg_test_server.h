#pragma once
// A real PostgreSQL 15 server for the tests of a house catalogue: a fresh cluster made with
// initdb in a temporary folder, started with pg_ctl, listening on a Unix socket in that folder
// only (no TCP port), and stopped and removed at the end. initdb refuses to run as root, so a
// test run as root runs the server as the user "postgres" that Debian's package creates.
// The binaries are looked for in /usr/lib/postgresql/15/bin (SONGBOOTH_PG_BIN overrides it).

#include "catalogue/house_settings.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pgtest {

class Server {
public:
    Server();
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // True when the server binaries are installed; otherwise every test of a house is skipped
    // with the message skipMessage() (tools/install-deps installs them).
    static bool binariesPresent();
    static QString skipMessage();

    // Makes the cluster and starts the server (about a second); false with problem() set.
    bool start();
    QString problem() const { return problem_; }
    // Stops the server (fast shutdown: open connections are ended) and starts it again on the
    // same folder and socket.
    bool stop();
    bool startAgain();

    // Where the database `database` of this server is, as house.ini would name it.
    catalogue::ServerAddress address(const QString &database = QStringLiteral("ktv")) const;
    // The socket folder, the user, and a database that does not exist, for failure tests.
    QString socketFolder() const { return dir_.path(); }
    static QString user() { return QStringLiteral("ktv"); }

    // Runs one statement as the superuser on `database` (outside any transaction; for
    // CREATE DATABASE and the like). Returns false with problem() set.
    bool run(const QString &sql, const QString &database = QStringLiteral("postgres"));
    // A database `name` holding an empty house catalogue (made once, then copied).
    bool createCatalogue(const QString &name);
    // Makes the login `user` with `password`, which the server then asks for (every other
    // login stays trusted).
    bool addPasswordLogin(const QString &user, const QString &password);

private:
    bool runTool(const QString &tool, const QStringList &args, int timeoutMs);
    QStringList startArguments() const;
    void watchThisProcess();

    QTemporaryDir dir_;
    QString problem_;
    bool running_ = false;
    bool template_made_ = false;
};

} // namespace pgtest

// In a test's initTestCase: a started server in `server` (a std::unique_ptr<pgtest::Server>),
// with the house catalogue database `catalogueName` made on it unless the name is empty. Fails
// the calling function, or skips it when PostgreSQL is not installed.
#define PGTEST_START_SERVER(server, catalogueName)                                                   \
    do {                                                                                             \
        if (!pgtest::Server::binariesPresent())                                                      \
            QSKIP(qPrintable(pgtest::Server::skipMessage()));                                        \
        (server) = std::make_unique<pgtest::Server>();                                               \
        QVERIFY2((server)->start(), qPrintable((server)->problem()));                                \
        if (const QString name_ = (catalogueName); !name_.isEmpty())                                 \
            QVERIFY2((server)->createCatalogue(name_), qPrintable((server)->problem()));             \
    } while (false)
