#pragma once
// The room program's shared state: what the screens hand to each other. play_state lives in
// the playback engine; the rest lives here, in one explicit object owned by the Room.

#include "catalogue/room_catalogue.h"

#include <QImage>
#include <QString>

namespace room {

struct RoomState {
    // From setup.ini.
    QString data_folder;
    QString channel_mode;   // "0" = songs start on the vocal channel, other numbers = accompaniment
    QString shutdown_word;
    // The folder the program was started in (the installation): the letter pages are read from it.
    QString working_folder;

    qint64 current_song_id = 0; // song last started or ordered; background play continues after it
    int sing_channel = 0;       // channels of the current song
    int music_channel = 1;
    QString active_screen;      // objectName of the menu screen last activated
    bool video_hidden = true;   // true while the menus are in front and the video is parked aside

    // Selection state the menus write before they show the song list.
    catalogue::SongSelection selection;
    int chosen_singer_kind = 0; // sg_kind chosen on the singer-kind menu
    QString return_screen;      // where the song list goes back to with key 0

    bool quitting = false;      // set once the program is ending: nothing starts any more

    // The room's phone page, when it serves one: its address and that address as a QR code
    // (one pixel a module, quiet zone included). The menus show both in a corner.
    struct PhoneInvitation {
        QString url;
        QImage code;
    };
    PhoneInvitation phone;
};

} // namespace room
