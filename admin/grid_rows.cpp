#include "grid_rows.h"

#include <QHeaderView>
#include <QSqlRecord>

namespace admin {

void fillModel(QSqlQueryModel &model, QSqlQuery &&query) {
    model.setQuery(std::move(query));
    while (model.canFetchMore())
        model.fetchMore();
}

QVariant cellOf(const QSqlQueryModel &model, int row, const QString &column) {
    if (row < 0 || row >= model.rowCount())
        return {};
    return model.record(row).value(column);
}

int currentRowOf(const QTableView &view) {
    const QModelIndex index = view.currentIndex();
    return index.isValid() ? index.row() : -1;
}

void setCurrentRow(QTableView &view, int row) {
    QAbstractItemModel *model = view.model();
    if (!model || row < 0 || row >= model->rowCount())
        return;
    view.setCurrentIndex(model->index(row, 0));
    view.scrollTo(model->index(row, 0));
}

int rowWithId(const QSqlQueryModel &model, const QString &column, qint64 id) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.record(row).value(column).toLongLong() == id)
            return row;
    return -1;
}

int searchFromNext(const QSqlQueryModel &model, int currentRow, const QString &column, const QString &prefix) {
    const int rows = model.rowCount();
    if (rows == 0)
        return -1;
    int start = currentRow < 0 ? 0 : currentRow;
    start = start + 1 >= rows ? 0 : start + 1;
    for (int row = start; row < rows; ++row)
        if (model.record(row).value(column).toString().startsWith(prefix, Qt::CaseSensitive))
            return row;
    return 0;
}

void setColumnWidthsTwips(QTableView &view, std::initializer_list<int> twips) {
    int column = 0;
    for (int w : twips)
        view.setColumnWidth(column++, px(w));
}

} // namespace admin
