/*
 * Builds each picture menu from a table of keys filled in its constructor. keyDown looks the
 * pressed code up in keys_ and runs its action, and any code not in the table goes to commonKeys.
 * Actions write the chosen digit and a list mode into the room's shared selection state, then show
 * another screen by name, so the song list or search screen reads what the menu left there. The
 * welcome screen unloads every selection screen before the main menu shows.
 */
#include "menu_screens.h"
#include "key_codes.h"
#include "phone_corner.h"
#include "room.h"

namespace room {

namespace {
// Screen names, given to Screen and to screens().show and unload.
const QString kWelcome = QStringLiteral("f_welcome");
const QString kMain = QStringLiteral("f_main");
const QString kWordCount = QStringLiteral("f_word_count");
const QString kSingerKind = QStringLiteral("f_singer");
const QString kLanguage = QStringLiteral("f_language");
const QString kType = QStringLiteral("f_type");
const QString kSongList = QStringLiteral("f_song_list");
const QString kSingerList = QStringLiteral("f_singer_list");
const QString kSearch = QStringLiteral("f_search");

// The phone page's code in the top-left corner, clear of the pictures' legends, the address
// under it.
const PhoneCorner::Placement kTopLeftCorner{QPoint(10, 8), 84, QRect(8, 94, 200, 26)};

// List modes of the song list.
enum ListMode { ByLength = 1, BySongInitials = 2, BySingerInitials = 4, ByLanguage = 5, ByType = 6, MostPlayed = 7 };
} // namespace

MenuScreen::MenuScreen(Room &room, const QString &name, QWidget *canvas) : Screen(room, name, canvas) {}

// The background is looked up by the screen's object name.
void MenuScreen::load() {
    placeFullScreen();
    setBackground(objectName());
}

void MenuScreen::activate() { markActive(); }

// A code registered with onKey wins over the common keys; any other code, digits past a menu's
// range included, falls through to commonKeys.
void MenuScreen::keyDown(int code) {
    const auto action = keys_.constFind(code);
    if (action != keys_.cend())
        (*action)();
    else
        commonKeys(code);
}

// Each digit gets its own action capturing that digit by value, so key 3 calls action(3). A later
// onKey for the same code replaces it, since QHash::insert overwrites.
void MenuScreen::onDigits(int first, int last, const std::function<void(int)> &action) {
    for (int digit = first; digit <= last; ++digit)
        onKey(key::Digit0 + digit, [action, digit] { action(digit); });
}

void MenuScreen::showScreen(const QString &name) { room().screens().show(name); }

// Example: LanguageScreen passes 6, ByLanguage and &SongSelection::chosen_language, so key 4 sets
// chosen_language to 4 and list_mode to 5 before the song list shows.
void MenuScreen::choiceMenu(int lastDigit, int listMode, int catalogue::SongSelection::*choice) {
    onKey(key::Digit0, [this] { showScreen(kMain); });
    onDigits(1, lastDigit, [this, listMode, choice](int digit) {
        catalogue::SongSelection &selection = room().state().selection;
        selection.*choice = digit;
        selection.list_mode = listMode;
        showScreen(kSongList);
    });
}

// Enter and every digit 1..9 do the same thing. Digit 0 is not registered and goes to commonKeys.
WelcomeScreen::WelcomeScreen(Room &room, QWidget *canvas) : MenuScreen(room, kWelcome, canvas) {
    const auto enter = [this] {
        reset_screens();
        showScreen(kMain);
    };
    onKey(key::Enter, enter);
    onDigits(1, 9, [enter](int) { enter(); });
}

void WelcomeScreen::load() {
    MenuScreen::load();
    // The corner widget is parented to this screen, so Qt deletes it with the screen.
    new PhoneCorner(room(), kTopLeftCorner, this);
}

// The welcome screen is not in the list, so it stays loaded.
void WelcomeScreen::reset_screens() {
    for (const QString &name : {kMain, kWordCount, kSingerKind, kType, kSongList, kLanguage, kSingerList, kSearch})
        room().screens().unload(name);
}

MainMenuScreen::MainMenuScreen(Room &room, QWidget *canvas) : MenuScreen(room, kMain, canvas) {
    // Only 0..6 are registered here; 7..9 fall through to commonKeys.
    onKey(key::Digit0 + 0, [this] { showScreen(kWelcome); });
    onKey(key::Digit0 + 1, [this] { showScreen(kWordCount); });
    // The search screen is unloaded first, so its next load reads the BySongInitials mode just
    // set. The singer-kind menu's key 4 opens the same screen in singer-initials mode.
    onKey(key::Digit0 + 2, [this] {
        this->room().state().selection.list_mode = BySongInitials;
        this->room().screens().unload(kSearch);
        showScreen(kSearch);
    });
    onKey(key::Digit0 + 3, [this] { showScreen(kSingerKind); });
    onKey(key::Digit0 + 4, [this] { showScreen(kLanguage); });
    onKey(key::Digit0 + 5, [this] { showScreen(kType); });
    // Most played takes no choice, so only the mode is set. The other selection fields keep what
    // earlier menus left.
    onKey(key::Digit0 + 6, [this] {
        this->room().state().selection.list_mode = MostPlayed;
        showScreen(kSongList);
    });
}

void MainMenuScreen::load() {
    MenuScreen::load();
    new PhoneCorner(room(), kTopLeftCorner, this);
}

WordCountScreen::WordCountScreen(Room &room, QWidget *canvas) : MenuScreen(room, kWordCount, canvas) {
    choiceMenu(8, ByLength, &catalogue::SongSelection::title_length); // 8: eight characters or more
}

SingerKindScreen::SingerKindScreen(Room &room, QWidget *canvas) : MenuScreen(room, kSingerKind, canvas) {
    onKey(key::Digit0, [this] {
        showScreen(kMain);
        this->room().screens().unload(kSearch); // a singer search left open is dropped
    });
    // The singer kind goes into the room state rather than the selection, and the singer list
    // shows instead of the song list.
    onDigits(1, 3, [this](int digit) {
        this->room().state().chosen_singer_kind = digit;
        showScreen(kSingerList);
    });
    onKey(key::Digit0 + 4, [this] {
        this->room().state().selection.list_mode = BySingerInitials;
        this->room().screens().unload(kSearch);
        showScreen(kSearch);
    });
}

LanguageScreen::LanguageScreen(Room &room, QWidget *canvas) : MenuScreen(room, kLanguage, canvas) {
    choiceMenu(6, ByLanguage, &catalogue::SongSelection::chosen_language);
}

TypeScreen::TypeScreen(Room &room, QWidget *canvas) : MenuScreen(room, kType, canvas) {
    choiceMenu(5, ByType, &catalogue::SongSelection::chosen_type);
}

} // namespace room
