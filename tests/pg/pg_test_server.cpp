/*
 * Runs a throwaway PostgreSQL cluster for tests by launching initdb and pg_ctl as child processes,
 * wrapped in runuser as "postgres" when the effective user is root. start() checks the binaries,
 * prepares the temporary folder, makes the cluster, starts the server, launches a detached watcher
 * shell and creates the database "ktv". Each SQL statement goes through run(), which opens a
 * short-lived, uniquely named QPSQL connection over the socket folder. createCatalogue() builds
 * one template database on first use and clones it afterwards. Every failure path writes its text
 * into problem_, which callers read after a false return.
 */
#include "pg_test_server.h"

#include "catalogue/database.h"
#include "catalogue/house.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace pgtest {

namespace {

// An unset or empty SONGBOOTH_PG_BIN falls back to the fixed default folder.
QString binFolder() {
    const QString configured = qEnvironmentVariable("SONGBOOTH_PG_BIN");
    return configured.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : configured;
}

// The account the server runs as: "postgres" when the tests run as root.
const struct passwd *serverAccount() { return geteuid() == 0 ? getpwnam("postgres") : nullptr; }

// Hands the folder (and what is in it) to the server's account.
bool giveToServer(const QString &path) {
    // Without a server account (not root) there is no owner to change, so this counts as success.
    const struct passwd *account = serverAccount();
    if (!account)
        return true;
    return chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
}

// Database that holds one empty catalogue; createCatalogue() copies it for each requested name.
const QString kTemplate = QStringLiteral("catalogue_template");

} // namespace

// The temporary folder holds the cluster, the socket and the log, and is deleted when the Server
// is destroyed.
Server::Server() { dir_.setAutoRemove(true); }

// Immediate shutdown, and only if the server is still marked running; the result is ignored
// because a destructor cannot report it.
Server::~Server() {
    if (running_)
        runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")),
                                           QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                                           QStringLiteral("stop")},
                30000);
}

bool Server::binariesPresent() {
    for (const char *tool : {"initdb", "pg_ctl", "postgres"})
        if (!QFileInfo(QDir(binFolder()).filePath(QLatin1String(tool))).isExecutable())
            return false;
    return true;
}

QString Server::skipMessage() {
    return QStringLiteral("PostgreSQL 15 server binaries are missing in %1: the tests of a house catalogue are "
                          "skipped (tools/install-deps installs the package postgresql-15)")
        .arg(binFolder());
}

// stdout and stderr are merged so that readAll() returns all of the tool's output for problem_.
// Only a normal exit with code 0 counts as success.
bool Server::runTool(const QString &tool, const QStringList &args, int timeoutMs) {
    const QString program = QDir(binFolder()).filePath(tool);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (serverAccount()) {
        const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        process.start(runuser, QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
    } else {
        process.start(program, args);
    }
    // On timeout the process is killed and then reaped before its output is read.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        problem_ = QStringLiteral("%1 did not finish: %2").arg(tool, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        problem_ = QStringLiteral("%1 failed (%2): %3")
                       .arg(tool)
                       .arg(process.exitCode())
                       .arg(QString::fromLocal8Bit(process.readAll()));
        // Appends at most the last 2000 bytes of the server log, since pg_ctl's own output rarely
        // gives the reason.
        QFile log(dir_.filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly))
            problem_ += QStringLiteral("\nserver log:\n") + QString::fromLocal8Bit(log.readAll().right(2000));
        return false;
    }
    return true;
}

// start() and startAgain() both use these arguments, so a restart reuses the same data folder,
// socket folder and log. An empty listen_addresses turns off TCP, -w waits for readiness and -t 60
// caps that wait at 60 seconds.
QStringList Server::startArguments() const {
    // Socket in the temporary folder, no TCP port; durability is of no use to a test.
    const QString options = QStringLiteral("-k %1 -c listen_addresses= -c fsync=off -c synchronous_commit=off "
                                           "-c full_page_writes=off -c max_connections=50")
                                .arg(dir_.path());
    return {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-l"),
            dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
            QStringLiteral("60"), QStringLiteral("-o"), options, QStringLiteral("start")};
}

bool Server::start() {
    if (!binariesPresent()) {
        problem_ = skipMessage();
        return false;
    }
    if (!dir_.isValid() || !giveToServer(dir_.path())) {
        problem_ = QStringLiteral("cannot prepare the folder %1 for the server").arg(dir_.path());
        return false;
    }
    // giveToServer() succeeds for root without a "postgres" account, so that case is caught here,
    // before initdb runs.
    if (geteuid() == 0 && !serverAccount()) {
        problem_ = QStringLiteral("the tests run as root, and initdb refuses root: the user \"postgres\" that the "
                                  "package postgresql-15 makes is missing");
        return false;
    }
    // Makes the superuser "ktv" with trust authentication; -N skips syncing the new files to disk.
    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-U"), user(),
                  QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-N")},
                 120000))
        return false;
    running_ = runTool(QStringLiteral("pg_ctl"), startArguments(), 90000);
    if (running_) {
        // The watcher starts only after the server is up, and "ktv" is created because address()
        // uses it by default.
        watchThisProcess();
        running_ = run(QStringLiteral("create database ktv"));
    }
    return running_;
}

// A test that crashes or is killed runs no destructor: a watcher outside it stops the server
// and removes its folder once the test process is gone, so no server outlives its test.
void Server::watchThisProcess() {
    const QString pgCtl = QDir(binFolder()).filePath(QStringLiteral("pg_ctl"));
    QStringList stop{pgCtl, QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                     QStringLiteral("immediate"), QStringLiteral("stop")};
    if (serverAccount()) {
        const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        // As root, the watcher must stop the server as "postgres", just as runTool() does.
        stop = QStringList{runuser, QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + stop;
    }
    // The values reach the script as its arguments, never as script text.
    const QString script = QStringLiteral(
        "test=$1; folder=$2; shift 2; "
        "while kill -0 \"$test\" 2>/dev/null; do sleep 2; done; "
        "if [ -d \"$folder/data\" ]; then \"$@\" >/dev/null 2>&1; rm -rf \"$folder\"; fi");
    // The arguments become $0 "pg-test-watch", $1 the test's pid, $2 the folder, and then the stop
    // command. The watcher polls every 2 seconds and acts only if the data folder still exists, so
    // after a normal teardown has removed the folder it does nothing.
    QProcess::startDetached(QStringLiteral("/bin/sh"),
                            QStringList{QStringLiteral("-c"), script, QStringLiteral("pg-test-watch"),
                                        QString::number(QCoreApplication::applicationPid()), dir_.path()} + stop);
}

// running_ is cleared only when pg_ctl reports a clean stop.
bool Server::stop() {
    if (!runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")),
                                            QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                            QStringLiteral("stop")},
                 60000))
        return false;
    running_ = false;
    return true;
}

// Neither initdb nor a second watcher runs here; the watcher from start() still covers this
// folder.
bool Server::startAgain() {
    running_ = runTool(QStringLiteral("pg_ctl"), startArguments(), 90000);
    return running_;
}

catalogue::ServerAddress Server::address(const QString &database) const {
    return catalogue::ServerAddress::parse(
        QStringLiteral("postgresql://%1@%2/%3")
            .arg(user(), QString::fromUtf8(QUrl::toPercentEncoding(dir_.path())), database));
}

bool Server::run(const QString &sql, const QString &database) {
    // A unique connection name keeps each call from clashing with other connections registered in
    // Qt's global list.
    const QString name = QStringLiteral("pgtest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(dir_.path());
        db.setUserName(user());
        db.setDatabaseName(database);
        // Hides notices such as "does not exist, skipping" from IF EXISTS statements.
        db.setConnectOptions(QStringLiteral("options='-c client_min_messages=warning'"));
        if (!db.open()) {
            problem_ = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                problem_ = q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool Server::createCatalogue(const QString &name) {
    if (!template_made_) {
        if (!run(QStringLiteral("create database ") + kTemplate))
            return false;
        try {
            catalogue::createServerCatalogue(address(kTemplate));
        } catch (const std::exception &error) {
            problem_ = QString::fromUtf8(error.what());
            return false;
        }
        // The flag is set only after both the template database and its catalogue have been made.
        template_made_ = true;
    }
    // The name is inserted into the SQL unquoted, so it must be a plain identifier. Dropping first
    // lets a test reuse a name.
    return run(QStringLiteral("drop database if exists %1").arg(name)) &&
           run(QStringLiteral("create database %1 template %2").arg(name, kTemplate));
}

bool Server::addPasswordLogin(const QString &user, const QString &password) {
    // The new rule is prepended to the existing file, so this user needs a password while every
    // other local login stays trusted.
    QFile rules(dir_.filePath(QStringLiteral("data/pg_hba.conf")));
    if (!rules.open(QIODevice::ReadOnly)) {
        problem_ = rules.errorString();
        return false;
    }
    const QByteArray trusted = rules.readAll();
    rules.close();
    if (!rules.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        problem_ = rules.errorString();
        return false;
    }
    // The first matching line decides.
    rules.write(QStringLiteral("local all %1 scram-sha-256\n").arg(user).toUtf8() + trusted);
    rules.close();
    QString quoted = password;
    // Doubling single quotes keeps the password a single SQL literal, e.g. O'x becomes 'O''x'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    // The reload makes the running server reread pg_hba.conf, which has already been rewritten at
    // this point.
    return run(QStringLiteral("create role %1 login superuser password '%2'").arg(user, quoted)) &&
           runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("reload")}, 30000);
}

} // namespace pgtest
