#include "fonts.h"


namespace room {

QFont roomFont(const QString &family, int points, bool bold) {
    QFont font(family);
    font.setPixelSize(points * 96 / 72); // sizes in pixels: the canvas is 800 x 600 on every display
    font.setBold(bold);
    return font;
}

} // namespace room
