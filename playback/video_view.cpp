/*
 * Shows frames in the display's own pixels. showFrame stores the frame and repaints only the
 * picture's area when it lands where the last paint put it, otherwise the whole view;
 * setPlacement, resizeEvent and clear reset drawn_ to force a full repaint, and the first two emit
 * boxChanged. paintEvent undoes the pixel ratio, fills everything outside the picture black and
 * copies or scales the frame.
 */
#include "video_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace playback {

VideoView::VideoView(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::BlankCursor);
    // Every pixel is painted in paintEvent, black or frame, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void VideoView::setPlacement(Placement placement) {
    placement_ = std::move(placement);
    drawn_ = QRect();
    update();
    emit boxChanged();
}

QSize VideoView::deviceSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

QRect VideoView::placed(QSize picture) const {
    if (picture.isEmpty())
        return {};
    return placement_ ? placement_(picture, deviceSize()) : fillBox(picture, deviceSize());
}

QRect VideoView::pictureRect() const { return placed(frame_.size()); }

QRect VideoView::pictureArea() const {
    const QRectF device(pictureRect());
    const qreal ratio = devicePixelRatioF();
    // At ratio 2 the device rectangle 0,0 1920 x 1080 becomes 0,0 960 x 540; toAlignedRect rounds
    // outward so fractional edges are still repainted.
    return QRectF(device.topLeft() / ratio, device.size() / ratio).toAlignedRect();
}

void VideoView::showFrame(const QImage &frame) {
    frame_ = frame;
    ++frames_;
    const QRect picture = pictureRect();
    if (picture == drawn_)
        update(pictureArea()); // the black around it stays as it is
    else
        update();
    emit frameShown();
}

void VideoView::clear() {
    frame_ = QImage();
    drawn_ = QRect();
    update();
}

void VideoView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    drawn_ = QRect();
    emit boxChanged();
}

void VideoView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const qreal ratio = devicePixelRatioF();
    p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio)); // the display's own pixels from here on
    const QRect picture = pictureRect();
    QRegion black(QRect(QPoint(0, 0), deviceSize()));
    black -= picture;
    for (const QRect &part : black)
        p.fillRect(part, Qt::black);
    // Remembered so the next showFrame can repaint just the picture when its place is unchanged.
    drawn_ = picture;
    if (picture.isEmpty())
        return;
    if (frame_.size() == picture.size()) {
        p.drawImage(picture.topLeft(), frame_); // made at this size: a plain copy
        return;
    }
    // A frame made for another size (the view has just been resized): scaled this once.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(picture, frame_);
}

} // namespace playback
