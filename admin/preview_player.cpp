/*
 * Drives the shared playback engine for the song window's preview. Opening is asynchronous:
 * open_preview starts the song and sets opening_, and the engine's rendered or open-failure
 * signals end it in previewReady or previewFailed. Each of these acts only while opening_ is set,
 * so an answer arriving after a stop is dropped. A one-second timer copies the engine position
 * into the position slider, and a slider change seeks only when it moves away from the last tick.
 * Play state -1 means no file is loaded.
 */
#include "preview_player.h"

#include "fullscreen_preview.h"
#include "picture_store.h"

#include "base/rounding.h"
#include "catalogue/settings.h"
#include "playback/video_view.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>

namespace admin {

PreviewPlayer::PreviewPlayer(AdminContext &context, const PreviewControls &controls, QWidget *window)
    : QObject(window), ctx_(context), c_(controls), window_(window) {
    // The view lives in the video box but stays hidden until a file has rendered.
    view_ = new playback::VideoView(c_.pictv);
    view_->setObjectName(QStringLiteral("video_window"));
    view_->hide();
    ctx_.engine.set_video_view(view_);

    c_.HS_position->setRange(0, 0);
    c_.HS_position->setSingleStep(2);
    c_.HS_position->setPageStep(10);
    c_.HS_position->setTracking(false); // a dragged thumb seeks when it is released
    c_.hs_volume->setRange(0, 100);
    c_.hs_volume->setSingleStep(1);
    c_.hs_volume->setPageStep(5);
    c_.Timer_position->setInterval(1000);

    connect(c_.Command_open, &QPushButton::clicked, this, &PreviewPlayer::Command_open_Click);
    connect(c_.Command_pause, &QPushButton::clicked, this, &PreviewPlayer::Command_pause_Click);
    connect(c_.Command_sing, &QPushButton::clicked, this, &PreviewPlayer::Command_sing_Click);
    connect(c_.Command_music, &QPushButton::clicked, this, &PreviewPlayer::Command_music_Click);
    connect(c_.Command_change_channel, &QPushButton::clicked, this, &PreviewPlayer::Command_change_channel_Click);
    connect(c_.Command_browse, &QPushButton::clicked, this, &PreviewPlayer::Command_browse_Click);
    connect(c_.Command_fullscreen, &QPushButton::clicked, this, &PreviewPlayer::Command_fullscreen_Click);
    connect(c_.Timer_position, &QTimer::timeout, this, &PreviewPlayer::Timer_position_Timer);
    connect(c_.HS_position, &QScrollBar::valueChanged, this, &PreviewPlayer::HS_position_Change);
    connect(c_.hs_volume, &QScrollBar::valueChanged, this, &PreviewPlayer::hs_volume_Change);
    connect(c_.Text_volume, &QLineEdit::textChanged, this, &PreviewPlayer::Text_volume_Change);
    connect(&ctx_.engine, &playback::Engine::rendered, this, &PreviewPlayer::previewReady);
    connect(&ctx_.engine, &playback::Engine::openFailed, this, [this](playback::Engine::OpenFailure failure) {
        // CannotOpen gets the missing-or-damaged-file message, and every other open failure blames
        // the file's format.
        previewFailed(failure == playback::Engine::OpenFailure::CannotOpen
                          ? cannotOpenMessage()
                          : QStringLiteral("错误,无法播放文件!可能是文件'") + opening_path_ +
                                QStringLiteral("'格式不正确!请检查文件格式"));
    });
    connect(&ctx_.engine, &playback::Engine::renderFailed, this, [this](const QString &message) {
        previewFailed(QStringLiteral("错误,无法播放文件'") + opening_path_ + QStringLiteral("'! ") + message);
    });
    connect(&ctx_.engine, &playback::Engine::failed, this, [this](const QString &message) {
        // A failure with nothing loaded is ignored, so it is reported at most once.
        if (play_state() == -1)
            return;
        stop_playback();
        ctx_.engine.set_play_state(-1);
        ctx_.notifier.message(QStringLiteral("播放错误: %1").arg(message));
    });
}

PreviewPlayer::~PreviewPlayer() {
    // The engine's view is cleared only while it is still this player's view.
    if (ctx_.engine.video_view() == view_)
        ctx_.engine.set_video_view(nullptr);
}

int PreviewPlayer::play_state() const { return ctx_.engine.play_state(); }

FullscreenPreview *PreviewPlayer::fullscreen() const { return fullscreen_.data(); }

void PreviewPlayer::stop_playback() {
    // Clearing opening_ makes any late rendered or open-failure answer for the old file a no-op.
    opening_ = false;
    c_.Timer_position->stop();
    {
        // Blocked, so putting the slider back to 0 does not reach HS_position_Change and seek.
        const QSignalBlocker quiet(c_.HS_position);
        c_.HS_position->setValue(0);
    }
    slider_position_ = 0;
    last_tick_position_ = 0;
    ctx_.guarded([&] { ctx_.engine.stop_playback(); });
}

void PreviewPlayer::unload() {
    // The full-screen window is closed first, so the video is back in the box before it is
    // cleared.
    if (fullscreen_)
        fullscreen_->close(); // gives the video back
    stop_playback();
    ctx_.engine.set_play_state(-1);
    view_->clear();
}

void PreviewPlayer::Command_open_Click() {
    // A playing file is stopped before reopening. With nothing loaded, state 0 marks a file as
    // being loaded, so apply_preview_volume in open_preview does not skip.
    if (play_state() != -1)
        stop_playback();
    else
        ctx_.engine.set_play_state(0);
    open_preview();
}

void PreviewPlayer::failOpen(const QString &message) {
    ctx_.notifier.message(message);
    stop_playback();
    ctx_.engine.set_play_state(-1);
    view_->clear();
}

void PreviewPlayer::open_preview() {
    // A name that climbs out of the data folder gives no path: it is not opened, and the
    // message names it as typed.
    const QString path = catalogue::dataPath(ctx_.state.data_folder, c_.Text_file->text());
    // The remembered preview file is set even when it is empty, so it never names a previous file
    // after a refused name.
    ctx_.state.preview_file = path;
    opening_path_ = path;
    if (path.isEmpty())
        return failOpen(cannotOpenMessage());
    // The file is opened and read on a thread of the engine's, so a file on a share that hangs
    // holds up nothing here; the preview starts in previewReady once the song is ready.
    playback::Engine &engine = ctx_.engine;
    engine.start_song(path);
    opening_ = true;
    apply_preview_volume();
    // The channel is the number in the original-vocal field, or 0 when that field holds no number.
    engine.select_channel(channelIn(c_.Text_sing).value_or(0)); // runs once ready
    engine.read_state();
    updatePauseCaption();
}

QString PreviewPlayer::cannotOpenMessage() const {
    const QString shown = opening_path_.isEmpty()
                              ? ctx_.state.data_folder + QLatin1Char('/') + c_.Text_file->text()
                              : opening_path_;
    return QStringLiteral("错误,无法打开文件!可能是文件'") + shown + QStringLiteral("'不存在或已损坏!请输入正确的文件名!");
}

void PreviewPlayer::previewReady() {
    // The flag is tested and cleared in one step, so a second rendered signal for the same file
    // does not restart the slider.
    if (!std::exchange(opening_, false))
        return;
    playback::Engine &engine = ctx_.engine;
    // A 100000 s file gives 4 seconds per step (ceil of 100000 / 32767). The single step is then
    // max(1, 2/4) = 1, the page step is max(1, 10/4) = 2, and the maximum is 25000.
    scale_ = PositionScale::forDuration(engine.duration());
    c_.HS_position->setSingleStep(std::max(1, 2 / scale_.seconds_per_step));
    c_.HS_position->setPageStep(std::max(1, 10 / scale_.seconds_per_step));
    c_.HS_position->setMaximum(scale_.steps(engine.duration()));
    last_tick_position_ = 0;
    slider_position_ = 0;
    c_.Timer_position->start();
    c_.HS_position->setValue(0);
    QSize video = engine.video_size();
    // Without a known video size, for example for audio only, the box's size is used and fit_video
    // then adjusts both.
    if (video.isEmpty())
        video = c_.pictv->size();
    view_->setParent(c_.pictv);
    view_->setGeometry(QRect(QPoint(0, 0), video));
    view_->show();
    fit_video();
    engine.read_state();
    updatePauseCaption();
}

void PreviewPlayer::previewFailed(const QString &message) {
    // A failure is reported only while a file is being opened.
    if (std::exchange(opening_, false))
        failOpen(message);
}

void PreviewPlayer::fit_video() {
    const Fit fit = fitVideo(view_->size(), c_.pictv->size());
    view_->setGeometry(QRect(QPoint(0, 0), fit.video));
    c_.pictv->resize(fit.box);
}

void PreviewPlayer::apply_preview_volume() {
    if (play_state() == -1)
        return;
    // An empty or non-numeric field plays at 80 percent, and halves round to even, so 80.5 gives
    // 80.
    const double percent = numberIn(c_.Text_volume->text()).value_or(80);
    ctx_.engine.set_volume(playback::Engine::song_volume(double(base::roundHalfEven(percent))));
}

void PreviewPlayer::updatePauseCaption() {
    c_.Command_pause->setText(play_state() == 2 ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void PreviewPlayer::Command_pause_Click() {
    if (play_state() == -1)
        return;
    ctx_.guarded([&] { ctx_.engine.pause_resume(); });
    updatePauseCaption();
}

void PreviewPlayer::Timer_position_Timer() {
    // The previous tick is kept, so HS_position_Change can tell the timer's own update from a move
    // by the staff. At one second per step, a tick from 41 to 42 differs by 1 and does not seek,
    // while a drag to 90 differs by 48 and seeks.
    last_tick_position_ = slider_position_;
    slider_position_ = double(base::roundHalfEven(ctx_.engine.position()));
    if (!c_.HS_position->isSliderDown()) // the thumb the staff are dragging is theirs
        c_.HS_position->setValue(scale_.steps(slider_position_));
}

void PreviewPlayer::HS_position_Change(int value) {
    // The position is taken from the slider even when no seek follows.
    slider_position_ = scale_.seconds(value);
    if (play_state() == -1 || std::abs(last_tick_position_ - slider_position_) <= 1.5)
        return;
    ctx_.guarded([&] {
        playback::Engine &engine = ctx_.engine;
        const double duration = engine.duration();
        engine.stop();
        // The pipeline is stopped, moved to the position clamped to the duration, and run again.
        engine.seek(slider_position_ < duration ? slider_position_ : duration);
        engine.run();
    });
}

std::optional<int> PreviewPlayer::channelIn(QLineEdit *field) {
    const auto v = numberIn(field->text());
    if (!v)
        return std::nullopt;
    // Rounded half to even, so "2.5" gives channel 2 and "3.5" gives channel 4.
    return int(base::roundHalfEven(*v));
}

void PreviewPlayer::selectChannel(int channel) {
    ctx_.guarded([&] { ctx_.engine.select_channel(channel); });
}

void PreviewPlayer::playChannelOf(QLineEdit *field, int &remembered, const QString &notANumber) {
    const auto channel = channelIn(field);
    // A field without a number only shows the message and leaves the remembered channel as it was.
    if (!channel)
        return ctx_.notifier.message(notANumber);
    remembered = *channel;
    selectChannel(remembered);
}

void PreviewPlayer::Command_sing_Click() {
    playChannelOf(c_.Text_sing, sing_channel_, QStringLiteral("错误,原唱声道必须是数字!"));
}

void PreviewPlayer::Command_music_Click() {
    playChannelOf(c_.Text_music, music_channel_, QStringLiteral("错误,伴唱声道必须是数字!"));
}

void PreviewPlayer::Command_change_channel_Click() {
    // Only the field texts are swapped. The new original-vocal channel is selected if it is a
    // number, and the remembered channels stay unchanged.
    const QString sing = c_.Text_sing->text();
    c_.Text_sing->setText(c_.Text_music->text());
    c_.Text_music->setText(sing);
    if (const auto channel = channelIn(c_.Text_sing))
        selectChannel(*channel);
}

void PreviewPlayer::Text_volume_Change() {
    const QString text = c_.Text_volume->text();
    const QString checked = checkedVolumeText(text);
    if (checked != text) {
        c_.Text_volume->setText(checked); // runs this check again with the new text
        return;
    }
    // When the rounded value moves the slider, hs_volume_Change writes the whole number back into
    // the field, so "50.4" becomes "50".
    c_.hs_volume->setValue(int(base::roundHalfEven(numberIn(text).value_or(80))));
    apply_preview_volume();
}

void PreviewPlayer::hs_volume_Change(int value) {
    c_.Text_volume->setText(QString::number(value));
    apply_preview_volume();
}

void PreviewPlayer::Command_browse_Click() {
    const QString folder = ctx_.state.data_folder;
    const auto chosen = ctx_.files.chooseFile(
        window_, folder, QStringLiteral("All support file(*.vob *.dat);;DVD Files (*.vob);;VCD Files(*.dat)"));
    if (!chosen)
        return;
    const auto relative = relativeInside(folder, *chosen);
    // Files outside the data folder are refused, because the field keeps names relative to that
    // folder.
    if (!relative)
        return ctx_.notifier.message(QStringLiteral("错误,歌曲文件必须在数据目录'") + folder +
                                     QStringLiteral("'之内!请把文件复制到数据目录后再选择"));
    c_.Text_file->setText(*relative);
}

void PreviewPlayer::Command_fullscreen_Click() {
    // Only one full-screen window at a time, and the QPointer becomes null once that window is
    // destroyed.
    if (play_state() == -1 || fullscreen_)
        return;
    fullscreen_ = new FullscreenPreview(*this, window_);
    // The window's own screen is used, or the primary screen when the window has none.
    fullscreen_->enter(window_->screen() ? window_->screen() : QGuiApplication::primaryScreen());
}

void PreviewPlayer::takeBackVideo() {
    // The view is put back into the box at its top-left corner and refitted.
    view_->setParent(c_.pictv);
    view_->move(0, 0);
    view_->show();
    fit_video();
}

} // namespace admin
