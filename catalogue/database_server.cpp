// The database service's connection to a house catalogue on a PostgreSQL server: connecting
// with bounded waits, noticing a lost connection, and connecting again on the next use.

#include "catalogue_log.h"
#include "database.h"
#include "migration.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlQuery>

namespace catalogue {

namespace {

// A connection parameter's value in libpq's quoting.
QString quotedValue(QString value) {
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

// libpq's words about a failure, on one line, without the driver's own trailer.
QString Database::causeOf(const QSqlError &error) {
    QString text = error.databaseText();
    if (text.trimmed().isEmpty())
        text = error.driverText();
    QStringList kept;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        if (!line.startsWith(QLatin1String("QPSQL:")))
            kept << line.trimmed();
    QString cause = kept.join(QLatin1Char(' '));
    static const QRegularExpression severity(QStringLiteral("\\b(FATAL|ERROR):\\s+"));
    static const QRegularExpression code(QStringLiteral("\\s*\\([0-9A-Z]{0,5}\\)$")); // the driver's "(SQLSTATE)"
    cause.replace(severity, QString());
    cause.replace(code, QString());
    return cause.simplified();
}

namespace {

// What went wrong at connection time, in the terms a person setting up a house thinks in.
QString summaryOf(const QString &cause) {
    if (cause.contains(QLatin1String("database \"")) && cause.contains(QLatin1String("does not exist")))
        return QStringLiteral("the database does not exist on the server");
    for (const char *login : {"role \"", "password authentication failed", "no password supplied",
                              "no pg_hba.conf entry", "authentication failed", "permission denied"}) {
        if (cause.contains(QLatin1String(login)))
            return QStringLiteral("the server refused the login");
    }
    return QStringLiteral("the server cannot be reached");
}

} // namespace

std::unique_ptr<Database> Database::openServerForCreate(const ServerAddress &server) {
    std::unique_ptr<Database> db(new Database(server));
    db->connectServer();
    return db;
}

std::unique_ptr<Database> Database::openServer(const ServerAddress &server) {
    auto db = openServerForCreate(server);
    db->checkServerSchema();
    return db;
}

void Database::connectServer() {
    QSqlDatabase db = QSqlDatabase::contains(connection_name_) ? connection()
                                                               : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_name_);
    if (!db.isValid())
        throw DbError(QStringLiteral("The catalogue server %1 cannot be used: Qt's PostgreSQL driver QPSQL is not "
                                     "installed (Debian package libqt6sql6-psql).")
                          .arg(server_->url)
                          .toStdString());
    db.setHostName(server_->host);
    if (server_->port > 0)
        db.setPort(server_->port);
    db.setUserName(server_->user);
    db.setDatabaseName(server_->database);
    // No password: libpq takes it from ~/.pgpass or PGPASSFILE. The waits are bounded: a
    // server that does not answer is given up after the connect timeout, and a connection
    // whose peer vanished is noticed by TCP keepalives instead of hanging a statement.
    QString application = QCoreApplication::applicationName();
    if (application.isEmpty())
        application = QStringLiteral("songbooth");
    QStringList options{QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds),
                        QStringLiteral("application_name=") + quotedValue(application),
                        QStringLiteral("keepalives_idle=10"), QStringLiteral("keepalives_interval=3"),
                        QStringLiteral("keepalives_count=3"), QStringLiteral("tcp_user_timeout=15000"),
                        // Notices ("already exists, skipping") would only clutter the log.
                        QStringLiteral("options=") + quotedValue(QStringLiteral("-c client_min_messages=warning"))};
    for (const QString &option : server_->options)
        options << option.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + quotedValue(option.section(QLatin1Char('='), 1));
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        const QString cause = causeOf(db.lastError());
        throw DbError(QStringLiteral("The catalogue server %1 cannot be used: %2 (%3).")
                          .arg(server_->url, summaryOf(cause), cause)
                          .toStdString());
    }
    lost_ = false;
}

void Database::checkServerSchema() {
    const bool hasVersion = scalar(QStringLiteral("select to_regclass('schema_version') is not null")).toBool();
    if (!hasVersion)
        throw DbError(QStringLiteral("The catalogue server %1 holds no song catalogue (no schema_version table); "
                                     "make one with songadmin --create-catalogue.")
                          .arg(server_->url)
                          .toStdString());
    int version = schemaVersion();
    if (version < kSchemaVersion) {
        upgradeServerCatalogue(*this, version);
        version = schemaVersion();
    }
    if (version != kSchemaVersion)
        throw DbError(QStringLiteral("The catalogue on the server %1 has schema version %2; this program needs version %3.")
                          .arg(server_->url, QString::number(version), QString::number(kSchemaVersion))
                          .toStdString());
}

void Database::ensureConnected() {
    if (!server_ || !lost_)
        return;
    // A server that let the last attempt wait long is not asked again at once: each screen
    // would otherwise stand still for the connect timeout, one after the other.
    constexpr qint64 kSlowAttemptMs = 1000;
    constexpr qint64 kQuietMs = 5000;
    if (last_connect_failure_.isValid() && last_connect_ms_ > kSlowAttemptMs && last_connect_failure_.elapsed() < kQuietMs)
        throw unavailable(lost_cause_);
    QElapsedTimer attempt;
    attempt.start();
    QSqlDatabase db = connection();
    db.close();
    if (!db.open()) {
        last_connect_ms_ = attempt.elapsed();
        last_connect_failure_.start();
        lost_cause_ = causeOf(db.lastError());
        throw unavailable(lost_cause_);
    }
    lost_ = false;
    last_connect_failure_.invalidate();
    qCInfo(lcCatalogue).noquote() << "connected again to the catalogue server" << server_->url;
}

bool Database::lostConnection(const QSqlError &error) {
    if (!server_)
        return false;
    QSqlDatabase db = connection();
    bool lost = !db.isOpen();
    if (!lost) {
        // A statement the server answered with an error of its own (a SQLSTATE outside the
        // connection classes) leaves the connection as it was.
        const QString code = error.nativeErrorCode();
        if (!code.isEmpty() && !code.startsWith(QLatin1String("08")) && !code.startsWith(QLatin1String("57P")))
            return false;
        QSqlQuery probe(db);
        lost = !probe.exec(QStringLiteral("select 1"));
    }
    if (!lost)
        return false;
    lost_ = true;
    lost_cause_ = causeOf(error);
    in_transaction_ = false;
    db.close();
    qCWarning(lcCatalogue).noquote() << "lost the connection to the catalogue server" << server_->url << lost_cause_;
    return true;
}

ServerUnavailable Database::unavailable(const QString &cause) const {
    return ServerUnavailable(QStringLiteral("歌曲库服务器 %1 暂时无法连接,请稍后再试(%2)")
                                 .arg(server_ ? server_->url : file_, cause)
                                 .toStdString());
}

} // namespace catalogue
