#pragma once
// A tour of the room's screens for pictures and tests: each screen's name, what the room's
// state holds before it is shown (a list mode, a singer kind) so that its list is filled, and
// the keys a guest has pressed on it before it is looked at.

#include <QString>

#include <functional>
#include <vector>

namespace room {

struct RoomState;
class Screen;

struct ScreenVisit {
    QString screen;
    std::function<void(RoomState &)> prepare = nullptr;
    std::function<void(Screen &)> after = nullptr;
};

// The menu screens, then the play screen (f_play) last.
const std::vector<ScreenVisit> &screenTour();

class Room;
// Shows the toured screen `name` of `room` as the tour visits it (state prepared, keys
// pressed); nullptr when the tour or the room has no such screen.
Screen *visitScreen(Room &room, const QString &name);

} // namespace room
