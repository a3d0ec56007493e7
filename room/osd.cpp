#include "osd.h"

#include "play_screen.h"
#include "room.h"
#include "room_log.h"
#include "screen_labels.h"

#include "playback/engine.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace room {

namespace {

constexpr int kWidth = 300;
constexpr int kActHeight = 72;
constexpr int kNextHeight = 48;
constexpr int kGap = 6;
constexpr int kSongCheckMs = 1000;

const QColor kText{255, 255, 255};
const QColor kCyan{0x27, 0xe0, 0xff};
const QColor kGold{0xff, 0xc8, 0x3d};
const QColor kPink{0xff, 0x3c, 0xc7};
const QColor kDim{255, 255, 255, 60};

const QString kSans = QStringLiteral("黑体");
const QChar kMinus(0x2212);

QString keyText(int key) {
    if (key > 0)
        return QStringLiteral("升调 +%1").arg(key);
    if (key < 0)
        return QStringLiteral("降调 %1%2").arg(kMinus).arg(-key);
    return QStringLiteral("原调");
}

} // namespace

Osd::Osd(Room &room, QWidget *window) : QWidget(window), room_(room) {
    setObjectName(QStringLiteral("osd"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(kWidth, kActHeight + kGap + kNextHeight);
    hide();

    act_timer_ = new QTimer(this);
    act_timer_->setObjectName(QStringLiteral("Timer_osd"));
    act_timer_->setSingleShot(true);
    act_timer_->setInterval(kShowMs);
    connect(act_timer_, &QTimer::timeout, this, &Osd::actEnded);

    song_timer_ = new QTimer(this);
    song_timer_->setObjectName(QStringLiteral("Timer_osd_song"));
    song_timer_->setInterval(kSongCheckMs);
    connect(song_timer_, &QTimer::timeout, this, &Osd::lookAtSong);
    song_timer_->start();

    if (window)
        window->installEventFilter(this);
    place();
}

void Osd::showAct(Act act) {
    playback::Engine &engine = room_.engine();
    const bool started = engine.play_state() != -1;
    meter_ = Meter::None;
    switch (act) {
    case Act::VolumeUp:
    case Act::VolumeDown:
        if (!started)
            return;
        meter_ = Meter::Volume;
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
    }
    paused_ = engine.paused();
    act_timer_->start();
    update_visibility();
}

void Osd::actEnded() {
    meter_ = Meter::None;
    act_text_ = paused_ && room_.engine().paused() ? QStringLiteral("暂停") : QString();
    update_visibility();
}

void Osd::lookAtSong() {
    playback::Engine &engine = room_.engine();
    if (paused_ && !engine.paused()) { // the song runs again (a version key, a new song)
        paused_ = false;
        if (!act_timer_->isActive())
            act_text_.clear();
    }
    QString next;
    const PlayScreen *play = room_.playScreen();
    if (play && play->isPlayingSong() && nearTheEnd(engine.position(), engine.duration())) {
        try {
            const auto head = room_.catalogue().queueHead();
            next = QStringLiteral("下一首: %1").arg(head ? head->song.name : QStringLiteral("歌库顺序播放"));
        } catch (const catalogue::DbError &error) {
            qCWarning(lcRoom).noquote() << "the next song cannot be named:" << error.message();
        }
    }
    if (next != next_text_) {
        next_text_ = next;
        update_visibility();
    } else if (!isHidden()) {
        update();
    }
}

bool Osd::nearTheEnd(double position, double duration) {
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

bool Osd::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void Osd::place() {
    if (QWidget *window = parentWidget())
        move(window->width() - width() - kMargin, kMargin);
}

QRect Osd::actPanelRect() const {
    if (act_text_.isEmpty())
        return {};
    return QRect(pos(), QSize(kWidth, kActHeight));
}

QRect Osd::nextSongRect() const {
    if (next_text_.isEmpty())
        return {};
    const int top = act_text_.isEmpty() ? 0 : kActHeight + kGap;
    return QRect(pos() + QPoint(0, top), QSize(kWidth, kNextHeight));
}

void Osd::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!act_text_.isEmpty()) {
        const QRect panel(0, 0, kWidth, kActHeight);
        painter.drawImage(panel, room_.artwork(QStringLiteral("osd_panel"), panel.size()));
        const QRect inside = panel.adjusted(22, 10, -22, -10);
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
        const QRect band = nextSongRect().translated(-pos());
        painter.drawImage(band, room_.artwork(QStringLiteral("osd_next"), band.size()));
        painter.setFont(pixelFont(kSans, 20, true));
        painter.setPen(kGold);
        const QRect inside = band.adjusted(20, 6, -20, -6);
        painter.drawText(inside, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(next_text_, Qt::ElideRight, inside.width()));
    }
}

// "音量 ↑" on the left, a bar of twenty steps, the percent on the right.
void Osd::paintVolume(QPainter &painter, QRect area) const {
    painter.setFont(pixelFont(kSans, 22, true));
    const QString caption = act_text_.section(QLatin1Char(' '), 0, 1);
    const QRect captionBox(area.left(), area.top(), 74, area.height());
    painter.drawText(captionBox, Qt::AlignVCenter | Qt::AlignLeft, caption);
    const QRect numberBox(area.right() - 44, area.top(), 45, area.height());
    painter.drawText(numberBox, Qt::AlignVCenter | Qt::AlignRight, QString::number(volume_percent_));
    const int left = captionBox.right() + 6, right = numberBox.left() - 8;
    constexpr int steps = 20;
    const double pitch = double(right - left) / steps;
    const int lit = int(std::lround(volume_percent_ / 100.0 * steps));
    for (int i = 0; i < steps; ++i) {
        const int height = 10 + i; // rising like a volume wedge
        const QRectF step(left + i * pitch + 1, area.center().y() + 14 - height, pitch - 2, height);
        painter.fillRect(step, i < lit ? (i < steps * 3 / 4 ? kCyan : kGold) : kDim);
    }
}

// The key's name above a meter of the thirteen keys, its own key marked in the middle.
void Osd::paintKey(QPainter &painter, QRect area) const {
    painter.setFont(pixelFont(kSans, 24, true));
    painter.drawText(QRect(area.left(), area.top(), area.width(), 28), Qt::AlignCenter, act_text_);
    const int count = playback::Engine::highest_key - playback::Engine::lowest_key + 1;
    const double pitch = double(area.width()) / count;
    const double y = area.bottom() - 8;
    for (int i = 0; i < count; ++i) {
        const int key = playback::Engine::lowest_key + i;
        const QPointF centre(area.left() + (i + 0.5) * pitch, y);
        const bool here = key == key_;
        const QColor colour = here ? (key_ > 0 ? kGold : key_ < 0 ? kPink : kCyan) : (key == 0 ? kText : kDim);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre, here ? 6.0 : 3.5, here ? 6.0 : 3.5);
    }
}

} // namespace room
