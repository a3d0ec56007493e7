#pragma once
// The programs' pictures are SVG artwork compiled in as ":/assets/<name>.svg"; they are drawn
// once at the size they are shown, so they stay sharp on any display.

#include <QHash>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace ui {

// ":/assets/<name>.svg" drawn to fill `size` logical pixels, with `scale` device pixels to a
// logical one; a null image (and one warning) when the picture is missing or unreadable.
QImage renderArtwork(const QString &name, QSize size, qreal scale = 1.0);

// What the picture holds outside its own frame (its view box), drawn over `size` logical
// pixels around `frame`, where the frame goes, at the frame's scale: the backdrop of a 4:3
// picture on a wider display, nothing stretched. Only the surroundings are drawn (whoever
// shows the frame draws its inside): black inside `frame` and where the picture holds
// nothing; a null image when it is missing.
QImage renderArtworkAround(const QString &name, QSize size, QRect frame, qreal scale = 1.0);

// Keeps each picture drawn at each size, so a screen shown again costs nothing.
class ArtworkCache {
public:
    explicit ArtworkCache(qreal scale = 1.0) : scale_(scale) {}
    const QImage &image(const QString &name, QSize size);

private:
    qreal scale_;
    QHash<QString, QImage> cache_;
};

} // namespace ui
