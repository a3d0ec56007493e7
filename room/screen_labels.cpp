/*
 * Small helpers that the screens use to build and place transparent labels and overlays. Fonts are
 * sized in pixels, and a label's colour lives in the WindowText role of its palette. The placement
 * functions take a label's width from its text.
 */
#include "screen_labels.h"

#include <QLabel>

namespace room {

QLabel *makeLabel(QWidget *parent, const QString &name, const QFont &font, Qt::Alignment alignment) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    // Vertical centring is always added to the caller's horizontal alignment.
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QFont pixelFont(const QString &family, int pixels, bool bold, bool italic) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void setColour(QLabel *label, const QColor &colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QColor colourOf(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

void placeLeft(QLabel *label, int left, int top, int height) {
    label->setGeometry(left, top, label->sizeHint().width(), height);
}

void placeRight(QLabel *label, int right, int top, int height) {
    const int width = label->sizeHint().width();
    label->setGeometry(right - width, top, width, height);
}

void placePageText(QLabel *label, QPoint topLeft, int rightLimit) {
    label->adjustSize();
    // For example, a 120 px label at x 700 with a limit of 788 moves to x 668, while a shorter
    // text stays at x 700.
    label->move(qMin(topLeft.x(), rightLimit - label->width()), topLeft.y());
}

QLabel *arrayLabel(const QWidget *screen, const char *array, int index) {
    // The name is joined as array_index, so "row" and 3 give "row_3". Grandchildren are not
    // searched.
    return screen->findChild<QLabel *>(QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(index),
                                       Qt::FindDirectChildrenOnly);
}

void makeOverlay(QWidget *widget, const QString &name) {
    widget->setObjectName(name);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setAttribute(Qt::WA_NoSystemBackground);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->hide();
}

} // namespace room
