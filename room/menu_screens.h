#pragma once
// The picture menus: welcome, main menu, and the word-count, singer-kind, language and
// category menus. Each is its background picture plus a table from keys to actions.

#include "screen.h"

#include "catalogue/room_catalogue.h"

#include <QHash>

#include <functional>

namespace room {

class MenuScreen : public Screen {
    Q_OBJECT
public:
    MenuScreen(Room &room, const QString &name, QWidget *canvas);

protected:
    void load() override;
    void activate() override;
    void keyDown(int code) override;

    void onKey(int code, std::function<void()> action) { keys_.insert(code, std::move(action)); }
    // Digits first..last: `action` receives the digit.
    void onDigits(int first, int last, const std::function<void(int)> &action);
    void showScreen(const QString &name);
    // A menu of choices 1..lastDigit: each stores its digit in the selection's `choice`,
    // sets `listMode` and shows the song list; 0 goes back to the main menu.
    void choiceMenu(int lastDigit, int listMode, int catalogue::SongSelection::*choice);

private:
    QHash<int, std::function<void()>> keys_;
};

class WelcomeScreen : public MenuScreen {
    Q_OBJECT
public:
    WelcomeScreen(Room &room, QWidget *canvas);
    // Unloads the selection screens so that each loads afresh on its next showing.
    void reset_screens();

protected:
    void load() override; // with the phone page's code in the top-left corner
};

class MainMenuScreen : public MenuScreen {
    Q_OBJECT
public:
    MainMenuScreen(Room &room, QWidget *canvas);

protected:
    void load() override; // with the phone page's code in the top-left corner
};

class WordCountScreen : public MenuScreen {
    Q_OBJECT
public:
    WordCountScreen(Room &room, QWidget *canvas);
};

class SingerKindScreen : public MenuScreen {
    Q_OBJECT
public:
    SingerKindScreen(Room &room, QWidget *canvas);
};

class LanguageScreen : public MenuScreen {
    Q_OBJECT
public:
    LanguageScreen(Room &room, QWidget *canvas);
};

class TypeScreen : public MenuScreen {
    Q_OBJECT
public:
    TypeScreen(Room &room, QWidget *canvas);
};

} // namespace room
