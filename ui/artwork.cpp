/*
 * Turns the compiled-in SVG pictures into raster images. Both public functions build a renderer
 * from the resource path and hand it to drawn, which fills an image and paints the view box over
 * it. renderArtworkAround first shifts and widens the view box so that the frame lands on `frame`.
 * ArtworkCache keeps renderArtwork results by name and size.
 */
#include "artwork.h"
#include "ui_log.h"

#include <QPainter>
#include <QRegion>
#include <QSvgRenderer>

Q_LOGGING_CATEGORY(lcUi, "songbooth.ui")

namespace ui {

namespace {

QString resourceOf(const QString &name) { return QStringLiteral(":/assets/%1.svg").arg(name); }

// `renderer`'s view box drawn over `size` on `background`, outside `hole`.
QImage drawn(QSvgRenderer &renderer, const QString &name, QSize size, qreal scale, const QColor &background,
             const QRect &hole = QRect()) {
    if (!renderer.isValid() || size.isEmpty()) {
        qCWarning(lcUi) << "picture missing:" << name;
        return {};
    }
    // The buffer is in device pixels while painting uses logical ones through the device pixel
    // ratio; 100x50 at scale 2 gives a 200x100 image.
    QImage picture(size * scale, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(background);
    QPainter painter(&picture);
    if (!hole.isEmpty())
        painter.setClipRegion(QRegion(QRect(QPoint(0, 0), size)) - hole);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return picture;
}

} // namespace

QImage renderArtwork(const QString &name, QSize size, qreal scale) {
    QSvgRenderer renderer(resourceOf(name));
    return drawn(renderer, name, size, scale, Qt::transparent);
}

QImage renderArtworkAround(const QString &name, QSize size, QRect frame, qreal scale) {
    QSvgRenderer renderer(resourceOf(name));
    if (renderer.isValid() && !frame.isEmpty()) {
        const QRectF box = renderer.viewBoxF();
        // These are picture units per frame pixel. With a view box of 0,0 640x480, a frame at
        // (160,0) sized 1280x960 and a size of 1600x960, across is 0.5, so the view box becomes x
        // −80 and width 800.
        const qreal across = box.width() / frame.width(), down = box.height() / frame.height();
        renderer.setViewBox(QRectF(box.x() - frame.x() * across, box.y() - frame.y() * down, size.width() * across,
                                   size.height() * down));
    }
    return drawn(renderer, name, size, scale, Qt::black, frame);
}

const QImage &ArtworkCache::image(const QString &name, QSize size) {
    // Scale is left out of the key because each cache has one fixed scale.
    const QString key = QStringLiteral("%1@%2x%3").arg(name).arg(size.width()).arg(size.height());
    auto found = cache_.find(key);
    if (found == cache_.end())
        found = cache_.insert(key, renderArtwork(name, size, scale_));
    return *found;
}

} // namespace ui
