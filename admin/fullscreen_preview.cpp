/*
 * A frameless, always-on-top window that borrows the preview player's video view and shows it on a
 * chosen screen over black. enter moves the view into the black box, sizes it with ui::fitInto and
 * keeps the logo above it. Escape or a click on the logo closes the window. Closing or destroying
 * the window hands the view back through giveBackVideo, which acts only while the box still holds
 * the view. The window deletes itself when closed.
 */
#include "fullscreen_preview.h"

#include "preview_player.h"
#include "preview_rules.h"

#include "playback/video_view.h"
#include "ui/artwork.h"
#include "ui/fit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace admin {

namespace {

// The logo in the top-left corner; a click on it leaves full screen. Drawn from the
// program's artwork, or plainly when that is missing.
QPixmap logoPixmap() {
    // The fallback is drawn at the same 128 by 103 size as the artwork request and the logo label.
    if (const QImage artwork = ui::renderArtwork(QStringLiteral("fullscreen_logo"), QSize(128, 103)); !artwork.isNull())
        return QPixmap::fromImage(artwork);
    QPixmap pixmap(128, 103);
    QPainter p(&pixmap);
    QLinearGradient shade(0, 0, 0, 103);
    shade.setColorAt(0, QColor(40, 60, 140));
    shade.setColorAt(1, QColor(10, 15, 40));
    p.fillRect(pixmap.rect(), shade);
    p.setPen(QColor(255, 210, 80));
    QFont big(QStringLiteral("黑体"));
    big.setPixelSize(28);
    p.setFont(big);
    p.drawText(QRect(0, 8, 128, 50), Qt::AlignCenter, QStringLiteral("KTV"));
    QFont small(QStringLiteral("黑体"));
    small.setPixelSize(14);
    p.setFont(small);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 58, 128, 40), Qt::AlignCenter, QStringLiteral("点击或按Esc返回"));
    return pixmap;
}

} // namespace

FullscreenPreview::FullscreenPreview(PreviewPlayer &preview, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), preview_(&preview) {
    setObjectName(QStringLiteral("f_fullscreen"));
    // The window deletes itself on close, so each stay in full screen needs a new
    // FullscreenPreview.
    setAttribute(Qt::WA_DeleteOnClose);
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("pictv"));
    box_->setAutoFillBackground(true);
    QPalette black = box_->palette();
    black.setColor(QPalette::Window, Qt::black);
    box_->setPalette(black);
    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("Picture1"));
    logo_->setPixmap(logoPixmap());
    logo_->setGeometry(0, 0, 128, 103);
    // The filter lets this window see clicks on the label, which eventFilter turns into leaving.
    logo_->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

FullscreenPreview::~FullscreenPreview() { giveBackVideo(); }

void FullscreenPreview::enter(QScreen *screen) {
    const QRect area = screen->geometry();
    setGeometry(area);
    box_->setGeometry(0, 0, area.width(), area.height());
    playback::VideoView *view = preview_->videoView();
    // The view is placed at the screen's top-left corner, at the size ui::fitInto gives for its
    // current size and the screen's size.
    const QSize video = ui::fitInto(view->size(), area.size());
    view->setParent(box_);
    view->setGeometry(QRect(QPoint(0, 0), video));
    view->show();
    // Raising keeps the logo above the black box that now holds the video.
    logo_->raise();
    showFullScreen();
    activateWindow();
    // Focus is taken so that Escape reaches keyPressEvent.
    setFocus();
}

void FullscreenPreview::leave() { close(); }

void FullscreenPreview::giveBackVideo() {
    // closeEvent and the destructor both call this; the ancestor check makes it act only while the
    // box still holds the view.
    if (preview_ && box_->isAncestorOf(preview_->videoView()))
        preview_->takeBackVideo();
}

void FullscreenPreview::closeEvent(QCloseEvent *event) {
    giveBackVideo();
    QWidget::closeEvent(event);
}

void FullscreenPreview::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape)
        leave();
    // Every key is accepted, so none passes on to a parent widget.
    event->accept(); // every other key does nothing
}

bool FullscreenPreview::eventFilter(QObject *watched, QEvent *event) {
    if (watched == logo_ && event->type() == QEvent::MouseButtonRelease) {
        leave();
        // Returning true consumes the release, so the label itself never receives it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace admin
