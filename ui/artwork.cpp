#include "artwork.h"
#include "ui_log.h"

#include <QPainter>
#include <QSvgRenderer>

Q_LOGGING_CATEGORY(lcUi, "songbooth.ui")

namespace ui {

QImage renderArtwork(const QString &name, QSize size, qreal scale) {
    QSvgRenderer renderer(QStringLiteral(":/assets/%1.svg").arg(name));
    if (!renderer.isValid() || size.isEmpty()) {
        qCWarning(lcUi) << "picture missing:" << name;
        return {};
    }
    QImage picture(size * scale, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return picture;
}

const QImage &ArtworkCache::image(const QString &name, QSize size) {
    const QString key = QStringLiteral("%1@%2x%3").arg(name).arg(size.width()).arg(size.height());
    auto found = cache_.find(key);
    if (found == cache_.end())
        found = cache_.insert(key, renderArtwork(name, size, scale_));
    return *found;
}

} // namespace ui
