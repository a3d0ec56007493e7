/*
 * Copies the singer and song tables from one catalogue into another with their ids unchanged. Rows
 * are read in key order 500 at a time, and each batch is written as one multi-row insert. When the
 * target is a server, its id sequence is then moved past the highest id copied, and past any id
 * the source file once handed out, so later inserts on the server get fresh ids.
 */
#include "catalogue_copy.h"

#include "database.h"

#include <algorithm>
#include <limits>

namespace catalogue {

namespace {

constexpr int kRowsPerStatement = 500;

// Rows are fetched with keyset paging, "key > last order by key", so the first column must be a
// unique integer key. Each query starts after the previous batch's last key instead of using an
// offset.
qint64 copyTable(Database &from, Database &to, const QString &table, const QStringList &columns) {
    // The first column is the key; rows are read in key order, a batch at a time.
    const QString key = columns.first();
    const QString names = columns.join(QStringLiteral(", "));
    const QString select = QStringLiteral("select %1 from %2 where %3 > ? order by %3 limit %4")
                               .arg(names, table, key, QString::number(kRowsPerStatement));
    // For three columns this builds "(?, ?, ?)"; one copy is appended per row.
    const QString tuple = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                          QLatin1Char(')');
    qint64 copied = 0;
    // Starting below every possible key lets the first query include the smallest id.
    qint64 last = std::numeric_limits<qint64>::min();
    for (;;) {
        const Rows rows = from.query(select, {last});
        if (rows.empty())
            break;
        QStringList tuples;
        QVariantList params;
        for (const Row &row : rows) {
            tuples << tuple;
            for (int i = 0; i < columns.size(); ++i)
                params << row.value(i);
        }
        // Singers have 6 columns, so a full batch binds 3000 values in one statement.
        to.execute(QStringLiteral("insert into %1(%2) values %3").arg(table, names, tuples.join(QStringLiteral(", "))), params);
        copied += qint64(rows.size());
        // The key of the last row read becomes the lower bound of the next query. The loop ends
        // when a query returns no rows.
        last = rows.back().integer(key);
    }
    if (to.dialect().isServer()) {
        // The ids copied were written as they are: the server hands out the next ones after
        // them, and after every id the file ever handed out (a deleted row's id stays unused).
        qint64 highest = copied ? last : 0;
        if (!from.dialect().isServer())
            highest = std::max(highest, from.scalar(QStringLiteral("select seq from sqlite_sequence where name = ?"), {table}).toLongLong());
        // setval makes the sequence's next value highest + 1. With 0, nothing was copied or
        // recorded, and the sequence is left alone.
        if (highest > 0)
            to.scalar(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), ?)").arg(table, key), {highest});
    }
    return copied;
}

} // namespace

CopyCounts copySongsAndSingers(Database &from, Database &to) {
    CopyCounts counts;
    // Singers are copied before songs, and each table's count is what copyTable inserted.
    counts.singers = copyTable(from, to, QStringLiteral("singer"),
                               {QStringLiteral("sg_id"), QStringLiteral("sg_name"), QStringLiteral("sg_name_short"),
                                QStringLiteral("sg_kind"), QStringLiteral("sg_picfile"), QStringLiteral("sg_hide")});
    counts.songs = copyTable(from, to, QStringLiteral("song"),
                             {QStringLiteral("s_id"), QStringLiteral("s_name"), QStringLiteral("s_name_short"),
                              QStringLiteral("s_singer"), QStringLiteral("s_language"), QStringLiteral("s_type"),
                              QStringLiteral("s_sing_channel"), QStringLiteral("s_music_channel"), QStringLiteral("s_volume"),
                              QStringLiteral("s_songfile"), QStringLiteral("s_hit"), QStringLiteral("s_property")});
    return counts;
}

} // namespace catalogue
