/*
 * Draws a timed banner with the last song's score over the video widget that is its parent. show()
 * stores the texts, places the banner in the pitch strip's upper band and starts a single-shot
 * timer whose timeout hides it through end(). coveringChanged(true) is emitted only when a hidden
 * banner appears, and end() emits false, so a listener sees one true per showing. While the banner
 * is shown, the event filter follows resizes of the video.
 */
#include "score_banner.h"

#include "pitch_strip.h"
#include "screen_labels.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace room {

namespace {
const QColor kGlass{12, 6, 40, 200};
const QColor kEdge{0xff, 0xc8, 0x3d};
const QColor kScore{0xff, 0xc8, 0x3d};
const QColor kWord{255, 255, 255};
const QColor kTitle{255, 255, 255, 190};
const QString kSans = QStringLiteral("黑体");
} // namespace

ScoreBanner::ScoreBanner(QWidget *video) : QWidget(video) {
    makeOverlay(this, QStringLiteral("score_banner"));
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer_score_banner"));
    timer_->setSingleShot(true);
    timer_->setInterval(kShowMs);
    connect(timer_, &QTimer::timeout, this, &ScoreBanner::end);
    if (video)
        video->installEventFilter(this);
}

void ScoreBanner::show(const singing::SongScore &score, const QString &title) {
    // A score outside 0..100 is clamped, so 120 shows as 100. No score leaves the digits empty,
    // and paintEvent takes that as the sign to use the reason layout.
    score_text_ = score.score ? QString::number(std::clamp(*score.score, 0, 100)) : QString();
    word_ = score.score ? score.word : (score.reason.isEmpty() ? QStringLiteral("本曲不评分") : score.reason);
    title_ = title;
    const bool wasShown = shown_;
    shown_ = true;
    arrange();
    raise();
    QWidget::show();
    update();
    // Restarting the timer means a second show() within kShowMs keeps the banner up for a full
    // kShowMs from that call.
    timer_->start();
    if (!wasShown)
        emit coveringChanged(true);
}

void ScoreBanner::end() {
    shown_ = false;
    hide();
    emit coveringChanged(false);
}

void ScoreBanner::arrange() {
    if (const QWidget *video = parentWidget())
        setGeometry(PitchStrip::upperBand(*video));
}

bool ScoreBanner::eventFilter(QObject *watched, QEvent *event) {
    // Resizes while hidden are ignored, because show() arranges the banner afresh anyway.
    if (watched == parentWidget() && event->type() == QEvent::Resize && shown_)
        arrange();
    return QWidget::eventFilter(watched, event);
}

// [87] 很棒
//      月亮代表我的心
// or, without a score, the reason over the title.
void ScoreBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    painter.setPen(QPen(kEdge, std::max(2.0, h * 0.02)));
    painter.setBrush(kGlass);
    // Every size follows the height. At 100 px the edge is 2 px wide, the corners 12 px, the inner
    // area is inset 12 px sideways and 8 px vertically, and the digits are 70 px high.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), h * 0.12, h * 0.12);
    QRect inside = rect().adjusted(int(h * 0.12), int(h * 0.08), -int(h * 0.12), -int(h * 0.08));
    if (!score_text_.isEmpty()) {
        painter.setFont(pixelFont(kSans, int(h * 0.7), true));
        painter.setPen(kScore);
        const int digits = painter.fontMetrics().horizontalAdvance(score_text_);
        painter.drawText(QRect(inside.left(), inside.top(), digits, inside.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         score_text_);
        // The word and the title start 12 px (at height 100) to the right of the digits' measured
        // width.
        inside.setLeft(inside.left() + digits + int(h * 0.12));
    }
    // The word on one line; a reason may take two.
    const bool reason = score_text_.isEmpty();
    // At height 100 the inner area is 84 px high. It is split at 42 for a score's word, or at 53
    // for a reason, which gets the extra room to wrap.
    const int split = inside.height() * (reason ? 64 : 50) / 100;
    const QRect upper(inside.left(), inside.top(), inside.width(), split);
    const QRect lower(inside.left(), inside.top() + split, inside.width(), inside.height() - split);
    painter.setFont(pixelFont(kSans, int(h * (reason ? 0.2 : 0.28)), true));
    painter.setPen(kWord);
    if (reason)
        painter.drawText(upper, Qt::AlignBottom | Qt::AlignLeft | Qt::TextWordWrap, word_);
    else
        painter.drawText(upper, Qt::AlignBottom | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(word_, Qt::ElideRight, upper.width()));
    painter.setFont(pixelFont(kSans, int(h * 0.16), false));
    painter.setPen(kTitle);
    painter.drawText(lower.adjusted(0, int(h * 0.04), 0, 0), Qt::AlignTop | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(title_, Qt::ElideRight, lower.width()));
}

} // namespace room
