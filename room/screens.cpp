/*
 * Binds each room screen's name to its class, so that the screen manager creates the screen the
 * first time that name is asked for.
 */
#include "screens.h"
#include "menu_screens.h"
#include "play_screen.h"
#include "playlist_screen.h"
#include "search_screen.h"
#include "singer_list_screen.h"
#include "screen_manager.h"
#include "song_list_screen.h"

namespace room {

// One line per screen.
void registerRoomScreens(ScreenManager &screens) {
    // registeredNames keeps this order. Adding a name again replaces its factory but keeps its
    // first place. The screen tour casts f_playlist to a PlaylistScreen.
    screens.add<PlayScreen>(QStringLiteral("f_play"));
    screens.add<WelcomeScreen>(QStringLiteral("f_welcome"));
    screens.add<MainMenuScreen>(QStringLiteral("f_main"));
    screens.add<WordCountScreen>(QStringLiteral("f_word_count"));
    screens.add<SingerKindScreen>(QStringLiteral("f_singer"));
    screens.add<LanguageScreen>(QStringLiteral("f_language"));
    screens.add<TypeScreen>(QStringLiteral("f_type"));
    screens.add<SongListScreen>(QStringLiteral("f_song_list"));
    screens.add<SearchScreen>(QStringLiteral("f_search"));
    screens.add<SingerListScreen>(QStringLiteral("f_singer_list"));
    screens.add<PlaylistScreen>(QStringLiteral("f_playlist"));
}

} // namespace room
