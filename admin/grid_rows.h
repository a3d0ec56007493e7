#pragma once
// Helpers for the forms' read-only grids: the current row found and set, and column widths
// given in the forms' design units. The rows themselves are a catalogue::Grid.

#include "ui/twips.h"

#include <QTableView>

#include <initializer_list>

namespace admin {

using ui::twips;

// The current row of `view`, or -1.
int currentRowOf(const QTableView &view);
void setCurrentRow(QTableView &view, int row);

// Column widths given in twips.
void setColumnWidthsTwips(QTableView &view, std::initializer_list<int> widths);

} // namespace admin
