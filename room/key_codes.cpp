/*
 * Maps Qt key values to the room's numeric codes: digits and letters by range, then a table of
 * named keys, and 0 for the rest.
 */
#include "key_codes.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace room {

namespace {
// Keys whose room code is not their Qt value.
constexpr std::array<std::pair<int, int>, 27> kNamedKeys{{
    {Qt::Key_Backspace, 8},  {Qt::Key_Tab, 9},       {Qt::Key_Return, key::Enter},
    {Qt::Key_Enter, key::Enter}, {Qt::Key_Escape, 27}, {Qt::Key_Space, 32},
    {Qt::Key_PageUp, key::PageUp}, {Qt::Key_PageDown, key::PageDown}, {Qt::Key_End, 35},
    {Qt::Key_Home, 36},      {Qt::Key_Left, 37},     {Qt::Key_Up, key::Up},
    {Qt::Key_Right, 39},     {Qt::Key_Down, key::Down}, {Qt::Key_Delete, 46},
    {Qt::Key_F1, key::F1},   {Qt::Key_F2, key::F2},  {Qt::Key_F3, key::F3},
    {Qt::Key_F4, key::F4},   {Qt::Key_F5, key::F5},  {Qt::Key_F6, key::F6},
    {Qt::Key_F7, key::F7},   {Qt::Key_F8, key::F8},
    {Qt::Key_F9, key::F9},   {Qt::Key_F10, key::F10}, {Qt::Key_F11, key::F11},
    {Qt::Key_F12, key::F12},
}};
} // namespace

int roomKeyCode(int qtKey) {
    // Qt::Key_5 gives Digit0 + 5 = 53.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) // keypad digits carry the same key value
        return key::Digit0 + (qtKey - Qt::Key_0);
    // Qt::Key_C gives 'A' + 2 = 67.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) // letters by their upper-case code
        return 'A' + (qtKey - Qt::Key_A);
    // Linear search over the 27 pairs; Return and Enter both give key::Enter.
    for (const auto &[qt, code] : kNamedKeys)
        if (qt == qtKey)
            return code;
    return 0;
}

int roomKeyCode(const QKeyEvent &event) { return roomKeyCode(event.key()); }

} // namespace room
