/*
 * Reads and sets a table view's current row through its first-column index, ignoring rows outside
 * the model, and sets column widths from twips, one per column from column 0.
 */
#include "grid_rows.h"

#include <QHeaderView>

namespace admin {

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

void setColumnWidthsTwips(QTableView &view, std::initializer_list<int> widths) {
    int column = 0;
    for (int w : widths)
        view.setColumnWidth(column++, twips(w));
}

} // namespace admin
