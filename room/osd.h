#pragma once
// The on-screen display: small panels above the video and the menus, never over the middle of
// the picture nor over what a menu shows. The act panel shows for about two seconds what a
// playback key did: the volume as a bar with its step, the version (原唱 / 伴唱), 暂停 (kept up
// while the song is paused) and 播放, the key (升调 +2 / 降调 −1 / 原调) with a meter, 切歌, the
// pitch strip switched (音高线 开 / 音高线 关), and the atmosphere sound a guest played (掌声, 欢呼,
// 口哨, 倒彩), with or without a song.
// The next-song band shows over the video only, during the last seconds of a song: the head
// of the queue ("下一首: …") or that the catalogue plays on. The display takes neither keys nor
// the mouse and is hidden, drawing nothing, while it has nothing to show.
// Where: over the video, in the window's top right corner, the band under the act panel. Over
// the menus, on a display wide enough, in the space right of the 4:3 canvas (a narrow panel
// when the full one does not fit there); otherwise in the place the front menu screen keeps
// free for it (Screen::osdPlace).

#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

namespace room {

class Room;

class Osd : public QWidget {
    Q_OBJECT
public:
    enum class Act {
        VolumeUp, VolumeDown, Vocal, Accompaniment, PauseResume, Skip, KeyUp, KeyDown, PitchStrip,
        Applause, Cheering, Whistle, Boos // an atmosphere sound, named: 掌声, 欢呼, 口哨, 倒彩
    };
    static constexpr int kShowMs = 2000;        // how long an act stays on screen
    static constexpr int kNextSongSeconds = 15; // the next song is named this long before the end
    static constexpr int kMargin = 12;          // from the window's top and right edges
    static constexpr QSize kSidePanelSize{116, 150}; // beside the menus when the full panel does not fit

    // A child of `window` (the room's top-level window).
    Osd(Room &room, QWidget *window);

    // Shows what `act` has just done, as the engine and the room's state now say. Acts that
    // did nothing (a playback key before the first song) show nothing.
    void showAct(Act act);

    // What the panels say now (empty while a panel is not shown): for tests and pictures.
    QString actText() const { return act_text_; }
    QString nextSongText() const { return next_text_; }
    // Whether a song at `position` of `duration` seconds (0: not known) is in its last seconds.
    static bool nearTheEnd(double position, double duration);
    // The act panel's and the next-song band's places in the window (empty while not shown).
    QRect actPanelRect() const;
    QRect nextSongRect() const;
    // The video came to the front or went, the front menu screen or the window changed:
    // the panels move to their place, the band goes or comes.
    void arrange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Meter { None, Volume, Key };
    void actEnded();    // the act's time is up: 暂停 stays while paused
    void lookAtSong();  // once a second: the next-song band, a pause ended elsewhere
    void update_visibility();
    void place();
    bool overVideo() const;
    QRect menuPanelPlace() const; // in the window, while the menus are in front
    void paintVolume(class QPainter &painter, QRect area) const;
    void paintKey(QPainter &painter, QRect area) const;

    Room &room_;
    QPointer<QTimer> act_timer_;
    QPointer<QTimer> song_timer_;
    QString act_text_;
    QString next_text_;
    QSize panel_size_ = QSize(300, 72); // as placed: the full panel or the narrow one
    Meter meter_ = Meter::None;
    int volume_percent_ = 0;
    int key_ = 0;
    bool paused_ = false; // the act panel shows 暂停 until the song runs again
};

} // namespace room
