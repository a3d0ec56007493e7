#pragma once
// Label helpers of the list screens (singer wall, queue, pinyin entry): transparent labels
// with a room font and colour, placed as the screens' designs give them.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <array>

class QLabel;
class QWidget;

namespace room {

// The rows of the song list and the queue screen, drawn on the same picture (row numbers 1 to
// 8 down the left edge): titles and singer names at these tops.
inline constexpr int kListRows = 8;
inline constexpr std::array<int, kListRows> kListTitleTops{88, 144, 208, 272, 344, 408, 472, 536};
inline constexpr std::array<int, kListRows> kListSingerTops{96, 152, 208, 280, 344, 408, 480, 536};
inline constexpr int kListTitleLeft = 96;
inline constexpr int kListTitleHeight = 48;
// The list screens' title corner: the on-screen display's panel may cover the title for a
// moment; the pictures' hints, codes and page boxes start right of it.
inline constexpr QRect kListTitleOsdPlace{0, 4, 300, 72};

// A transparent label named `name` on `parent`, text aligned by `alignment` (vertically
// centred).
QLabel *makeLabel(QWidget *parent, const QString &name, const QFont &font, Qt::Alignment alignment);
// A font of `pixels` height: the designs give points at 96 dots per inch (points * 4 / 3).
QFont pixelFont(const QString &family, int pixels, bool bold, bool italic = false);

// A picture drawn over the others that takes neither keys nor the mouse (the on-screen
// display, the pitch strip, the score banner), named `name`, hidden until it has something to show.
void makeOverlay(QWidget *widget, const QString &name);

void setColour(QLabel *label, const QColor &colour);
QColor colourOf(const QLabel *label);

// Width follows the text: from a fixed left edge, or growing leftwards from a fixed right edge.
void placeLeft(QLabel *label, int left, int top, int height);
void placeRight(QLabel *label, int right, int top, int height);
// A page text: sized to its text at `topLeft`, moved left only as far as needed to end before
// `rightLimit` (a long page count stays on screen).
void placePageText(QLabel *label, QPoint topLeft, int rightLimit = 788);

// The label `array`_`index` (a control array member) among the direct children of `screen`.
QLabel *arrayLabel(const QWidget *screen, const char *array, int index);

} // namespace room
