#pragma once
// The catalogue's database service: the one place that opens connections and runs SQL.
// Every statement takes its values as bound parameters ("?" placeholders); no value is
// ever pasted into SQL text. Errors are thrown as DbError and never swallowed here.

#include "dialect.h"
#include "house_settings.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace catalogue {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// The catalogue server cannot be reached just now. The message names the server; the next
// use of the catalogue tries to connect again.
class ServerUnavailable : public DbError {
public:
    using DbError::DbError;
};

// One result row; values are read by column name (case-insensitive, as the catalogue's
// SQL is) or by position.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> columns, QVariantList values);

    QVariant value(const QString &column) const;
    QVariant value(int index) const { return index >= 0 && index < values_.size() ? values_[index] : QVariant(); }
    bool has(const QString &column) const { return indexOf(column) >= 0; }
    bool isNull(const QString &column) const { return value(column).isNull(); }
    // Integer value; `fallback` when the field is empty or not a number.
    qint64 integer(const QString &column, qint64 fallback = 0) const;
    QString text(const QString &column) const { return value(column).toString(); }
    int size() const { return int(values_.size()); }
    const QStringList &columns() const;

private:
    int indexOf(const QString &column) const;
    std::shared_ptr<const QStringList> columns_;
    QVariantList values_;
};

using Rows = std::vector<Row>;

// One page of a result: rows 8(page-1)+1 .. 8*page, the page actually shown (clamped to
// the last page when the result shrank) and the number of pages (0 for an empty result).
struct Page {
    Rows rows;
    int page = 1;
    int page_count = 0;
    qint64 total = 0;
};

class Database {
public:
    // Version of the schema that this code reads and writes (PRAGMA user_version on SQLite,
    // the table schema_version on a server). Older catalogues are brought up to it on opening.
    static constexpr int kSchemaVersion = 4;

    // How long a statement waits for a catalogue that another program holds locked.
    static constexpr std::chrono::milliseconds kBusyTimeout{5000};

    // Opens an existing catalogue. Throws DbError with a message naming the file and the
    // cause when it is missing, not a database, of another schema version, locked by another
    // program for longer than `busyTimeout`, or in a folder where its journal files cannot
    // be made. A file of an older version is upgraded in place first (see migration.h).
    static std::unique_ptr<Database> open(const QString &file, std::chrono::milliseconds busyTimeout = kBusyTimeout);
    // Opens (creating if needed) a file without checking its schema; used to build catalogues.
    static std::unique_ptr<Database> openForCreate(const QString &file);
    // Opens the house catalogue on a PostgreSQL server. Throws DbError with one message naming
    // the server and the cause when it cannot be reached, refuses the login, has no such
    // database, or holds no catalogue of this version. Never waits longer than the connect
    // timeout.
    static std::unique_ptr<Database> openServer(const ServerAddress &server);
    // Connects without checking the schema; used to build the house catalogue.
    static std::unique_ptr<Database> openServerForCreate(const ServerAddress &server);
    // Seconds a connection attempt to the server may take at most.
    static constexpr int kConnectTimeoutSeconds = 4;

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Prepares and runs one statement with its bound values and returns the executed query,
    // for a Qt model that reads its rows (read-only grids). Throws DbError naming the statement.
    QSqlQuery run(const QString &sql, const QVariantList &params = {}, bool forwardOnly = false);
    // Runs an insert, update or delete; returns the number of rows changed.
    int execute(const QString &sql, const QVariantList &params = {});
    // Runs an insert and returns the new row's id.
    qint64 insert(const QString &sql, const QVariantList &params = {});
    Rows query(const QString &sql, const QVariantList &params = {});
    std::optional<Row> queryOne(const QString &sql, const QVariantList &params = {});
    // The value of the first column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Page `page` (1-based) of `sql` with `pageSize` rows a page. `sql` must not end in LIMIT.
    Page queryPage(const QString &sql, const QVariantList &params, int page, int pageSize = 8);
    // Runs a script of statements separated by ";" lines (schema files). Statements are run
    // as they stand, unprepared: a script holds no values.
    void executeScript(const QString &script);
    // Runs one prepared statement once for each parameter list (bulk loads).
    void executeMany(const QString &sql, const std::vector<QVariantList> &rows);

    // Runs `work` inside one transaction; commits when it returns, rolls back when it throws.
    void transaction(const std::function<void()> &work);
    // Explicit transaction control, for work that spans UI events (a cancellable scan).
    void begin();
    void commit();
    void rollback();

    // The connection, for Qt models that need one (read-only grids). Run no SQL text on it
    // outside this folder.
    QSqlDatabase connection() const;
    QString fileName() const { return file_; }
    // The catalogue for messages: the file, or the server's address.
    QString name() const { return server_ ? server_->url : file_; }
    const Dialect &dialect() const { return dialect_; }
    int schemaVersion();
    // The engine's plan of `sql` with its values, one line a step (SQLite's EXPLAIN QUERY
    // PLAN details, PostgreSQL's EXPLAIN lines); for tests and benchmarks.
    QStringList plan(const QString &sql, const QVariantList &params = {});
    // How many prepared statements this service has run (each a round trip or more to a
    // server), for tests that check how a list is read.
    qint64 statementsRun() const { return statements_run_; }

private:
    Database(const QString &file, std::chrono::milliseconds busyTimeout);
    void openConnection();
    // The schema version read while opening: a failure says why the file cannot be used.
    int openingSchemaVersion();
    explicit Database(const ServerAddress &server);
    // Server connections: (re)connects, throwing DbError (at start-up) or ServerUnavailable.
    void connectServer();
    void ensureConnected();
    // After a failed statement: whether the server connection is gone (then it is closed,
    // and the next use connects again).
    bool lostConnection(const QSqlError &error);
    // The error a use of a lost server connection raises, and libpq's words for a failure.
    ServerUnavailable unavailable(const QString &cause) const;
    static QString causeOf(const QSqlError &error);
    void checkServerSchema();

    Dialect dialect_;
    QString file_;
    std::optional<ServerAddress> server_;
    QString connection_name_;
    std::chrono::milliseconds busy_timeout_;
    bool in_transaction_ = false;
    bool lost_ = false;                 // the server connection broke; reconnect before the next statement
    QString lost_cause_;
    QElapsedTimer last_connect_failure_; // when the last reconnection failed, and how long it took
    qint64 last_connect_ms_ = 0;
    qint64 statements_run_ = 0;
};

} // namespace catalogue
