#pragma once
// Small makers for the forms' named controls, sized from the design's twips.

#include "grid_rows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace admin {

template <typename W>
W *named(W *widget, const QString &objectName, int widthTwips = 0, int heightTwips = 0) {
    widget->setObjectName(objectName);
    if (widthTwips > 0)
        widget->setMinimumWidth(twips(widthTwips));
    if (heightTwips > 0)
        widget->setMinimumHeight(twips(heightTwips));
    return widget;
}

inline QLabel *makeLabel(QWidget *parent, const QString &name, const QString &caption) {
    return named(new QLabel(caption, parent), name);
}

inline QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, int widthTwips,
                               int heightTwips = 375) {
    return named(new QPushButton(caption, parent), name, widthTwips, heightTwips);
}

inline QLineEdit *makeText(QWidget *parent, const QString &name, int widthTwips, const QString &text = {}) {
    auto *edit = named(new QLineEdit(text, parent), name, widthTwips);
    return edit;
}

} // namespace admin

class QAbstractItemModel;
class QButtonGroup;
class QTableView;

namespace admin {

// A read-only grid on `model`: whole rows, one at a time.
QTableView *makeGrid(QWidget *parent, QAbstractItemModel *model);
// Checks option `index` of `group`; an index it has no option for leaves none checked.
void checkOption(QButtonGroup *group, int index);
// Sizes a form to `widthTwips` wide and the screen's height less 500 twips (at least
// `minHeightTwips`), at the top of the screen, centred across it.
void placeAtTopCentre(QWidget *form, int widthTwips, int minHeightTwips);

} // namespace admin
