/*
 * Reads text files compiled into the program as Qt resources under ":/catalogue/" and fails
 * start-up with StartupError when one is absent. It also parses the tab-separated pinyin table
 * from one of those files and inserts it into the spell table, many rows per statement.
 */
#include "builtin_files.h"

#include "database.h"
#include "settings.h"

#include <QFile>

namespace catalogue {

QString builtinText(const QString &name) {
    const QString path = QStringLiteral(":/catalogue/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StartupError(QStringLiteral("The program's built-in file %1 is missing.").arg(path).toStdString());
    return QString::fromUtf8(file.readAll());
}

int loadSpellings(Database &db) {
    // spell.tsv: "character<TAB>pinyin" lines; "#" lines are comments.
    std::vector<std::pair<QString, QString>> rows;
    // SkipEmptyParts drops blank lines, so a trailing newline or an empty line yields no row.
    const QStringList lines = builtinText(QStringLiteral("spell.tsv")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line with no tab (-1) or one starting with a tab (empty character field) is skipped
        // silently.
        if (tab <= 0)
            continue;
        // Only the pinyin is trimmed, which also strips a "\r" left by CRLF line ends.
        rows.emplace_back(line.left(tab), line.mid(tab + 1).trimmed());
    }
    // One statement per row costs a round trip each on a server: 500 rows a statement.
    constexpr size_t kBatch = 500;
    for (size_t first = 0; first < rows.size(); first += kBatch) {
        // For example, 1203 rows give batches of 500, 500 and 203.
        const size_t count = std::min(kBatch, rows.size() - first);
        QStringList tuples;
        QVariantList params;
        for (size_t i = first; i < first + count; ++i) {
            tuples << QStringLiteral("(?, ?)");
            params << rows[i].first << rows[i].second;
        }
        db.execute(QStringLiteral("insert into spell(word, spell) values ") + tuples.join(QStringLiteral(", ")), params);
    }
    return int(rows.size());
}

} // namespace catalogue
