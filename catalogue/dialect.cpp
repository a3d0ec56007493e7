#include "dialect.h"

#include <QRegularExpression>

namespace catalogue {

QString Dialect::likePrefix(const QString &column, bool useIndex) const {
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
        return QStringLiteral("greatest(clock_timestamp(), "
                              "(select max(v_firsttime) + interval '1 microsecond' from vod where v_room = ?))");
    }
    return QStringLiteral("max(%1, coalesce((select strftime('%Y-%m-%d %H:%M:%f', max(v_firsttime), '+0.001 seconds') "
                          "from vod where v_room = ?), ''))")
        .arg(now());
}

QString Dialect::insertReturningKey(const QString &insert) const {
    if (!isServer())
        return insert;
    static const QRegularExpression table(QStringLiteral("^\\s*insert\\s+into\\s+(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString name = table.match(insert).captured(1).toLower();
    QString key;
    if (name == QLatin1String("song"))
        key = QStringLiteral("s_id");
    else if (name == QLatin1String("singer"))
        key = QStringLiteral("sg_id");
    else if (name == QLatin1String("vod"))
        key = QStringLiteral("v_id");
    if (key.isEmpty())
        return {};
    return insert + QStringLiteral(" returning ") + key;
}

QString Dialect::schemaVersionQuery() const {
    return isServer() ? QStringLiteral("select max(version) from schema_version") : QStringLiteral("pragma user_version");
}

QString Dialect::explainPrefix() const {
    return isServer() ? QStringLiteral("explain ") : QStringLiteral("explain query plan ");
}

} // namespace catalogue
