#pragma once
// Writes the demo's catalogue: a new ktv.db made with the catalogue's own schema, filled with
// the plan's singers and songs (bound values only), keys made by the pinyin abbreviator.

#include "demo_plan.h"

#include <QString>

namespace demo {

// Builds the catalogue under a temporary name beside `file` and renames it over `file` only
// when it is complete, so an interrupted run never leaves a half-written catalogue. Throws
// std::runtime_error (or the catalogue's errors) with a message naming the problem.
void writeCatalogue(const DemoPlan &plan, const QString &file);

// The singer line of a song as the video shows it ("a" or "a / b").
QString singerLine(const DemoPlan &plan, const DemoSong &song);

} // namespace demo
