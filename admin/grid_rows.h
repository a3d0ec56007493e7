#pragma once
// Helpers for the forms' read-only grids: a QSqlQueryModel filled completely, its rows read
// by column name, the current row found and set by id, and the prefix search both forms use.

#include <QSqlQueryModel>
#include <QTableView>
#include <QVariant>

#include <optional>

namespace admin {

// Loads `query` into `model` and reads every row (so the count and the search see them all).
void fillModel(QSqlQueryModel &model, QSqlQuery &&query);

QVariant cellOf(const QSqlQueryModel &model, int row, const QString &column);

// The current row of `view`, or -1.
int currentRowOf(const QTableView &view);
void setCurrentRow(QTableView &view, int row);
// The row whose `column` holds `id`, or -1.
int rowWithId(const QSqlQueryModel &model, const QString &column, qint64 id);

// The next row, after the current one, whose `column` begins with `prefix` (case-sensitive),
// walking to the end without wrapping; the first row when none does; -1 for an empty grid.
int searchFromNext(const QSqlQueryModel &model, int currentRow, const QString &column, const QString &prefix);

// Column widths given in twips (15 to a pixel).
void setColumnWidthsTwips(QTableView &view, std::initializer_list<int> twips);

// Twips of the forms' design to pixels.
constexpr int px(int twips) { return (twips + 7) / 15; }

} // namespace admin
