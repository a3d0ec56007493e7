#pragma once
// A read-only grid of catalogue rows for the staff forms: a table model filled completely (so
// the count and the search see every row), its cells read by column name, a row found by id,
// and the forms' prefix search. The forms see this model only; the statements behind it stay
// in the catalogue.

#include <QSqlQueryModel>
#include <QVariant>

namespace catalogue {

class Grid : public QSqlQueryModel {
    Q_OBJECT
public:
    using QSqlQueryModel::QSqlQueryModel;

    // Replaces the rows with those of an executed statement and reads them all.
    void load(QSqlQuery &&query);
    // The cell of `row` in the column named `column`; empty outside the grid.
    QVariant cell(int row, const QString &column) const;
    // The row whose `column` holds `id`, or -1.
    int rowWithId(const QString &column, qint64 id) const;
    // The next row after `currentRow` whose `column` begins with `prefix` (case-sensitive),
    // walking to the end without wrapping; the first row when none does; -1 for an empty grid.
    int searchFromNext(int currentRow, const QString &column, const QString &prefix) const;
};

} // namespace catalogue
