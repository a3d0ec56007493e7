// The engine's plan of a statement, for the tests and benchmarks that check that every list
// reads through an index.

#include "database.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

namespace catalogue {

QStringList Database::plan(const QString &sql, const QVariantList &params) {
    QStringList lines;
    if (!dialect_.isServer()) {
        for (const Row &step : query(dialect_.explainPrefix() + sql, params))
            lines << step.text(QStringLiteral("detail"));
        return lines;
    }
    // PostgreSQL cannot prepare an EXPLAIN: the values are written into the text, each in
    // the driver's own quoting (a "?" inside a quoted literal is text, not a value).
    ensureConnected();
    QString text;
    int next = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted) {
            const QVariant value = params.value(next++);
            QSqlField field(QString(), value.metaType());
            field.setValue(value);
            text += connection().driver()->formatValue(field);
        } else {
            text += c;
        }
    }
    QSqlQuery q(connection());
    if (!q.exec(dialect_.explainPrefix() + text))
        throw DbError(QStringLiteral("Cannot explain the statement: %1 (%2)").arg(causeOf(q.lastError()), text).toStdString());
    while (q.next())
        lines << q.value(0).toString();
    return lines;
}

} // namespace catalogue
