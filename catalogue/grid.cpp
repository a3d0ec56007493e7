/*
 * Fills a QSqlQueryModel completely and reads its cells by column name, finds a row by id, and
 * runs a forward prefix search.
 */
#include "grid.h"

#include <QSqlRecord>

namespace catalogue {

void Grid::load(QSqlQuery &&query) {
    setQuery(std::move(query));
    // QSqlQueryModel fetches rows in batches, so without this loop rowCount() and the searches
    // would see only the first batch.
    while (canFetchMore())
        fetchMore();
}

QVariant Grid::cell(int row, const QString &column) const {
    if (row < 0 || row >= rowCount())
        return {};
    return record(row).value(column);
}

int Grid::rowWithId(const QString &column, qint64 id) const {
    for (int row = 0; row < rowCount(); ++row)
        if (record(row).value(column).toLongLong() == id)
            return row;
    return -1;
}

int Grid::searchFromNext(int currentRow, const QString &column, const QString &prefix) const {
    const int rows = rowCount();
    if (rows == 0)
        return -1;
    int start = currentRow < 0 ? 0 : currentRow;
    // Example: with 5 rows, currentRow 2 starts the search at row 3, and currentRow 4 starts it at
    // row 0.
    start = start + 1 >= rows ? 0 : start + 1;
    for (int row = start; row < rows; ++row)
        if (record(row).value(column).toString().startsWith(prefix, Qt::CaseSensitive))
            return row;
    return 0;
}

} // namespace catalogue
