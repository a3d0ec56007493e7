#pragma once
// Base of every room screen: an 800 x 600 child of the room canvas with its background
// picture, its controls and its key handler.
//
// How to add a screen:
//  1. Write room/<name>_screen.h/.cpp with a class derived from room::Screen whose constructor
//     is (Room &room, QWidget *canvas) and passes the screen's objectName ("f_name") on.
//     The constructor is the screen object's creation step: it runs once, the first time the
//     screen is named (shown or unloaded); members set there survive unload().
//  2. Override load() (runs on the first showing and the first showing after an unload:
//     call placeFullScreen(), setBackground("f_name") and create the controls as children
//     of the screen), activate() (runs every time the screen comes to the front; menu
//     screens call markActive() there) and keyDown(code) (receives room key codes, see
//     key_codes.h; pass every key the screen does not use to commonKeys(code)). Override
//     osdPlace() when the top right corner of the picture is not free for the on-screen
//     display's panel (mark the picture's legends legend_* in assets/artwork; tst_room_osd
//     checks the panel keeps off them, the rows and the codes on every toured screen).
//  3. Add one line to room/screens.cpp: `screens.add<YourScreen>("f_name");`, and one to
//     room/screen_tour.cpp (the screenshots and the display tests visit the screens it lists).
// unload() deletes every child object of the screen: hold controls in QPointer members (or
// look them up with findChild) so that nothing dangles after an unload.
// Whatever load/activate/keyDown throw is caught by the base class, logged and shown to the
// guest in one message (database, playback and other errors by their text, anything else as
// an unknown error); the screen stays usable. A screen's own timers run their work through
// Room::guard for the same reason: nothing may reach the event loop.

#include <QString>
#include <QWidget>

namespace room {

class Room;

class Screen : public QWidget {
    Q_OBJECT
public:
    Screen(Room &room, const QString &name, QWidget *canvas);

    Room &room() const { return room_; }
    bool isLoaded() const { return loaded_; }

    // Called by the screen manager only.
    void loadScreen();
    void activateScreen();
    void unloadScreen();

    // Runs the screen's key handler for one room key code (what a key press does).
    void pressKey(int code);
    // Draws the screen's contents afresh from the catalogue (the queue changed elsewhere).
    void redraw();

    // The picture whose surroundings fill a wide display around this screen (empty: black).
    virtual QString backdropName() const { return background_; }
    // Where on this screen the on-screen display's panel (kOsdPanelSize) may sit when the
    // display has no room beside the canvas: a place the screen's layout keeps free of list
    // rows, codes, page counters and legends. The top right corner unless a screen says otherwise.
    static constexpr QSize kOsdPanelSize{300, 72};
    virtual QRect osdPlace() const;

protected:
    virtual void load() {}
    virtual void activate() {}
    virtual void keyDown(int code) { commonKeys(code); }
    virtual void unloaded() {}
    // What redraw() does on a loaded screen: nothing for a screen that shows no catalogue data.
    virtual void refresh() {}

    // 'T' brings the video to the front and back, 'X' ends the program, every other key
    // goes to the shared playback keys.
    void commonKeys(int code);
    // This screen becomes the menu screen last activated (the play screen gives focus back to it).
    void markActive();
    void placeFullScreen();
    // The background picture ":/assets/<name>.svg"; a missing picture leaves a dark screen.
    void setBackground(const QString &name);

    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Room &room_;
    bool loaded_ = false;
    QString background_;
};

} // namespace room
