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

#include "singing/live_types.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace catalogue {
class ScoreStore;
}

namespace playback {
class Engine;
class EngineError;
class LiveSinging;
}
namespace singing {
class Melody;
}

namespace room {

class Backdrop;
class Osd;
class PitchStrip;
class PowerOff;
class ScoreBanner;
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

    // The singing over the video (made at start()): the live pitch strip and the score banner.
    // The strip follows F7 / F8 by itself; a new song starts in its own key, so whoever gives
    // the strip a song's melody gives it engine().key() too.
    PitchStrip *pitchStrip() const;
    ScoreBanner *scoreBanner() const;
    // The room's switch of the pitch strip (key P, the phone page); on at start. The
    // on-screen display names the change.
    bool pitchStripOn() const { return pitch_strip_on_; }
    void switchPitchStrip(bool on);
    // The scores kept in the catalogue (score_store.h); made on first use, throws DbError.
    catalogue::ScoreStore &scores();
    // A song was sung to its end (or left) and judged: its score is kept with the room, the
    // song and the time, and shown over the next song's start.
    void songScored(qint64 songId, const QString &title, const singing::SongScore &score);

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

    // The room hearing its singers (playback/live_singing.h): its heard() and scored() signals.
    playback::LiveSinging &liveSinging() { return *live_singing_; }
    // Where a song's melody comes from: the melodies songadmin prepared in the catalogue,
    // unless another source is set (tests). Without a melody a song is heard but not scored.
    using MelodySource = std::function<std::optional<singing::Melody>(qint64 songId)>;
    void setMelodySource(MelodySource source) { melody_source_ = std::move(source); }
    // A song began playing, or ended (`skipped`: a guest ended it, by a skip or by ending the
    // room): the live singing hears it, the pitch strip follows it, and the log gets one line
    // per song sung. `ordered`: a guest's song from the queue; a song of the background play
    // shows its score only when it has one (nobody need sing to the background play).
    void songBegan(qint64 songId, const QString &title, bool ordered = true);
    void songFinished(bool skipped);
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
    void followKey(); // the pitch strip's notes move with the room's key (F7 / F8)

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
    QPointer<PitchStrip> pitch_strip_;   // children of the play screen's video
    QPointer<ScoreBanner> score_banner_;
    std::unique_ptr<catalogue::ScoreStore> scores_;
    bool pitch_strip_on_ = true;
    int queue_limit_;
    std::unique_ptr<playback::LiveSinging> live_singing_;
    MelodySource melody_source_;
    // The song the live singing hears.
    struct SungSong {
        qint64 id = 0;
        QString title;
        bool ordered = false;
        bool has_melody = false;
    };
    SungSong sung_;
    playback::Atmosphere *atmosphere_ = nullptr;
    bool pointer_hidden_ = false;
    bool power_off_asked_ = false; // a power-off request waits for the system's answer
};

} // namespace room
