#include "video_view.h"

#include <QPainter>

namespace playback {

VideoView::VideoView(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::BlankCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void VideoView::showFrame(const QImage &frame) {
    frame_ = frame;
    ++frames_;
    update();
    emit frameShown();
}

void VideoView::clear() {
    frame_ = QImage();
    update();
}

void VideoView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (frame_.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), frame_);
}

} // namespace playback
