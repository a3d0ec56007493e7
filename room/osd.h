#pragma once
// The on-screen display: two small panels in the top right corner of the room's window, above
// the video and above the menus, never over the middle of the picture. The act panel shows
// for about two seconds what a playback key did: the volume as a bar with its step, the
// version (原唱 / 伴唱), 暂停 (kept up while the song is paused) and 播放, the key (升调 +2 /
// 降调 −1 / 原调) with a meter, 切歌. The next-song band shows, during the last seconds of a
// song, the head of the queue ("下一首: …") or that the catalogue plays on. The display takes
// neither keys nor the mouse and is hidden, drawing nothing, while it has nothing to show.

#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

namespace room {

class Room;

class Osd : public QWidget {
    Q_OBJECT
public:
    enum class Act { VolumeUp, VolumeDown, Vocal, Accompaniment, PauseResume, Skip, KeyUp, KeyDown };
    static constexpr int kShowMs = 2000;        // how long an act stays on screen
    static constexpr int kNextSongSeconds = 15; // the next song is named this long before the end
    static constexpr int kMargin = 12;          // from the window's top and right edges

    // A child of `window` (the room's top-level window), kept in its top right corner.
    Osd(Room &room, QWidget *window);

    // Shows what `act` has just done, as the engine and the room's state now say. Acts that
    // did nothing (a playback key before the first song) show nothing.
    void showAct(Act act);

    // What the panels say now (empty while a panel is not shown): for tests and pictures.
    QString actText() const { return act_text_; }
    QString nextSongText() const { return next_text_; }
    // Whether a song at `position` of `duration` seconds (0: not known) is in its last seconds.
    static bool nearTheEnd(double position, double duration);
    // The act panel's and the next-song band's places in the window.
    QRect actPanelRect() const;
    QRect nextSongRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Meter { None, Volume, Key };
    void actEnded();    // the act's time is up: 暂停 stays while paused
    void lookAtSong();  // once a second: the next-song band, a pause ended elsewhere
    void update_visibility();
    void place();
    void paintVolume(class QPainter &painter, QRect area) const;
    void paintKey(QPainter &painter, QRect area) const;

    Room &room_;
    QPointer<QTimer> act_timer_;
    QPointer<QTimer> song_timer_;
    QString act_text_;
    QString next_text_;
    Meter meter_ = Meter::None;
    int volume_percent_ = 0;
    int key_ = 0;
    bool paused_ = false; // the act panel shows 暂停 until the song runs again
};

} // namespace room
