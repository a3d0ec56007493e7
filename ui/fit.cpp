/*
 * Fits with 64-bit products, so large sizes cannot overflow int. For example, 1920x1080 into
 * 1000x1000 takes the width branch: 562.5 rounds to even, giving 1000x562.
 */
#include "fit.h"

#include "base/rounding.h"

namespace ui {

QSize fitInto(QSize picture, QSize box) {
    if (picture.isEmpty() || box.isEmpty())
        return picture;
    const qint64 w = picture.width(), h = picture.height();
    const qint64 boxW = box.width(), boxH = box.height();
    // h / boxH > w / boxW, compared without division.
    if (h * boxW > w * boxH)
        return QSize(int(base::divideHalfEven(w * boxH, h)), box.height());
    return QSize(box.width(), int(base::divideHalfEven(h * boxW, w)));
}

} // namespace ui
