#pragma once
// Screen and form positions are designed in twips: 15 twips to a pixel, rounded to the nearest
// pixel (15 is odd, so no position falls halfway; a negative position mirrors its positive one).

namespace ui {

constexpr int twips(int value) { return value >= 0 ? (value + 7) / 15 : -((-value + 7) / 15); }

} // namespace ui
