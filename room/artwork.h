#pragma once
// The screens' background pictures, rendered once from the SVG artwork.

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

namespace room {

class Artwork {
public:
    // `scale` renders sharper pictures for scaled displays (the device pixel ratio).
    explicit Artwork(qreal scale = 1.0) : scale_(scale) {}
    // ":/assets/<name>.svg" rendered at `size` (default 800 x 600); a null image when the
    // picture is missing or unreadable.
    const QImage &image(const QString &name, QSize size = QSize(800, 600));

private:
    qreal scale_;
    QHash<QString, QImage> cache_;
};

} // namespace room
