#pragma once
// The screens and forms are designed in Windows font names; this maps them onto the fonts
// installed here: 宋体/SimSun → Noto Serif CJK SC, 楷体_GB2312/KaiTi → AR PL UKai CN,
// 黑体/SimHei → Noto Sans CJK SC.

namespace ui {

// Call once after the application object exists.
void installFontSubstitutions();

} // namespace ui
