/*
 * Helpers for the forms: a read-only grid that selects one whole row at a time, choosing a radio
 * option by index (or none), and sizing a form at the top centre of the primary screen.
 */
#include "form_controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QTableView>

namespace admin {

QTableView *makeGrid(QWidget *parent, QAbstractItemModel *model) {
    auto *grid = named(new QTableView(parent), QStringLiteral("DataGrid1"));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

void checkOption(QButtonGroup *group, int index) {
    if (QAbstractButton *b = group->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while every button is cleared and then restored.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

void placeAtTopCentre(QWidget *form, int widthTwips, int minHeightTwips) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int width = twips(widthTwips);
    // The height is the screen's available height less 500 twips, but never less than
    // minHeightTwips.
    form->resize(width, std::max(twips(minHeightTwips), screen.height() - twips(500)));
    // The form is centred across the available area and placed at its top.
    form->move(screen.x() + (screen.width() - width) / 2, screen.y());
}

} // namespace admin
