#include "database.h"
#include "migration.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace catalogue {

// All rows of one query share a single column-name list.
Row::Row(std::shared_ptr<const QStringList> columns, QVariantList values)
    : columns_(std::move(columns)), values_(std::move(values)) {}

const QStringList &Row::columns() const {
    // A default-constructed Row has no list; this static empty list is returned instead.
    static const QStringList none;
    return columns_ ? *columns_ : none;
}

// The search is linear and case-insensitive, and the first match wins if a result repeats a column
// name.
int Row::indexOf(const QString &column) const {
    if (!columns_)
        return -1;
    for (int i = 0; i < columns_->size(); ++i)
        if (columns_->at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Row::value(const QString &column) const { return value(indexOf(column)); }

// Null gives the fallback. A value that is not an integer is read as text and rounded, so "12.6"
// gives 13, while "abc" gives the fallback.
qint64 Row::integer(const QString &column, qint64 fallback) const {
    const QVariant v = value(column);
    if (v.isNull())
        return fallback;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? qint64(qRound64(d)) : fallback;
}

namespace {

QString describe(const QSqlError &error) {
    // The driver's own text is preferred; Qt's combined text is used when the driver gave none.
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return text;
}

void bindAll(QSqlQuery &q, const QVariantList &params) {
    // Values bind by position, in the order of the "?" placeholders.
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
}

// SQLite's primary result codes that tell why a catalogue cannot be used.
enum SqliteCode { kPerm = 3, kBusy = 5, kLocked = 6, kReadOnly = 8, kIoErr = 10, kCorrupt = 11, kCantOpen = 14, kNotADb = 26 };

int sqliteCode(const QSqlError &error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // For example, 266 & 0xff gives 10, kIoErr. A non-numeric code gives -1, which falls to the
    // generic message.
    return ok ? code & 0xff : -1; // an extended code carries its primary code in the low byte
}

// Why SQLite could not open or write its files beside the catalogue: a path in the way of a
// journal file, a read-only folder or a read-only file.
QString fileProblem(const QString &file, const QString &sqliteText) {
    // Journal companions are checked first, because a folder named like one blocks SQLite whatever
    // the permissions are.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QFileInfo companion(file + QLatin1String(suffix));
        if (companion.exists() && !companion.isFile())
            return QStringLiteral("The catalogue %1 cannot be used: %2 is a folder, where the catalogue keeps a "
                                  "journal file of its own; move it away (%3).")
                .arg(file, companion.filePath(), sqliteText);
    }
    const QFileInfo info(file);
    const QFileInfo folder(info.absolutePath());
    // The folder is checked before the file: even a writable file fails if its journal files
    // cannot be created beside it.
    if (!folder.isWritable())
        return QStringLiteral("The catalogue %1 cannot be used: its folder %2 is read-only, and the catalogue "
                              "needs to make its journal files (%3-wal, %3-shm) there (%4).")
            .arg(file, folder.filePath(), info.fileName(), sqliteText);
    if (!info.isWritable())
        return QStringLiteral("The catalogue %1 is a read-only file; the programs need to write it (%2).")
            .arg(file, sqliteText);
    // This is reached when none of the checks above explains the failure.
    return QStringLiteral("The catalogue %1 cannot be used: its journal files beside it cannot be made or "
                          "written (%2).")
        .arg(file, sqliteText);
}

// The start-up message for a catalogue whose first statements failed with `error`.
QString unusableCatalogue(const QString &file, const QSqlError &error, std::chrono::milliseconds busyTimeout) {
    const QString text = describe(error);
    // The message is chosen by primary code. Busy and locked quote the timeout that was waited
    // out.
    switch (sqliteCode(error)) {
    case kNotADb:
        return QStringLiteral("The catalogue %1 is not a database: %2").arg(file, text);
    case kBusy:
    case kLocked:
        return QStringLiteral("The catalogue %1 is locked by another program and stayed locked for %2 ms (%3); "
                              "close that program or try again.")
            .arg(file)
            .arg(busyTimeout.count())
            .arg(text);
    case kPerm:
    case kReadOnly:
    case kIoErr:
    case kCantOpen:
        return fileProblem(file, text);
    case kCorrupt:
        return QStringLiteral("The catalogue %1 is damaged: %2").arg(file, text);
    default:
        return QStringLiteral("The catalogue %1 cannot be opened: %2").arg(file, text);
    }
}

// A statement that only reads may be run twice without changing anything.
bool isReadOnly(const QString &sql) {
    // Only the first 8 characters after leading whitespace are looked at. A statement starting
    // with "with" counts as not read-only, so it is never retried.
    const QString head = sql.trimmed().left(8).toLower();
    return head.startsWith(QLatin1String("select")) || head.startsWith(QLatin1String("explain"));
}

} // namespace

// The UUID makes each object's name unique in Qt's process-wide connection registry, so several
// catalogues can be open at once.
Database::Database(const QString &file, std::chrono::milliseconds busyTimeout)
    : file_(file), connection_name_(QStringLiteral("catalogue-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      busy_timeout_(busyTimeout) {}

Database::Database(const ServerAddress &server)
    : dialect_(Dialect::postgres()), server_(server),
      connection_name_(QStringLiteral("catalogue-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

// The inner scope releases this QSqlDatabase handle before removeDatabase. Qt warns when a
// connection is removed while a handle to it still exists.
Database::~Database() {
    {
        QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection_name_);
}

void Database::openConnection() {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name_);
    db.setDatabaseName(file_);
    // The busy timeout is set as a connect option, so every statement on this connection waits
    // that long for a lock.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busy_timeout_.count()));
    if (!db.open())
        throw DbError(QStringLiteral("Cannot open the catalogue %1: %2").arg(file_, describe(db.lastError())).toStdString());
    // Engine-specific tuning stays inside this service. The log is synced at every commit
    // (FULL): a guest's order, once the key shows it, survives a power cut; with NORMAL the
    // commits since the last checkpoint could be taken back. It costs a few milliseconds a commit.
    if (db.driverName() == QLatin1String("QSQLITE")) {
        QSqlQuery q(db);
        for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=OFF"}) {
            if (!q.exec(QString::fromLatin1(pragma)))
                throw DbError(unusableCatalogue(file_, q.lastError(), busy_timeout_).toStdString());
        }
    }
}

// The checks run in order: exists, readable file, non-empty. An empty file would otherwise open as
// a new, empty database.
std::unique_ptr<Database> Database::open(const QString &file, std::chrono::milliseconds busyTimeout) {
    const QFileInfo info(file);
    if (!info.exists())
        throw DbError(QStringLiteral("The catalogue %1 is missing.").arg(file).toStdString());
    if (!info.isFile() || !info.isReadable())
        throw DbError(QStringLiteral("The catalogue %1 cannot be read.").arg(file).toStdString());
    if (info.size() == 0)
        throw DbError(QStringLiteral("The catalogue %1 is an empty file, not a catalogue.").arg(file).toStdString());
    std::unique_ptr<Database> db(new Database(file, busyTimeout));
    db->openConnection();
    const int version = db->openingSchemaVersion();
    // Version 0 means the file never had a catalogue schema. With kSchemaVersion 4, version 3 is
    // upgraded in place and version 5 is refused.
    if (version == 0)
        throw DbError(QStringLiteral("The catalogue %1 is a database but not a song catalogue (it has no schema version).")
                          .arg(file)
                          .toStdString());
    if (version < kSchemaVersion)
        upgradeCatalogueFile(*db, version);
    else if (version != kSchemaVersion)
        throw DbError(QStringLiteral("The catalogue %1 has schema version %2; this program needs version %3.")
                          .arg(file, QString::number(version), QString::number(kSchemaVersion))
                          .toStdString());
    return db;
}

// No file or schema checks are made; SQLite creates the file if it is missing.
std::unique_ptr<Database> Database::openForCreate(const QString &file) {
    std::unique_ptr<Database> db(new Database(file, kBusyTimeout));
    db->openConnection();
    return db;
}

// false means the connection is looked up but not opened again.
QSqlDatabase Database::connection() const { return QSqlDatabase::database(connection_name_, false); }

int Database::openingSchemaVersion() {
    QSqlQuery q(connection());
    if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
        return q.value(0).toInt();
    // An exec failure with no valid error, or with code 26, both mean the file is not a database.
    if (sqliteCode(q.lastError()) == kNotADb || !q.lastError().isValid())
        throw DbError(QStringLiteral("The catalogue %1 is not a database.").arg(file_).toStdString());
    throw DbError(unusableCatalogue(file_, q.lastError(), busy_timeout_).toStdString());
}

int Database::schemaVersion() {
    QSqlQuery q(connection());
    // The version query comes from the dialect, so the same call works on a file and on a server.
    if (!q.exec(dialect_.schemaVersionQuery()) || !q.next())
        throw DbError(QStringLiteral("Cannot read the schema version of %1: %2").arg(name(), describe(q.lastError())).toStdString());
    return q.value(0).toInt();
}

QSqlQuery Database::run(const QString &sql, const QVariantList &params, bool forwardOnly) {
    // A statement that finds the server connection gone is run once more on a new connection
    // when that cannot do it twice: when it never reached the server (the prepare step
    // failed), or when it only reads. Inside a transaction the transaction is gone with the
    // connection, so nothing is run again.
    for (int attempt = 0;; ++attempt) {
        ensureConnected();
        // again is true only on the first attempt outside a transaction, so a statement runs at
        // most twice.
        const bool again = attempt == 0 && !in_transaction_;
        QSqlQuery q(connection());
        q.setForwardOnly(forwardOnly);
        if (!q.prepare(sql)) {
            const QSqlError error = q.lastError();
            // A failed prepare never reached the server, so retrying it cannot apply anything
            // twice.
            if (lostConnection(error)) {
                if (again)
                    continue;
                throw unavailable(causeOf(error));
            }
            throw DbError(QStringLiteral("Catalogue statement refused: %1 (%2)").arg(describe(error), sql).toStdString());
        }
        bindAll(q, params);
        if (!q.exec()) {
            const QSqlError error = q.lastError();
            if (lostConnection(error)) {
                // After exec the statement may have taken effect, so only reads are retried.
                if (again && isReadOnly(sql))
                    continue;
                throw unavailable(causeOf(error));
            }
            throw DbError(QStringLiteral("Catalogue statement failed: %1 (%2)").arg(describe(error), sql).toStdString());
        }
        // Only statements that succeed through run are counted.
        ++statements_run_;
        return q;
    }
}

int Database::execute(const QString &sql, const QVariantList &params) {
    return run(sql, params).numRowsAffected();
}

qint64 Database::insert(const QString &sql, const QVariantList &params) {
    // SQLite reports the new id through lastInsertId. A server needs the statement rewritten by
    // the dialect to return its key, and an empty rewrite means the table has none.
    if (!dialect_.isServer())
        return run(sql, params).lastInsertId().toLongLong();
    const QString returning = dialect_.insertReturningKey(sql);
    if (returning.isEmpty())
        throw DbError(QStringLiteral("Catalogue insert into a table without a key: %1").arg(sql).toStdString());
    QSqlQuery q = run(returning, params);
    // If the rewritten statement returns no row, the result is 0.
    return q.next() ? q.value(0).toLongLong() : 0;
}

Rows Database::query(const QString &sql, const QVariantList &params) {
    // Forward-only lets the driver skip caching rows, since they are read once into Rows.
    QSqlQuery q = run(sql, params, true);
    const QSqlRecord record = q.record();
    auto columns = std::make_shared<QStringList>();
    for (int i = 0; i < record.count(); ++i)
        columns->append(record.fieldName(i));
    Rows rows;
    while (q.next()) {
        QVariantList values;
        values.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            values.append(q.value(i));
        rows.emplace_back(columns, std::move(values));
    }
    // next() also returns false on a fetch error, so the error is checked after the loop.
    if (q.lastError().isValid())
        throw DbError(QStringLiteral("Catalogue query failed: %1 (%2)").arg(describe(q.lastError()), sql).toStdString());
    return rows;
}

std::optional<Row> Database::queryOne(const QString &sql, const QVariantList &params) {
    // The whole result is fetched; only the first row is kept.
    Rows rows = query(sql, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

QVariant Database::scalar(const QString &sql, const QVariantList &params) {
    const auto row = queryOne(sql, params);
    return row ? row->value(0) : QVariant();
}

Page Database::queryPage(const QString &sql, const QVariantList &params, int page, int pageSize) {
    Page result;
    // The caller's SQL is wrapped as a subquery to count its rows with the same parameters.
    result.total = scalar(QStringLiteral("select count(*) from (%1) counted").arg(sql), params).toLongLong();
    if (result.total == 0) {
        // An empty result runs no second query: page is at least 1 and page_count stays 0.
        result.page = page < 1 ? 1 : page;
        return result;
    }
    // For example, total 17 and pageSize 8 give 3 pages. Asking for page 5 clamps to 3, offset 16,
    // which returns one row.
    result.page_count = int((result.total + pageSize - 1) / pageSize);
    result.page = std::clamp(page, 1, result.page_count);
    QVariantList withLimit = params;
    // Limit and offset are bound after the caller's own values, matching the appended
    // placeholders.
    withLimit << pageSize << qint64(result.page - 1) * pageSize;
    result.rows = query(sql + QStringLiteral(" limit ? offset ?"), withLimit);
    return result;
}

void Database::executeScript(const QString &script) {
    // Statements end with ";" at the end of a line; "--" lines are comments. A trigger's
    // body holds statements of its own and ends only at its "end;" line.
    // PostgreSQL function bodies run between "$$" marks and end with "$$;".
    ensureConnected();
    QString statement;
    bool inTrigger = false;
    bool inBody = false;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Blank and "--" lines are dropped outside a $$ body but kept inside one.
        if (!inBody && (trimmed.startsWith(QLatin1String("--")) || trimmed.isEmpty()))
            continue;
        if (statement.isEmpty())
            inTrigger = trimmed.startsWith(QLatin1String("create trigger"), Qt::CaseInsensitive) && !dialect_.isServer();
        // An odd number of "$$" on a line opens or closes a function body, during which no
        // statement can end.
        if (line.count(QLatin1String("$$")) % 2 == 1)
            inBody = !inBody;
        statement += line + QLatin1Char('\n');
        const bool ends = inBody ? false
                          : inTrigger ? trimmed.compare(QLatin1String("end;"), Qt::CaseInsensitive) == 0
                                      : trimmed.endsWith(QLatin1Char(';'));
        if (ends) {
            QSqlQuery q(connection());
            if (!q.exec(statement)) {
                const QSqlError error = q.lastError();
                if (lostConnection(error))
                    throw unavailable(causeOf(error));
                throw DbError(QStringLiteral("Catalogue script failed: %1 (%2)").arg(describe(error), statement).toStdString());
            }
            statement.clear();
        }
    }
    // Text left after the last line means a statement never found its end.
    if (!statement.trimmed().isEmpty())
        throw DbError(QStringLiteral("Catalogue script ends inside a statement: %1").arg(statement).toStdString());
}

void Database::executeMany(const QString &sql, const std::vector<QVariantList> &rows) {
    ensureConnected();
    QSqlQuery q(connection());
    // The statement is prepared once and re-bound for each row. It is not retried and is not
    // counted in statementsRun.
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("Catalogue statement refused: %1 (%2)").arg(describe(q.lastError()), sql).toStdString());
    for (const QVariantList &params : rows) {
        bindAll(q, params);
        if (!q.exec())
            throw DbError(QStringLiteral("Catalogue statement failed: %1 (%2)").arg(describe(q.lastError()), sql).toStdString());
    }
}

void Database::begin() {
    for (int attempt = 0;; ++attempt) {
        ensureConnected();
        QSqlDatabase db = connection();
        QSqlError error;
        if (db.driverName() == QLatin1String("QSQLITE")) {
            // The write lock is taken at once, waiting up to the busy timeout while another program
            // writes. A transaction begun without it reads first and asks for the lock at its first
            // write; if another program wrote in between, its view is stale, waiting cannot help,
            // and SQLite refuses at once with "database is locked".
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
                error = q.lastError();
        } else if (!db.transaction()) {
            error = db.lastError();
        }
        if (!error.isValid())
            break;
        if (lostConnection(error)) {
            // A retry happens only on the first attempt, since nothing had begun when the
            // connection was found lost.
            if (attempt == 0)
                continue; // nothing had begun
            throw unavailable(causeOf(error));
        }
        throw DbError(QStringLiteral("Cannot begin a transaction on %1: %2").arg(name(), describe(error)).toStdString());
    }
    // The flag is set only after the transaction actually began.
    in_transaction_ = true;
}

void Database::commit() {
    // The flag is cleared before committing, so even a failed commit leaves run free to retry
    // later reads.
    in_transaction_ = false;
    if (!connection().commit()) {
        const QSqlError error = connection().lastError();
        if (lostConnection(error))
            throw unavailable(causeOf(error));
        throw DbError(QStringLiteral("Cannot commit to %1: %2").arg(name(), describe(error)).toStdString());
    }
}

void Database::rollback() {
    in_transaction_ = false;
    // When lost_ is set, no rollback is sent, since the transaction went with the broken
    // connection.
    if (!lost_)
        connection().rollback();
}

void Database::transaction(const std::function<void()> &work) {
    begin();
    try {
        work();
    } catch (...) {
        rollback();
        throw;
    }
    // commit stays outside the try, so a failing commit is not followed by a rollback.
    commit();
}

} // namespace catalogue
