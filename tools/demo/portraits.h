#pragma once
// Singer pictures for the demo: a flat, stylised bust (a group of three for a band) on a soft
// coloured background, 180 x 220 pixels, varied in colours and hair by the singer's look seed.

#include "demo_plan.h"

#include <QImage>

namespace demo {

inline constexpr int kPortraitWidth = 180;
inline constexpr int kPortraitHeight = 220;

QImage drawPortrait(const DemoSinger &singer);

} // namespace demo
