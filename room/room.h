#pragma once
// The room program: its shared state, the screens, and the procedures every screen shares
// (the playback keys, toggling the video, ending the program, singer names, channels).

#include "room_state.h"
#include "screen_manager.h"

#include "catalogue/database.h"
#include "catalogue/room_catalogue.h"
#include "catalogue/settings.h"
#include "playback/atmosphere.h"
#include "ui/artwork.h"
#include "ui/notifier.h"
#include "ui/twips.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

namespace playback {
class Engine;
class EngineError;
}

namespace room {

class Backdrop;
class Osd;
class PowerOff;
class PlayScreen;
class Screen;

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;
using ui::twips;
using Notifier = ui::Notifier;

class Room : public QObject {
    Q_OBJECT
public:
    // `canvas` is the 800 x 600 widget the screens live on. Nothing is shown until start().
    Room(QWidget *canvas, catalogue::Database &db, playback::Engine &engine, Notifier &notifier,
         PowerOff &powerOff, const catalogue::Settings &settings);
    ~Room() override;

    RoomState &state() { return state_; }
    catalogue::RoomCatalogue &catalogue() { return catalogue_; }
    // The catalogue itself, for the statements of other room parts (the phone page's searches).
    catalogue::Database &database() { return db_; }
    playback::Engine &engine() { return engine_; }
    Notifier &notifier() { return notifier_; }
    ScreenManager &screens() { return screens_; }
    // The picture ":/assets/<name>.svg" rendered once at `size` (a null image when missing).
    const QImage &artwork(const QString &name, QSize size = QSize(kScreenWidth, kScreenHeight)) {
        return artwork_.image(name, size);
    }
    PlayScreen *playScreen();
    // The on-screen display over the video and the menus (osd.h).
    Osd *osd() const;
    // The front menu screen's picture around the canvas on a wide display (backdrop.h).
    Backdrop *backdrop() const;
    // The menu screen in front, its picture or the video's place changed: the backdrop and
    // the on-screen display follow.
    void frontChanged();

    // Start-up: the play screen out of sight, then the welcome screen.
    void start();

    // Shared procedures of every screen.
    void default_keys(int code);
    void quit_program();
    void shutdown_computer();
    QString singer_name(const QString &id);
    // The channels of the song being started, from the row that play has just read.
    void load_channels(const catalogue::Song &song);
    void toggle_video(Screen *screen);
    // The mouse pointer is hidden while the video covers the display, shown over the menus.
    void updatePointer();
    // A guest orders a song, by keys or from a phone: a new waiting row, then songOrdered().
    // Nothing when the room's queue already holds queueLimit() songs (queueFullText() says so).
    std::optional<qint64> orderSong(qint64 songId);
    int queueLimit() const { return queue_limit_; }
    QString queueFullText() const;
    // A song was ordered: lets playback start (first order) and starts it at once when idle.
    void songOrdered(qint64 songId);
    // The queue's two changes besides ordering, from the queue screen or the phone page: a
    // waiting row goes to the head of the queue, or leaves it.
    void moveToFront(qint64 queueId);
    void removeFromQueue(qint64 queueId);
    // The queue was changed other than by the keys of the screen in front (the phone page):
    // that screen redraws, so a list shows its red rows and the queue screen its new order.
    void redrawFrontScreen();

    // The atmosphere sounds the keys F9-F12 and the phone page play (none until set; `atmosphere`
    // must outlive the room). cheer plays one over whatever plays, at the room's volume, and the
    // on-screen display names it; false when it cannot be played.
    void setAtmosphere(playback::Atmosphere *atmosphere) { atmosphere_ = atmosphere; }
    bool cheer(playback::Atmosphere::Sound sound);

    // The phone page's address and QR code, shown by the menus; an empty url hides them.
    void setPhoneInvitation(const RoomState::PhoneInvitation &invitation);

    // Runs `work`; whatever it throws is logged and shown in one message, and the room goes
    // on: nothing thrown by a key, a timer or a screen reaches the event loop. Returns false
    // when `work` failed.
    template <class Work>
    bool guard(Work &&work) noexcept {
        std::exception_ptr error;
        try {
            work();
            return true;
        } catch (...) {
            error = std::current_exception();
        }
        reportError(error); // after the handler: the report may rethrow to tell the kind
        return false;
    }
    // Logs `error` and shows it in one message: a database error, a playback error, any other
    // standard exception with its text, anything else as an unknown error.
    void reportError(std::exception_ptr error) noexcept;

signals:
    // quit_program ran: the program ends (main quits the event loop).
    void quitRequested();
    // The room emptied the whole queue: the guests are leaving (X, or the power-off letters).
    void queueEmptied();
    void phoneInvitationChanged();

private:
    void powerOffAnswered(bool accepted, const QString &error);

    RoomState state_;
    catalogue::Database &db_;
    catalogue::RoomCatalogue catalogue_;
    playback::Engine &engine_;
    Notifier &notifier_;
    PowerOff &power_off_;
    ui::ArtworkCache artwork_;
    ScreenManager screens_;
    QPointer<Osd> osd_;           // a child of the canvas's window
    QPointer<Backdrop> backdrop_; // a child of the canvas's window
    int queue_limit_;
    playback::Atmosphere *atmosphere_ = nullptr;
    bool pointer_hidden_ = false;
    bool power_off_asked_ = false; // a power-off request waits for the system's answer
};

} // namespace room
