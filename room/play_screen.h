#pragma once
// The play screen f_play: the full-screen video and the consumer of the queue. play() takes
// the head of the queue, or the next catalogue song when the queue is empty, and opens it; the
// song starts when the engine has it ready, so the keys stay live while it opens.
//
// Unlike the menus, which stay on the 800 x 600 canvas, the play screen spans the room's whole
// window: its video box covers the display and the picture is fitted into it in the display's
// own pixels, centred on black. Out of sight it waits one window width to the right.
// Drawing over the picture (an on-screen display): make the widget a child of video(); it is
// painted above every frame.

#include "screen.h"

#include "catalogue/songs.h"
#include "playback/engine.h"

#include <QPointer>
#include <QString>

class QLabel;
class QTimer;

namespace playback {
class VideoView;
}

namespace room {

class PlayScreen : public Screen {
    Q_OBJECT
public:
    PlayScreen(Room &room, QWidget *canvas);
    ~PlayScreen() override;

    // Opens the next song (nothing unless play_state is 0, nor while a song opens). A file
    // that fails is reported, its queue row removed, and the next song tried. A song whose
    // graph was dropped while it opened (a skip) counts as played, and the next one opens.
    void play();
    // A song was ordered: starts it at once when nothing is playing.
    void orderArrived();

    QString songPath() const { return song_path_; }
    qint64 queueId() const { return queue_id_; }
    QString songName() const { return song_name_; }
    bool isPlayingSong() const;
    // Whether the video has replaced the welcome picture (a song has started).
    bool showsVideo() const;
    // The video in front, covering the window (toggle_video), or out of sight beside it.
    void setInFront(bool front);
    playback::VideoView *video() const;

    // Fits a video of `video` pixels into a box of `box` pixels on a screen of `form`
    // pixels: the video keeps its proportions, fills the box in one direction and is
    // centred in the other. Returns the box's new geometry (the video fills it). The picture
    // is placed by this rule in the display's own pixels, each song afresh in the whole box.
    static QRect fitVideo(QSize video, QRect box, QSize form);

protected:
    void load() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Next {
        catalogue::Song song;
        qint64 queue_id = 0;
    };
    bool pickNext(Next *next);
    // True: the song is opening, and songReady, songFailedToOpen or songFailedToStart follows.
    bool openSong(const Next &next);
    void songReady();
    void songFailedToOpen(playback::Engine::OpenFailure failure);
    void songFailedToStart(const QString &reason);
    void giveUpSong(const QString &message);
    void countPlay(); // the song started: its play count goes up
    void noteFailure();
    void failSong(const QString &message);
    void apply_song_volume(const catalogue::Song &song);
    void placeOnWindow(); // follows the window's size
    void endOfSong();
    void giveFocusBack();

    QPointer<QTimer> timer_delay_;
    QPointer<QTimer> timer1_;
    QPointer<QLabel> pictv_;
    QPointer<QLabel> logo_;
    QPointer<playback::VideoView> video_;

    QString song_path_;
    qint64 queue_id_ = 0;
    qint64 song_id_ = 0; // an order while the song opens moves current_song_id on
    QString song_name_;

    bool in_play_ = false;
    bool opening_ = false;
    bool in_front_ = false;
    // Background play: the first song of a run of failures. Coming round to it again means
    // every song failed; playback then waits for an order instead of going round forever.
    qint64 first_failed_background_ = 0;
    QString last_pick_error_;
};

} // namespace room
