#pragma once
// The video fit rule: a picture is scaled into a box keeping its proportions, so that it fills
// the box in one direction. Relatively taller than the box: the height is the box's and the
// width follows; otherwise the width is the box's and the height follows. Whole pixels, halves
// to the even one.

#include <QSize>

namespace ui {

// The scaled size of `picture` in `box`; `picture` itself when either size is empty.
QSize fitInto(QSize picture, QSize box);

} // namespace ui
