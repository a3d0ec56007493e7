#include "play_screen.h"
#include "room.h"
#include "room_log.h"

#include "catalogue/settings.h"
#include "playback/engine.h"
#include "playback/video_view.h"
#include "ui/fit.h"

#include <QEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>

namespace room {

namespace {
constexpr int kTimerInterval = 1000;

QString cannotOpenMessage(const QString &name, const QString &path) {
    return QStringLiteral("错误,无法打开'%1'!可能是文件'%2'不存在或已损坏!按确定播放下一首歌曲").arg(name, path);
}
QString cannotPlayMessage(const QString &name, const QString &path) {
    return QStringLiteral("错误,无法播放'%1'!可能是文件'%2'格式不正确!按确定播放下一首歌曲").arg(name, path);
}
QString cannotStartMessage(const QString &name, QString reason) {
    while (reason.endsWith(QLatin1Char('.')) || reason.endsWith(QLatin1Char('!')))
        reason.chop(1);
    return QStringLiteral("错误,无法播放'%1'!%2!按确定播放下一首歌曲").arg(name, reason);
}
} // namespace

// The play screen lies on the window that holds the canvas, so that it can cover the whole display.
PlayScreen::PlayScreen(Room &room, QWidget *canvas) : Screen(room, QStringLiteral("f_play"), canvas->window()) {
    setFocusPolicy(Qt::NoFocus); // the menu screens handle every key
}

PlayScreen::~PlayScreen() {
    playback::Engine &engine = room().engine();
    if (video_ && engine.video_view() == video_)
        engine.set_video_view(nullptr);
}

void PlayScreen::load() {
    parentWidget()->installEventFilter(this); // the window's size is followed

    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("Picture_logo"));
    logo_->setGeometry(0, 0, twips(1920), twips(1545));
    logo_->setPixmap(QPixmap::fromImage(room().artwork(QStringLiteral("logo"))));
    logo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    logo_->installEventFilter(this);

    pictv_ = new QLabel(this);
    pictv_->setObjectName(QStringLiteral("pictv"));
    pictv_->setStyleSheet(QStringLiteral("background-color: black;"));
    pictv_->setAlignment(Qt::AlignCenter);
    pictv_->setPixmap(QPixmap::fromImage(room().artwork(QStringLiteral("pictv_welcome"))));
    pictv_->raise(); // the logo lies below the video box

    video_ = new playback::VideoView(pictv_);
    video_->setObjectName(QStringLiteral("video"));
    // Each song is fitted afresh into the whole box, so a wide video does not shrink the next one.
    video_->setPlacement([](QSize picture, QSize box) { return fitVideo(picture, QRect(QPoint(), box), box); });
    video_->hide();
    // Top-most, as large as the window and one window width to the right: out of sight until
    // the video is brought to the front.
    placeOnWindow();
    room().engine().set_video_view(video_);

    timer_delay_ = new QTimer(this);
    timer_delay_->setObjectName(QStringLiteral("Timer_delay"));
    timer_delay_->setInterval(kTimerInterval);
    connect(timer_delay_, &QTimer::timeout, this, [this] { play(); });
    timer_delay_->start();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(kTimerInterval);
    connect(timer1_, &QTimer::timeout, this, [this] {
        if (room().engine().completion_code() == 1)
            endOfSong();
    });

    // The end of a song starts the next one at once; Timer1 stays as the safety net.
    // The signal is queued (the engine must not be released inside its own bus callback), so
    // Timer1 may have started the next song before it arrives: only a song that has really
    // ended is ended.
    connect(&room().engine(), &playback::Engine::completed, this, [this] {
        if (timer1_ && timer1_->isActive() && room().engine().completion_code() == 1)
            endOfSong();
    }, Qt::QueuedConnection);
    connect(&room().engine(), &playback::Engine::rendered, this, [this] { songReady(); });
    connect(&room().engine(), &playback::Engine::renderFailed, this,
            [this](const QString &reason) { songFailedToStart(reason); });
    connect(&room().engine(), &playback::Engine::openFailed, this,
            [this](playback::Engine::OpenFailure failure) { songFailedToOpen(failure); });
}

bool PlayScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == logo_ && event->type() == QEvent::MouseButtonPress)
        giveFocusBack();
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placeOnWindow();
    return Screen::eventFilter(watched, event);
}

void PlayScreen::placeOnWindow() {
    const QSize window = parentWidget()->size();
    setGeometry(in_front_ ? 0 : window.width(), 0, window.width(), window.height());
    if (pictv_)
        pictv_->setGeometry(rect());
    if (video_)
        video_->setGeometry(pictv_->rect());
}

void PlayScreen::setInFront(bool front) {
    in_front_ = front;
    move(front ? 0 : parentWidget()->width(), 0);
}

bool PlayScreen::isPlayingSong() const { return timer1_ && timer1_->isActive(); }

playback::VideoView *PlayScreen::video() const { return video_; }

bool PlayScreen::showsVideo() const { return video_ && !video_->isHidden(); }

void PlayScreen::orderArrived() {
    first_failed_background_ = 0;
    if (!isPlayingSong())
        play();
}

void PlayScreen::endOfSong() {
    timer1_->stop();
    room().songFinished(false);
    room().guard([this] { room().engine().stop_playback(); });
    play();
}

void PlayScreen::play() {
    playback::Engine &engine = room().engine();
    if (in_play_ || !isLoaded() || room().state().quitting || engine.play_state() != 0)
        return;
    if (opening_) {
        if (engine.has_graph())
            return; // the song on its way starts by itself: no second start
        // Its graph was dropped while it opened (a skip): it is done with, as a started song is.
        opening_ = false;
        countPlay();
    }
    in_play_ = true;
    const auto done = qScopeGuard([this] { in_play_ = false; });
    timer_delay_->stop();
    timer1_->stop();

    for (;;) {
        Next next;
        if (!pickNext(&next)) {
            // Nothing to play (an empty catalogue) or the catalogue could not be read: look
            // again every second until something turns up.
            timer_delay_->start();
            return;
        }
        if (next.queue_id == 0 && next.song.id == first_failed_background_) {
            qCWarning(lcRoom) << "every song of the catalogue failed; waiting for an order";
            return;
        }
        if (openSong(next))
            return;
        noteFailure();
        if (room().state().quitting)
            return;
    }
}

// Background play remembers the first song of a run of failures.
void PlayScreen::noteFailure() {
    if (queue_id_ == 0 && first_failed_background_ == 0)
        first_failed_background_ = song_id_;
}

bool PlayScreen::pickNext(Next *next) {
    RoomState &state = room().state();
    catalogue::RoomCatalogue &catalogue = room().catalogue();
    try {
        if (const auto head = catalogue.queueHead()) {
            // The row is taken off the waiting queue before the song opens: if opening it takes
            // the room down (a decoder that crashes on a broken file), the room started again
            // goes on with the next song instead of opening this one again and again. A row
            // that cannot be marked is not opened, so a song never plays twice.
            catalogue.markStarted(head->queue_id);
            next->song = head->song;
            next->queue_id = head->queue_id;
        } else if (const auto song = catalogue.nextSongAfter(state.current_song_id)) {
            next->song = *song;
            next->queue_id = 0;
        } else {
            return false;
        }
        last_pick_error_.clear();
        return true;
    } catch (const catalogue::DbError &error) {
        // Shown once; the same failure every second is only logged.
        if (error.message() != last_pick_error_) {
            last_pick_error_ = error.message();
            room().reportError(std::current_exception());
        } else {
            qCWarning(lcRoom).noquote() << error.message();
        }
        return false;
    }
}

bool PlayScreen::openSong(const Next &next) {
    RoomState &state = room().state();
    playback::Engine &engine = room().engine();
    song_path_ = catalogue::dataPath(state.data_folder, next.song.songfile);
    queue_id_ = next.queue_id;
    song_id_ = next.song.id;
    state.current_song_id = next.song.id;
    song_name_ = next.song.name;
    // Logged before anything reads the file: should a decoder take the room down, the last
    // line of the log names the file that did it.
    qCInfo(lcRoom).noquote() << "opening" << (song_path_.isEmpty() ? next.song.songfile : song_path_);

    if (song_path_.isEmpty()) {
        // A stored name that leads out of the data folder has no path: the message names what is stored.
        failSong(cannotOpenMessage(song_name_, next.song.songfile));
        return false;
    }
    // The file is opened and read on a thread of the engine's: a song on a share that hangs
    // leaves the keys, the on-screen display and the phone page live, and is given up after
    // the engine's time limit like a file that cannot be opened.
    engine.start_song(song_path_);
    // The row read by pickNext carries the channels and the volume: no second read. The song
    // has them before it is ready, so a key pressed while it opens acts on it.
    room().load_channels(next.song);
    apply_song_volume(next.song);
    const bool vocal = catalogue::channelModeNumber(state.channel_mode) == 0;
    engine.select_channel(vocal ? state.sing_channel : state.music_channel); // runs once ready
    opening_ = true;
    // The menu comes back now, not once the song is ready: a key pressed while the song opens
    // takes the guest on from there and is not undone when the song starts.
    giveFocusBack();
    return true;
}

void PlayScreen::songReady() {
    if (!opening_)
        return;
    opening_ = false;
    first_failed_background_ = 0;
    pictv_->setPixmap(QPixmap()); // the welcome picture is gone for good
    pictv_->setCursor(Qt::BlankCursor);
    video_->show();
    room().updatePointer();
    timer1_->start();
    countPlay();
    room().songBegan(song_id_, song_name_, queue_id_ != 0);
}

// A song that cannot be opened or started must not leave the room silent: it is reported, its
// queue row removed, and the next song tried.
void PlayScreen::songFailedToOpen(playback::Engine::OpenFailure failure) {
    using Failure = playback::Engine::OpenFailure;
    giveUpSong(failure == Failure::CannotOpen ? cannotOpenMessage(song_name_, song_path_)
                                              : cannotPlayMessage(song_name_, song_path_));
}

void PlayScreen::songFailedToStart(const QString &reason) {
    if (opening_)
        qCWarning(lcRoom).noquote() << "cannot start" << song_path_ << reason;
    giveUpSong(cannotStartMessage(song_name_, reason));
}

void PlayScreen::giveUpSong(const QString &message) {
    if (!opening_)
        return;
    opening_ = false;
    {
        in_play_ = true; // a key handled while the message waits starts nothing before it is answered
        const auto done = qScopeGuard([this] { in_play_ = false; });
        failSong(message);
        noteFailure();
    }
    play();
}

void PlayScreen::countPlay() {
    room().guard([this] { room().catalogue().raiseHit(song_id_); });
}

void PlayScreen::failSong(const QString &message) {
    qCWarning(lcRoom).noquote() << message;
    room().notifier().message(message);
    if (queue_id_ != 0)
        room().guard([this] { room().catalogue().removeFromQueue(queue_id_); });
    room().guard([this] { room().engine().stop_playback(); });
}

void PlayScreen::apply_song_volume(const catalogue::Song &song) {
    room().engine().set_volume(playback::Engine::song_volume(song.volume));
}

QRect PlayScreen::fitVideo(QSize video, QRect box, QSize form) {
    if (video.isEmpty() || box.isEmpty())
        return box;
    const QSize size = ui::fitInto(video, box.size());
    QRect fitted = box;
    if (size.width() < box.width()) {
        fitted.setWidth(size.width());
        fitted.moveLeft((form.width() - size.width()) / 2);
    } else {
        fitted.setHeight(size.height());
        fitted.moveTop((form.height() - size.height()) / 2);
    }
    return fitted;
}

void PlayScreen::giveFocusBack() { room().screens().focus(room().state().active_screen); }

} // namespace room
