/*
 * Draws the phone page's QR code and address as an overlay on the room screen. The widget takes
 * its geometry from the Placement, ignores mouse and focus, and re-reads the room's state on
 * phoneInvitationChanged. It is shown only while the room holds both an address and a QR image.
 * Painting gives every module a whole number of device pixels and draws the address over a
 * one-pixel shadow, on one line or split into two.
 */
#include "phone_corner.h"
#include "room.h"
#include "screen_labels.h"

#include <QPainter>
#include <QUrl>

#include <cmath>

namespace room {

namespace {
const QColor kAddressColour(235, 235, 255);
const QColor kShadow(0, 0, 0, 170);
constexpr int kAddressPixels = 10;
} // namespace

PhoneCorner::PhoneCorner(Room &room, const Placement &placement, QWidget *screen)
    : QWidget(screen), room_(room), placement_(placement) {
    setObjectName(QStringLiteral("phone_corner"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Covers both the code's square and the text rectangle; these are in the screen's coordinates,
    // so painting translates them by -pos().
    setGeometry(QRect(placement.code, QSize(placement.codeSide, placement.codeSide)).united(placement.text));
    connect(&room, &Room::phoneInvitationChanged, this, &PhoneCorner::update_from_room);
    update_from_room();
}

void PhoneCorner::update_from_room() {
    // Hidden unless the room holds both an address and a non-null code.
    setVisible(!room_.state().phone.url.isEmpty() && !room_.state().phone.code.isNull());
    update();
}

QStringList PhoneCorner::addressLines() const {
    const QString url = room_.state().phone.url;
    if (!placement_.textOnTwoLines)
        return {url};
    // Host and port on the first line, the page's path on the second.
    const QUrl parsed(url);
    const QString path = parsed.path(QUrl::FullyEncoded);
    if (path.isEmpty() || !url.endsWith(path))
        return {url};
    return {url.left(url.size() - path.size()), path};
}

QRectF PhoneCorner::codeRect() const {
    const QImage &code = room_.state().phone.code;
    if (code.isNull() || !isVisible())
        return {};
    // Every module covers the same whole number of device pixels, so the code stays sharp
    // on a scaled display.
    const qreal ratio = devicePixelRatioF();
    // E.g. codeSide 120 at ratio 1.5 with a 33-pixel code: 180 / 33 floors to 5 device pixels per
    // module, so the side is 165 / 1.5 = 110 logical pixels.
    const int modulePixels = std::max(1, int(std::floor(placement_.codeSide * ratio / code.width())));
    const qreal side = modulePixels * code.width() / ratio;
    return {QPointF(placement_.code - pos()), QSizeF(side, side)};
}

void PhoneCorner::paintEvent(QPaintEvent *) {
    const QImage &code = room_.state().phone.code;
    if (code.isNull())
        return;
    QPainter painter(this);
    // Smooth scaling is off so that module edges stay hard.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(codeRect(), code);

    painter.setFont(pixelFont(QStringLiteral("DejaVu Sans"), kAddressPixels, false));
    const QRect text = placement_.text.translated(-pos());
    const QString lines = addressLines().join(QLatin1Char('\n'));
    // The shadow is drawn first, one pixel down and right, then the address over it.
    painter.setPen(kShadow);
    painter.drawText(text.translated(1, 1), int(placement_.textAlign), lines);
    painter.setPen(kAddressColour);
    painter.drawText(text, int(placement_.textAlign), lines);
}

} // namespace room
