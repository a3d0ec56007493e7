/*
 * Draws the act panel and the next-song band as one overlay child of the room window. showAct
 * reads the engine and room state, sets the text and meter, and starts a single-shot timer. When
 * that timer fires, actEnded clears the text unless a pause is still on. A repeating one-second
 * timer separately fills or clears the band and notices a pause ended elsewhere. Every change goes
 * through update_visibility, which hides the widget while both texts are empty and otherwise
 * places, raises and repaints it.
 */
#include "osd.h"

#include "play_screen.h"
#include "room.h"
#include "room_log.h"
#include "screen.h"
#include "screen_labels.h"

#include "playback/engine.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace room {

namespace {

// The widget's height stacks the act panel, a 6 pixel gap and the 48 pixel band.
constexpr int kWidth = Screen::kOsdPanelSize.width();
constexpr int kActHeight = Screen::kOsdPanelSize.height();
constexpr int kNextHeight = 48;
constexpr int kGap = 6;
constexpr int kSideMargin = 8; // the narrow panel from the canvas and the window's edge
constexpr int kSongCheckMs = 1000;

const QColor kText{255, 255, 255};
const QColor kCyan{0x27, 0xe0, 0xff};
const QColor kGold{0xff, 0xc8, 0x3d};
const QColor kPink{0xff, 0x3c, 0xc7};
const QColor kDim{255, 255, 255, 60};

const QString kSans = QStringLiteral("黑体");
const QChar kMinus(0x2212);

// Example: 2 gives 升调 +2, -1 gives 降调 −1 with a true minus sign rather than a hyphen, and 0 gives
// 原调.
QString keyText(int key) {
    if (key > 0)
        return QStringLiteral("升调 +%1").arg(key);
    if (key < 0)
        return QStringLiteral("降调 %1%2").arg(kMinus).arg(-key);
    return QStringLiteral("原调");
}

// The volume as a wedge of `steps` bars rising from left to right in `box`, the lit ones
// cyan, the loudest quarter gold.
void paintVolumeBar(QPainter &painter, QRectF box, int steps, int percent) {
    // Each bar takes an equal share of the width, trimmed a pixel on each side, and heights rise
    // linearly from 35% to all of the box, so steps must be at least 2. Example: 20 steps at 63%
    // light lround(12.6) = 13 bars, all cyan, since gold starts at bar 15 (20 * 3 / 4).
    const double pitch = box.width() / steps;
    const int lit = int(std::lround(percent / 100.0 * steps));
    for (int i = 0; i < steps; ++i) {
        const double height = box.height() * (0.35 + 0.65 * i / (steps - 1));
        const QRectF step(box.left() + i * pitch + 1, box.bottom() - height, pitch - 2, height);
        painter.fillRect(step, i < lit ? (i < steps * 3 / 4 ? kCyan : kGold) : kDim);
    }
}

} // namespace

Osd::Osd(Room &room, QWidget *window) : QWidget(window), room_(room) {
    makeOverlay(this, QStringLiteral("osd"));
    resize(kWidth, kActHeight + kGap + kNextHeight);

    act_timer_ = new QTimer(this);
    act_timer_->setObjectName(QStringLiteral("Timer_osd"));
    act_timer_->setSingleShot(true);
    act_timer_->setInterval(kShowMs);
    connect(act_timer_, &QTimer::timeout, this, &Osd::actEnded);

    // The song check runs for the widget's whole life; the act timer runs only while an act shows.
    song_timer_ = new QTimer(this);
    song_timer_->setObjectName(QStringLiteral("Timer_osd_song"));
    song_timer_->setInterval(kSongCheckMs);
    connect(song_timer_, &QTimer::timeout, this, &Osd::lookAtSong);
    song_timer_->start();

    // Watching the window's resizes keeps the panel in its corner after a size change.
    if (window)
        window->installEventFilter(this);
    place();
}

void Osd::showAct(Act act) {
    playback::Engine &engine = room_.engine();
    // A play state of -1 counts as no song started. Volume, pause, skip and key acts then return
    // before the text or timer change, so nothing new shows. Version, pitch-strip and atmosphere
    // acts show either way.
    const bool started = engine.play_state() != -1;
    meter_ = Meter::None;
    switch (act) {
    case Act::VolumeUp:
    case Act::VolumeDown:
        if (!started)
            return;
        meter_ = Meter::Volume;
        // Example: an engine volume of -2500 gives lround(7500 / 100.0) = 75.
        volume_percent_ = int(std::lround((engine.volume() + 10000) / 100.0));
        act_text_ = QStringLiteral("音量 %1 %2")
                        .arg(act == Act::VolumeUp ? QStringLiteral("↑") : QStringLiteral("↓"))
                        .arg(volume_percent_);
        break;
    case Act::Vocal:
        act_text_ = QStringLiteral("原唱");
        break;
    case Act::Accompaniment:
        act_text_ = QStringLiteral("伴唱");
        break;
    case Act::PauseResume:
        if (!started)
            return;
        // The pause state is read after the key has acted, so a press that paused shows 暂停 and one
        // that resumed shows 播放.
        act_text_ = engine.paused() ? QStringLiteral("暂停") : QStringLiteral("播放");
        break;
    case Act::Skip:
        if (!started)
            return;
        act_text_ = QStringLiteral("切歌");
        break;
    case Act::KeyUp:
    case Act::KeyDown:
        if (!started)
            return;
        meter_ = Meter::Key;
        key_ = engine.key();
        act_text_ = keyText(key_);
        break;
    case Act::PitchStrip:
        act_text_ = room_.pitchStripOn() ? QStringLiteral("音高线 开") : QStringLiteral("音高线 关");
        break;
    case Act::Applause:
    case Act::Cheering:
    case Act::Whistle:
    case Act::Boos: {
        static const QString kAtmosphere[] = {QStringLiteral("掌声"), QStringLiteral("欢呼"), QStringLiteral("口哨"),
                                              QStringLiteral("倒彩")};
        // The four atmosphere acts are consecutive in the enum, so subtracting Applause indexes
        // the table: Whistle is 11 - 9 = 2, 口哨.
        act_text_ = kAtmosphere[int(act) - int(Act::Applause)];
        break;
    }
    }
    // The remembered pause lets actEnded keep 暂停 up. start restarts a running timer, so quick
    // presses keep the panel up.
    paused_ = engine.paused();
    act_timer_->start();
    update_visibility();
}

void Osd::actEnded() {
    meter_ = Meter::None;
    // Both the remembered flag and the engine must say paused, so a song resumed during the act
    // drops the text.
    act_text_ = paused_ && room_.engine().paused() ? QStringLiteral("暂停") : QString();
    update_visibility();
}

void Osd::lookAtSong() {
    playback::Engine &engine = room_.engine();
    // A resume not made through showAct is caught here within a second. The text is cleared only
    // when no act is counting; otherwise actEnded clears it.
    if (paused_ && !engine.paused()) { // the song runs again (a version key, a new song)
        paused_ = false;
        if (!act_timer_->isActive())
            act_text_.clear();
    }
    QString next;
    const PlayScreen *play = room_.playScreen();
    // The band is filled only over the video while a song plays in its last kNextSongSeconds.
    // Otherwise next stays empty and any band shown is removed.
    if (overVideo() && play && play->isPlayingSong() && nearTheEnd(engine.position(), engine.duration())) {
        try {
            const auto head = room_.catalogue().queueHead();
            next = QStringLiteral("下一首: %1").arg(head ? head->song.name : QStringLiteral("歌库顺序播放"));
        } catch (const catalogue::DbError &error) {
            qCWarning(lcRoom).noquote() << "the next song cannot be named:" << error.message();
        }
    }
    // Visibility is recomputed only when the text changes; an unchanged, visible widget is still
    // repainted each second.
    if (next != next_text_) {
        next_text_ = next;
        update_visibility();
    } else if (!isHidden()) {
        update();
    }
}

bool Osd::nearTheEnd(double position, double duration) {
    // A duration of 0 or less is never near the end. Example: a 200 s song at 186 s has 14 s left,
    // within 15.
    return duration > 0 && duration - position <= kNextSongSeconds;
}

void Osd::update_visibility() {
    if (act_text_.isEmpty() && next_text_.isEmpty()) {
        hide();
        return;
    }
    place();
    raise(); // above the menus and the video, whichever came to the front last
    show();
    update();
}

void Osd::arrange() {
    // Clearing here removes the band as soon as the menus come forward, without waiting for the
    // next song check.
    if (!overVideo())
        next_text_.clear(); // the band is for the video only
    update_visibility();
}

bool Osd::eventFilter(QObject *watched, QEvent *event) {
    // Only the parent's resizes move the panel, and the event is always passed on.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

bool Osd::overVideo() const { return !room_.state().video_hidden; }

void Osd::place() {
    const QWidget *window = parentWidget();
    if (!window)
        return;
    // With no front screen there is no menu to keep clear of, so the panel takes the top-right
    // place used over the video.
    if (overVideo() || !room_.screens().front()) {
        panel_size_ = Screen::kOsdPanelSize;
        setGeometry(window->width() - kWidth - kMargin, kMargin, kWidth, kActHeight + kGap + kNextHeight);
    } else {
        const QRect panel = menuPanelPlace();
        panel_size_ = panel.size();
        setGeometry(panel);
    }
}

QRect Osd::menuPanelPlace() const {
    const QWidget *window = parentWidget();
    const QRect content = room_.screens().canvas()->geometry();
    // side is the width from the canvas's right edge to the window's. Example: with side 180 and
    // the full panel not fitting, 116 + 16 fits, so the narrow panel starts (180 - 116) / 2 = 32
    // pixels right of the canvas.
    const int side = window->width() - content.right() - 1;
    const int sideLeft = content.right() + 1;
    if (side >= kWidth + 2 * kMargin)
        return {QPoint(sideLeft + (side - kWidth) / 2, content.top() + kMargin), Screen::kOsdPanelSize};
    if (side >= kSidePanelSize.width() + 2 * kSideMargin)
        return {QPoint(sideLeft + (side - kSidePanelSize.width()) / 2, content.top() + kMargin), kSidePanelSize};
    const Screen *front = room_.screens().front();
    // The front screen's reserved rectangle is mapped from that screen's coordinates into the
    // window's.
    return front->osdPlace().translated(front->mapTo(window, QPoint(0, 0)));
}

QRect Osd::actPanelRect() const {
    if (act_text_.isEmpty())
        return {};
    return QRect(pos(), panel_size_);
}

QRect Osd::nextSongRect() const {
    if (next_text_.isEmpty())
        return {};
    // The band sits at the widget's top while no act shows, otherwise under the act panel and the
    // gap.
    const int top = act_text_.isEmpty() ? 0 : kActHeight + kGap;
    return QRect(pos() + QPoint(0, top), QSize(kWidth, kNextHeight));
}

void Osd::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!act_text_.isEmpty()) {
        const QRect panel(QPoint(0, 0), panel_size_);
        // The layout follows the size place last chose, so painting and placing agree.
        const bool narrow = panel_size_ == kSidePanelSize;
        painter.drawImage(panel, room_.artwork(narrow ? QStringLiteral("osd_panel_side") : QStringLiteral("osd_panel"),
                                               panel.size()));
        const QRect inside = narrow ? panel.adjusted(14, 16, -14, -16) : panel.adjusted(22, 10, -22, -10);
        painter.setPen(kText);
        if (meter_ == Meter::Volume) {
            paintVolume(painter, inside);
        } else if (meter_ == Meter::Key) {
            paintKey(painter, inside);
        } else {
            painter.setFont(pixelFont(kSans, 34, true));
            painter.drawText(inside, Qt::AlignCenter, act_text_);
        }
    }
    if (!next_text_.isEmpty()) {
        // nextSongRect is in window coordinates; subtracting pos brings it back into the widget's
        // own.
        const QRect band = nextSongRect().translated(-pos());
        painter.drawImage(band, room_.artwork(QStringLiteral("osd_next"), band.size()));
        painter.setFont(pixelFont(kSans, 20, true));
        painter.setPen(kGold);
        const QRect inside = band.adjusted(20, 6, -20, -6);
        painter.drawText(inside, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(next_text_, Qt::ElideRight, inside.width()));
    }
}

// The full panel: "音量 ↑" on the left, a bar of twenty steps, the percent on the right. The
// narrow one: "音量 ↑", the percent under it, a bar of ten steps at the bottom.
void Osd::paintVolume(QPainter &painter, QRect area) const {
    // section keeps the first two space-separated words, so 音量 ↑ 75 gives 音量 ↑, and the number is
    // drawn on its own.
    const QString caption = act_text_.section(QLatin1Char(' '), 0, 1);
    const QString number = QString::number(volume_percent_);
    painter.setFont(pixelFont(kSans, 22, true));
    // Only the narrow panel is this thin: its inside is 116 - 28 = 88 pixels wide.
    if (area.width() < 200) {
        const int third = area.height() / 3;
        painter.drawText(QRect(area.left(), area.top(), area.width(), third), Qt::AlignCenter, caption);
        painter.setFont(pixelFont(kSans, 34, true));
        painter.drawText(QRect(area.left(), area.top() + third, area.width(), third), Qt::AlignCenter, number);
        paintVolumeBar(painter, QRectF(area.left(), area.bottom() - third + 6, area.width(), third - 6), 10,
                       volume_percent_);
        return;
    }
    const QRect captionBox(area.left(), area.top(), 74, area.height());
    painter.drawText(captionBox, Qt::AlignVCenter | Qt::AlignLeft, caption);
    const QRect numberBox(area.right() - 44, area.top(), 45, area.height());
    painter.drawText(numberBox, Qt::AlignVCenter | Qt::AlignRight, number);
    // The bar fills the width left between the caption and the number.
    const int left = captionBox.right() + 6, right = numberBox.left() - 8;
    paintVolumeBar(painter, QRectF(left, area.center().y() - 15, right - left, 29), 20, volume_percent_);
}

// The key's name above a meter of the thirteen keys, its own key marked in the middle.
void Osd::paintKey(QPainter &painter, QRect area) const {
    const QRect block(area.left(), area.center().y() - 26, area.width(), 52);
    painter.setFont(pixelFont(kSans, 24, true));
    painter.drawText(QRect(block.left(), block.top(), block.width(), 28), Qt::AlignCenter, act_text_);
    // Each key from the lowest to the highest gets an equal slot. The current key is a larger dot:
    // gold above 0, pink below, cyan at 0. The 0 key stays white when it is not the current key.
    const int count = playback::Engine::highest_key - playback::Engine::lowest_key + 1;
    const double pitch = double(block.width()) / count;
    const double y = block.bottom() - 8;
    // The dots shrink with narrow slots but never grow past a radius of 6 and 3.5 pixels.
    const double mark = std::min(6.0, pitch * 0.45), dot = std::min(3.5, pitch * 0.28);
    for (int i = 0; i < count; ++i) {
        const int key = playback::Engine::lowest_key + i;
        const QPointF centre(block.left() + (i + 0.5) * pitch, y);
        const bool here = key == key_;
        const QColor colour = here ? (key_ > 0 ? kGold : key_ < 0 ? kPink : kCyan) : (key == 0 ? kText : kDim);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre, here ? mark : dot, here ? mark : dot);
    }
}

} // namespace room
