/*
 * Builds the SQL fragments whose text differs between the embedded SQLite file and the PostgreSQL
 * server. Each method picks its form by isServer() and returns text for callers to splice into
 * their own statements, with "?" placeholders or caller-given expressions left in place.
 */
#include "dialect.h"

#include <QRegularExpression>

namespace catalogue {

QString Dialect::likePrefix(const QString &column, bool useIndex) const {
    // Appending "|| ''" turns the column into an expression that no index is built on, so the
    // planner cannot serve this match from the column's own index.
    const QString operand = useIndex ? column : QStringLiteral("(%1 || '')").arg(column);
    if (isServer()) {
        // Matched through an expression index on lower(column) (text_pattern_ops).
        return QStringLiteral("lower(%1) like lower(?) escape '\\'").arg(operand);
    }
    // The columns compare NOCASE, so SQLite's LIKE reads them through their own index.
    return QStringLiteral("%1 like ? escape '\\'").arg(operand);
}

QString Dialect::now() const {
    if (isServer())
        return QStringLiteral("clock_timestamp()");
    // The text form "yyyy-MM-dd HH:mm:ss.zzz" in local time, as the queue has always stored it.
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
}

QString Dialect::moveTime() const {
    if (isServer()) {
        // greatest() skips a NULL argument, so a room with no queue rows simply gets the clock.
        return QStringLiteral("greatest(clock_timestamp(), "
                              "(select max(v_firsttime) + interval '1 microsecond' from vod where v_room = ?))");
    }
    // SQLite's max() yields NULL when any argument is NULL, hence the coalesce to '', which sorts
    // below any date text so the clock wins. Example: the room's latest move at 12:00:00.500, with
    // the clock also reading 12:00:00.500, gives 12:00:00.501.
    return QStringLiteral("max(%1, coalesce((select strftime('%Y-%m-%d %H:%M:%f', max(v_firsttime), '+0.001 seconds') "
                          "from vod where v_room = ?), ''))")
        .arg(now());
}

QString Dialect::insertReturningKey(const QString &insert) const {
    if (!isServer())
        return insert;
    static const QRegularExpression table(QStringLiteral("^\\s*insert\\s+into\\s+(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // A statement that does not start with "insert into" matches nothing and gives an empty name.
    const QString name = table.match(insert).captured(1).toLower();
    QString key;
    if (name == QLatin1String("song"))
        key = QStringLiteral("s_id");
    else if (name == QLatin1String("singer"))
        key = QStringLiteral("sg_id");
    else if (name == QLatin1String("vod"))
        key = QStringLiteral("v_id");
    // An empty QString for any other table or for an unrecognised statement.
    if (key.isEmpty())
        return {};
    return insert + QStringLiteral(" returning ") + key;
}

QString Dialect::integerOf(const QString &text) const {
    // At most 18 digits after leading zeros: the value always fits, and no catalogue id is longer.
    if (isServer()) {
        return QStringLiteral("case when (%1)::text ~ '^[ \\t\\n\\v\\f\\r]*[+-]?0*[0-9]{1,18}[ \\t\\n\\v\\f\\r]*$' "
                              "then cast(btrim((%1)::text, E' \\t\\n\\x0b\\f\\r') as bigint) end")
            .arg(text);
    }
    const QString trimmed = QStringLiteral("trim(%1, char(32, 9, 10, 11, 12, 13))").arg(text);
    const QString digits = QStringLiteral("ltrim(%1, '+-')").arg(trimmed);
    // Example: " +0042 " trims to "+0042". Its digits "0042" hold only 0-9, one sign was stripped,
    // and "42" has 2 digits, so it casts to 42. "--5" loses two signs and gives NULL.
    return QStringLiteral("case when %2 <> '' and %2 not glob '*[^0-9]*' and length(%1) - length(%2) <= 1 "
                          "and length(ltrim(%2, '0')) <= 18 then cast(%1 as integer) end")
        .arg(trimmed, digits);
}

QString Dialect::inSubquery(const QString &column, const QString &subquery) const {
    return (isServer() ? QStringLiteral("%1 = any(array(%2))") : QStringLiteral("%1 in (%2)")).arg(column, subquery);
}

QString Dialect::commaPosition(const QString &text) const {
    return (isServer() ? QStringLiteral("strpos(%1, ',')") : QStringLiteral("instr(%1, ',')")).arg(text);
}

QString Dialect::schemaVersionQuery() const {
    return isServer() ? QStringLiteral("select max(version) from schema_version") : QStringLiteral("pragma user_version");
}

QString Dialect::explainPrefix() const {
    return isServer() ? QStringLiteral("explain ") : QStringLiteral("explain query plan ");
}

} // namespace catalogue
