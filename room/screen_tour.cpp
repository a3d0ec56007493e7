/*
 * Holds the fixed tour of the room's screens and shows one toured screen at a time. visitScreen
 * finds the name's entry, runs its prepare step on the room's state, shows the screen through the
 * screen manager, then runs its after step on the screen it got back. The state is prepared before
 * the showing so that it is already in place when the screen is loaded and activated.
 */
#include "screen_tour.h"
#include "playlist_screen.h"
#include "room.h"
#include "room_state.h"

#include <algorithm>

namespace room {

namespace {

// Pinyin entry: Y (page 3, key 7) and L (page 2, key 3) typed, letter page 2 showing.
void typeOnSearch(Screen &search) {
    for (int code : {34, 34, 55, 33, 51})
        search.pressKey(code);
}

// Queue screen: filled at once instead of after its delay, the second row marked.
void markOnQueue(Screen &queue) {
    // The static_cast relies on f_playlist being registered as a PlaylistScreen in
    // registerRoomScreens.
    static_cast<PlaylistScreen &>(queue).playlist(1);
    queue.pressKey(50);
}

} // namespace

const std::vector<ScreenVisit> &screenTour() {
    // Built once, on the first call; the screenshots tool visits the entries in this order.
    static const std::vector<ScreenVisit> tour = {
        {QStringLiteral("f_welcome")},
        {QStringLiteral("f_main")},
        {QStringLiteral("f_word_count")},
        {QStringLiteral("f_singer")},
        {QStringLiteral("f_language")},
        {QStringLiteral("f_type")},
        {QStringLiteral("f_song_list"), [](RoomState &s) { s.selection.list_mode = 7; }},
        {QStringLiteral("f_search"), [](RoomState &s) { s.selection.list_mode = 2; }, typeOnSearch},
        {QStringLiteral("f_singer_list"), [](RoomState &s) { s.chosen_singer_kind = 1; }},
        {QStringLiteral("f_playlist"), nullptr, markOnQueue},
        {QStringLiteral("f_play")},
    };
    return tour;
}

Screen *visitScreen(Room &room, const QString &name) {
    const auto &tour = screenTour();
    // A name missing from the tour returns nullptr before anything in the room's state is touched.
    const auto visit = std::find_if(tour.begin(), tour.end(), [&](const ScreenVisit &v) { return v.screen == name; });
    if (visit == tour.end())
        return nullptr;
    if (visit->prepare)
        visit->prepare(room.state());
    Screen *screen = room.screens().show(name);
    // The after step runs only when the manager returned a screen; the prepare step has already
    // changed the state either way.
    if (screen && visit->after)
        visit->after(*screen);
    return screen;
}

} // namespace room
