#pragma once
// The song window's preview player: opens the file named in the song file field, plays it in
// the video box, pauses and resumes, follows and moves the position, switches between the
// original-vocal and the accompaniment channel and applies the relative volume. It drives
// the shared playback engine and knows nothing of GStreamer.

#include "admin_context.h"
#include "preview_rules.h"

#include <QObject>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QWidget;

namespace playback {
class VideoView;
}

namespace admin {

class FullscreenPreview;

// The song window's controls the player works with.
struct PreviewControls {
    QLineEdit *Text_file = nullptr;
    QLineEdit *Text_sing = nullptr;
    QLineEdit *Text_music = nullptr;
    QLineEdit *Text_volume = nullptr;
    QScrollBar *hs_volume = nullptr;
    QScrollBar *HS_position = nullptr;
    QTimer *Timer_position = nullptr;
    QWidget *pictv = nullptr;
    QPushButton *Command_open = nullptr;
    QPushButton *Command_pause = nullptr;
    QPushButton *Command_sing = nullptr;
    QPushButton *Command_music = nullptr;
    QPushButton *Command_change_channel = nullptr;
    QPushButton *Command_browse = nullptr;
    QPushButton *Command_fullscreen = nullptr;
};

class PreviewPlayer : public QObject {
    Q_OBJECT
public:
    PreviewPlayer(AdminContext &context, const PreviewControls &controls, QWidget *window);
    ~PreviewPlayer() override;

    void Command_open_Click();
    void open_preview();
    void apply_preview_volume();
    void fit_video();
    void Command_pause_Click();
    void Timer_position_Timer();
    void HS_position_Change(int value);
    void Command_sing_Click();
    void Command_music_Click();
    void Command_change_channel_Click();
    void Text_volume_Change();
    void hs_volume_Change(int value);
    void Command_browse_Click();
    void Command_fullscreen_Click();

    // Switches the position timer off, puts the slider to 0 and stops and drops the pipeline.
    void stop_playback();
    // Stops the preview and leaves no file loaded (window closing, previewed song deleted).
    void unload();

    int play_state() const;
    // A file is being opened: the preview starts, or its failure is reported, once it answers.
    bool opening() const { return opening_; }
    playback::VideoView *videoView() const { return view_; }
    QWidget *box() const { return c_.pictv; }
    FullscreenPreview *fullscreen() const;
    // The full-screen window hands the video back to the box.
    void takeBackVideo();

private:
    void previewReady();
    void previewFailed(const QString &message);
    QString cannotOpenMessage() const;
    void failOpen(const QString &message);
    void updatePauseCaption();
    std::optional<int> channelIn(QLineEdit *field);
    void selectChannel(int channel);
    void playChannelOf(QLineEdit *field, int &remembered, const QString &notANumber);

    AdminContext &ctx_;
    PreviewControls c_;
    QWidget *window_;
    playback::VideoView *view_ = nullptr;
    QPointer<FullscreenPreview> fullscreen_;
    PositionScale scale_;
    double slider_position_ = 0;
    double last_tick_position_ = 0;
    int sing_channel_ = 0;
    int music_channel_ = 1;
    bool opening_ = false;
    QString opening_path_; // the file being opened or played
};

} // namespace admin
