#include "artwork.h"
#include "room_log.h"

#include <QPainter>
#include <QSvgRenderer>

namespace room {

// Cached per name and size, a null image for a missing picture too, so the warning comes once per
// name and size.
const QImage &Artwork::image(const QString &name, QSize size) {
    const QString key = name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height());
    auto found = cache_.find(key);
    if (found != cache_.end())
        return *found;
    QImage picture;
    QSvgRenderer renderer(QStringLiteral(":/assets/%1.svg").arg(name));
    if (renderer.isValid()) {
        // size times scale_ device pixels with that ratio set, so the picture still covers `size`
        // logical pixels.
        picture = QImage(size * scale_, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale_);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    } else {
        qCWarning(lcRoom) << "picture missing:" << name;
    }
    return *cache_.insert(key, picture);
}

} // namespace room
