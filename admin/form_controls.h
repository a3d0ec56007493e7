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
        widget->setMinimumWidth(px(widthTwips));
    if (heightTwips > 0)
        widget->setMinimumHeight(px(heightTwips));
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
