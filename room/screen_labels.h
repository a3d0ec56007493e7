#pragma once
// Label helpers of the list screens (singer wall, queue, pinyin entry): transparent labels
// with a room font and colour, placed as the screens' designs give them.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace room {

// A transparent label named `name` on `parent`, text aligned by `alignment` (vertically
// centred).
QLabel *makeLabel(QWidget *parent, const QString &name, const QFont &font, Qt::Alignment alignment);
// A font of `pixels` height: the designs give points at 96 dots per inch (points * 4 / 3).
QFont pixelFont(const QString &family, int pixels, bool bold, bool italic = false);

void setColour(QLabel *label, const QColor &colour);
QColor colourOf(const QLabel *label);

// Width follows the text: from a fixed left edge, or growing leftwards from a fixed right edge.
void placeLeft(QLabel *label, int left, int top, int height);
void placeRight(QLabel *label, int right, int top, int height);

// The label `array`_`index` (a control array member) among the direct children of `screen`.
QLabel *arrayLabel(const QWidget *screen, const char *array, int index);

} // namespace room
