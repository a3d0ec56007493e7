#include "room.h"
#include "backdrop.h"
#include "key_codes.h"
#include "osd.h"
#include "pitch_strip.h"
#include "play_screen.h"
#include "playlist_screen.h"
#include "power_off.h"
#include "room_log.h"
#include "score_banner.h"
#include "screen.h"
#include "screens.h"

#include "catalogue/melody_store.h"
#include "catalogue/score_store.h"

#include "playback/engine.h"
#include "playback/live_singing.h"
#include "singing/melody.h"
#include "playback/video_view.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcRoom, "songbooth.room")

namespace room {

Room::Room(QWidget *canvas, catalogue::Database &db, playback::Engine &engine, Notifier &notifier,
           PowerOff &powerOff, const catalogue::Settings &settings)
    : db_(db), catalogue_(db, settings.room_name), engine_(engine), notifier_(notifier), power_off_(powerOff),
      artwork_(canvas->devicePixelRatioF()), screens_(*this, canvas), queue_limit_(settings.queue_limit) {
    state_.data_folder = settings.data_folder;
    state_.channel_mode = settings.channel_mode;
    state_.shutdown_word = settings.shutdown_word;
    state_.working_folder = QDir::currentPath();
    state_.video_hidden = true;
    engine_.set_play_state(-1);
    live_singing_ = std::make_unique<playback::LiveSinging>(
        engine_, playback::MicrophoneSettings::from(settings.microphone_source, settings.microphone_latency_ms));
    registerRoomScreens(screens_);
    backdrop_ = new Backdrop(*this, canvas->window());
    osd_ = new Osd(*this, canvas->window());
    // A new group of guests begins when the room empties its queue.
    connect(this, &Room::queueEmptied, this, [this] { guard([this] { scores().startGroup(catalogue_.room()); }); });
}

Room::~Room() {
    // They read the room; the window they live on may outlast the room.
    delete osd_;
    delete backdrop_;
    delete pitch_strip_;
    delete score_banner_;
    if (pointer_hidden_)
        QGuiApplication::restoreOverrideCursor();
}

Osd *Room::osd() const { return osd_; }

Backdrop *Room::backdrop() const { return backdrop_; }

void Room::frontChanged() {
    if (backdrop_)
        backdrop_->follow();
    if (osd_)
        osd_->arrange();
    if (pitch_strip_)
        pitch_strip_->arrange();
    if (score_banner_)
        score_banner_->arrange();
}

PlayScreen *Room::playScreen() { return qobject_cast<PlayScreen *>(screens_.screen(QStringLiteral("f_play"))); }

PitchStrip *Room::pitchStrip() const { return pitch_strip_; }

ScoreBanner *Room::scoreBanner() const { return score_banner_; }

void Room::followKey() {
    if (pitch_strip_)
        pitch_strip_->setKey(engine_.key());
}

void Room::switchPitchStrip(bool on) {
    pitch_strip_on_ = on;
    if (pitch_strip_)
        pitch_strip_->setSwitchedOn(on);
    if (osd_)
        osd_->showAct(Osd::Act::PitchStrip);
}

catalogue::ScoreStore &Room::scores() {
    if (!scores_)
        scores_ = std::make_unique<catalogue::ScoreStore>(db_);
    return *scores_;
}

void Room::songScored(qint64 songId, const QString &title, const singing::SongScore &score) {
    if (score_banner_)
        score_banner_->show(score, title);
    guard([&] {
        scores().record(catalogue_.room(),
                        {songId, title, QDateTime::currentDateTime(), score.score, score.word, score.reason});
    });
}

void Room::start() {
    screens_.setTopMost(QStringLiteral("f_play"));
    screens_.show(QStringLiteral("f_play"));
    if (PlayScreen *play = playScreen(); play && play->video() && !pitch_strip_) {
        pitch_strip_ = new PitchStrip(play->video(), [this] { return engine_.position(); });
        pitch_strip_->setSwitchedOn(pitch_strip_on_);
        score_banner_ = new ScoreBanner(play->video());
        connect(score_banner_, &ScoreBanner::coveringChanged, pitch_strip_, &PitchStrip::setCovered);
        connect(live_singing_.get(), &playback::LiveSinging::heard, pitch_strip_, &PitchStrip::addHeard);
        pitch_strip_->setMicrophoneOn(live_singing_->listening());
    }
    screens_.show(QStringLiteral("f_welcome"));
    PlaylistScreen::resume_waiting_queue(*this); // songs a power cut left in the queue still play
}

void Room::default_keys(int code) {
    const auto shown = [this](Osd::Act act) {
        if (osd_)
            osd_->showAct(act);
    };
    switch (code) {
    case key::F1:
        engine_.select_channel(state_.sing_channel);
        state_.channel_mode = QStringLiteral("0");
        shown(Osd::Act::Vocal);
        break;
    case key::F2:
        engine_.select_channel(state_.music_channel);
        state_.channel_mode = QStringLiteral("1");
        shown(Osd::Act::Accompaniment);
        break;
    case key::F3:
        shown(Osd::Act::Skip); // before the skip: the next song may open with a message
        songFinished(true);
        engine_.stop_playback();
        if (PlayScreen *play = playScreen())
            play->play();
        break;
    case key::F4:
        screens_.show(QStringLiteral("f_playlist"));
        break;
    case key::F5:
        engine_.pause_resume();
        shown(Osd::Act::PauseResume);
        break;
    case key::Up:
        engine_.volume_up();
        shown(Osd::Act::VolumeUp);
        break;
    case key::Down:
        engine_.volume_down();
        shown(Osd::Act::VolumeDown);
        break;
    case key::F7:
        engine_.key_down();
        followKey();
        shown(Osd::Act::KeyDown);
        break;
    case key::F8:
        engine_.key_up();
        followKey();
        shown(Osd::Act::KeyUp);
        break;
    case key::LetterP:
        switchPitchStrip(!pitch_strip_on_);
        break;
    case key::F9:
    case key::F10:
    case key::F11:
    case key::F12:
        cheer(playback::Atmosphere::kSounds[size_t(code - key::F9)]);
        break;
    default:
        break;
    }
}

bool Room::cheer(playback::Atmosphere::Sound sound) {
    // At the room's volume (the engine's), whether a song plays or not.
    if (!atmosphere_ || !atmosphere_->play(sound, engine_.volume()))
        return false;
    if (osd_) {
        static constexpr Osd::Act kActs[] = {Osd::Act::Applause, Osd::Act::Cheering, Osd::Act::Whistle, Osd::Act::Boos};
        osd_->showAct(kActs[size_t(sound)]);
    }
    return true;
}

void Room::quit_program() {
    state_.quitting = true;
    songFinished(true);
    engine_.release_graph();
    guard([this] { catalogue_.clearQueue(); });
    emit queueEmptied();
    emit quitRequested();
}

void Room::shutdown_computer() {
    songFinished(true);
    engine_.release_graph();
    guard([this] { catalogue_.clearQueue(); });
    emit queueEmptied();
    if (power_off_asked_)
        return; // the system has not answered the request already made
    power_off_asked_ = true;
    power_off_.request([room = QPointer<Room>(this)](bool accepted, const QString &error) {
        if (room)
            room->powerOffAnswered(accepted, error);
    });
}

void Room::powerOffAnswered(bool accepted, const QString &error) {
    power_off_asked_ = false;
    if (accepted || state_.quitting)
        return; // the system is going down and closes the program
    // The system refused (or did not answer in time): the room stays in service. The song
    // that was playing is gone with its pipeline, so playback goes on with the next song, as
    // after a skip, unless a song has started meanwhile.
    guard([&] {
        notifier_.message(QStringLiteral("无法关闭计算机:%1").arg(error));
        if (engine_.play_state() != -1 && !engine_.has_graph()) {
            engine_.set_play_state(0);
            if (PlayScreen *play = playScreen())
                play->play();
        }
    });
}

void Room::songBegan(qint64 songId, const QString &title, bool ordered) {
    if (!live_singing_->listening())
        return;
    sung_ = {songId, title, ordered, false};
    std::optional<singing::Melody> melody;
    try {
        if (!melody_source_) {
            auto store = std::make_shared<catalogue::MelodyStore>(db_);
            melody_source_ = [store](qint64 id) -> std::optional<singing::Melody> {
                if (const std::optional<QByteArray> blob = store->melodyOf(id))
                    return singing::Melody::fromBlob(*blob);
                return std::nullopt;
            };
        }
        melody = melody_source_(songId);
    } catch (const std::exception &error) {
        // The song plays on, heard but not scored; the guests are not bothered with it.
        qCWarning(lcRoom).noquote() << "no melody for" << title << ":" << error.what();
    }
    sung_.has_melody = melody.has_value();
    if (pitch_strip_) {
        pitch_strip_->setMelody(melody ? &*melody : nullptr);
        pitch_strip_->setKey(engine_.key());
        pitch_strip_->setMicrophoneOn(true);
    }
    live_singing_->songStarted(std::move(melody), state_.sing_channel);
}

void Room::songFinished(bool skipped) {
    const std::optional<singing::SongScore> verdict = live_singing_->songEnded(skipped);
    if (!verdict)
        return; // nothing was heard: the strip was never given this song
    if (pitch_strip_)
        pitch_strip_->setMelody(nullptr);
    if (verdict->score)
        qCInfo(lcRoom).noquote() << QStringLiteral("sung \"%1\": score %2 %3").arg(sung_.title).arg(*verdict->score).arg(verdict->word);
    else
        qCInfo(lcRoom).noquote() << QStringLiteral("sung \"%1\": no score, %2").arg(sung_.title, verdict->reason);
    // A song without a melody was never to be scored; a background song nobody sang to is
    // not worth a banner.
    if (sung_.has_melody && (sung_.ordered || verdict->score))
        songScored(sung_.id, sung_.title, *verdict);
}

QString Room::singer_name(const QString &id) { return catalogue_.singerName(id); }

void Room::load_channels(const catalogue::Song &song) {
    state_.sing_channel = song.sing_channel;
    state_.music_channel = song.music_channel;
}

void Room::toggle_video(Screen *screen) {
    PlayScreen *play = playScreen();
    if (state_.video_hidden) {
        if (screen)
            screen->move(-kScreenWidth, 0);
        if (play)
            play->setInFront(true);
        state_.video_hidden = false;
    } else {
        if (screen)
            screen->move(0, 0);
        if (play)
            play->setInFront(false);
        state_.video_hidden = true;
    }
    if (screen)
        screen->setFocus(Qt::OtherFocusReason);
    updatePointer();
    frontChanged();
}

void Room::updatePointer() {
    // The video's own widget hides the pointer only once the pointer moves; a remote control
    // never moves it, so the pointer is hidden for the whole program while the video is in front.
    PlayScreen *play = playScreen();
    const bool hide = !state_.video_hidden && play && play->showsVideo();
    if (hide == pointer_hidden_)
        return;
    pointer_hidden_ = hide;
    if (hide)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

std::optional<qint64> Room::orderSong(qint64 songId) {
    // The room's own program is the only one that adds to its queue, so counting first and
    // adding after cannot pass the bound.
    if (catalogue_.waitingCount() >= queue_limit_) {
        qCInfo(lcRoom).noquote() << "an order was refused: the queue holds" << queue_limit_ << "songs";
        return std::nullopt;
    }
    const qint64 entry = catalogue_.orderSong(songId);
    songOrdered(songId);
    return entry;
}

QString Room::queueFullText() const {
    return QStringLiteral("已点满 %1 首歌，请等前面的歌唱完再点").arg(queue_limit_);
}

void Room::songOrdered(qint64 songId) {
    state_.current_song_id = songId;
    if (engine_.play_state() == -1)
        engine_.set_play_state(0);
    // The key handler redraws its list first; the song starts right after.
    if (PlayScreen *play = playScreen())
        QTimer::singleShot(0, play, [play] { play->orderArrived(); });
}

void Room::moveToFront(qint64 queueId) {
    // The time of the move comes from the catalogue's clock (a house's server), always later
    // than this room's earlier moves: of two moves the later one is ahead.
    catalogue_.moveToFront(queueId);
}

void Room::removeFromQueue(qint64 queueId) { catalogue_.removeFromQueue(queueId); }

void Room::redrawFrontScreen() {
    if (Screen *front = screens_.front())
        front->redraw();
}

void Room::setPhoneInvitation(const RoomState::PhoneInvitation &invitation) {
    state_.phone = invitation;
    emit phoneInvitationChanged();
}

namespace {
// What the guest reads about an error that stopped a key, a timer or a screen.
QString errorText(std::exception_ptr error) {
    if (!error)
        return QStringLiteral("错误:未知错误");
    try {
        std::rethrow_exception(error);
    } catch (const catalogue::DbError &e) {
        return QStringLiteral("数据库错误:%1").arg(e.message());
    } catch (const playback::EngineError &e) {
        return QStringLiteral("播放错误:%1").arg(e.message());
    } catch (const std::exception &e) {
        return QStringLiteral("错误:%1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("错误:未知错误");
    }
}
} // namespace

void Room::reportError(std::exception_ptr error) noexcept {
    try {
        const QString text = errorText(error);
        qCWarning(lcRoom).noquote() << text;
        notifier_.message(text);
    } catch (...) {
        // Even the report failed (no memory, a message box that threw): the room goes on.
        qCCritical(lcRoom) << "an error could not be reported";
    }
}

} // namespace room
