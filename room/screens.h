#pragma once
// The list of the room's screens.

namespace room {
class ScreenManager;
// Registers every room screen under its name.
void registerRoomScreens(ScreenManager &screens);
}
