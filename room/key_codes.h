#pragma once
// The room's key codes: every screen's key handler receives these numbers, whether the key
// came from a keyboard or from a remote control that sends key codes. The names in `key` are
// the keys the room acts on; the manual page songbooth(1) is tested to list each of them.

class QKeyEvent;

namespace room {

namespace key {
inline constexpr int Enter = 13;
inline constexpr int PageUp = 33;
inline constexpr int PageDown = 34;
inline constexpr int Up = 38;
inline constexpr int Down = 40;
inline constexpr int Digit0 = 48; // '0' .. '9' are 48 .. 57
inline constexpr int Digit9 = 57;
inline constexpr int LetterP = 80; // the pitch strip off / on
inline constexpr int LetterT = 84;
inline constexpr int LetterX = 88;
inline constexpr int F1 = 112;    // F1 .. F8 are 112 .. 119
inline constexpr int F2 = 113;
inline constexpr int F3 = 114;
inline constexpr int F4 = 115;
inline constexpr int F5 = 116;
inline constexpr int F6 = 117;
inline constexpr int F7 = 118;    // key one semitone down
inline constexpr int F8 = 119;    // key one semitone up
inline constexpr int F9 = 120;    // F9 .. F12: atmosphere sounds (applause, cheering, whistle, boos)
inline constexpr int F10 = 121;
inline constexpr int F11 = 122;
inline constexpr int F12 = 123;
} // namespace key

// The room key code of a Qt key (Qt::Key_*), or 0 when the room has no use for it.
int roomKeyCode(int qtKey);
int roomKeyCode(const QKeyEvent &event);

// The digit 0..9 of a key code, or -1 when the code is not a digit.
inline int digitOf(int code) { return code >= key::Digit0 && code <= key::Digit9 ? code - key::Digit0 : -1; }

} // namespace room
