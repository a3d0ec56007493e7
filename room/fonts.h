#pragma once
// The Windows font names the room's texts are designed in, mapped onto the fonts installed here.

#include <QFont>
#include <QString>

namespace room {

// 宋体/SimSun → Noto Serif CJK SC, 楷体_GB2312/KaiTi → AR PL UKai CN, 黑体/SimHei → Noto Sans CJK SC.
// Call once after QApplication exists.
void installFontSubstitutions();

// A font of the room's texts: `points` at the room's fixed 96 dots per inch.
QFont roomFont(const QString &family, int points, bool bold);

} // namespace room
