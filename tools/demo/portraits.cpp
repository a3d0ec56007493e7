/*
 * Paints a singer's picture in layers on one QPainter: a radial backdrop whose hue comes from the
 * singer's look seed, three faint white glows, one bust (three for a band), then a light frame.
 * Each bust comes from drawBust with a Look that lookOf cuts from a seed in mixed bases (5, 5, 8,
 * 3), so consecutive seeds first change the skin, then the hair colour, the clothes and the hair
 * style.
 */
#include "portraits.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>

namespace demo {
namespace {

constexpr std::array<QRgb, 5> kSkin = {0xfff1d3b8, 0xffe8c1a0, 0xffd9a87e, 0xffc68c63, 0xfff5dcc6};
constexpr std::array<QRgb, 5> kHair = {0xff1f1a17, 0xff3b2a20, 0xff5a3a22, 0xff2a2438, 0xff6b4a35};
constexpr std::array<QRgb, 8> kClothes = {0xff2f4b7c, 0xff8c2f39, 0xff2e6b5e, 0xff6a4c93,
                                          0xffc0703a, 0xff37474f, 0xffb5446e, 0xff3d5a80};
constexpr std::array<int, 8> kBackdropHues = {205, 330, 170, 265, 25, 190, 300, 45};

struct Look {
    QColor skin, hair, clothes;
    int hairStyle; // 0 short, 1 side part, 2 long, 3 bob, 4 bun
};

// Example: seed 437 gives skin 2, hair 87 % 5 = 2, clothes 17 % 8 = 1 and style 2. Kind 2 turns
// that into style 4 (bun); any other kind turns it into 2 % 2 = 0 (short), so short comes up twice
// as often as the side part.
Look lookOf(quint32 seed, int kind)
{
    Look look;
    look.skin = QColor::fromRgb(kSkin[seed % kSkin.size()]);
    look.hair = QColor::fromRgb(kHair[seed / 5 % kHair.size()]);
    look.clothes = QColor::fromRgb(kClothes[seed / 25 % kClothes.size()]);
    const int style = int(seed / 200 % 3);
    look.hairStyle = kind == 2 ? 2 + style : style % 2; // women: long, bob or bun; men: short or side part
    return look;
}

// One bust whose head is centred at (cx, cy) with head width `w`.
void drawBust(QPainter &p, double cx, double cy, double w, const Look &look)
{
    // Every offset scales with w and h, so a bust can be drawn at any size; the single singer's w
    // = 70 gives h = 85.4.
    const double h = w * 1.22;
    const QRectF head(cx - w / 2, cy - h / 2, w, h);

    // Long hair falls behind the shoulders.
    if (look.hairStyle == 2) {
        QPainterPath back;
        back.addRoundedRect(QRectF(cx - w * 0.66, cy - h * 0.45, w * 1.32, h * 1.35), w * 0.5, w * 0.5);
        p.fillPath(back, look.hair);
    }

    // Shoulders and neck.
    QPainterPath body;
    // The head ends at cy + 0.5h, so the shoulders start just under the chin. The body runs to cy
    // + 2.2h, about 280 px for the single singer, which is below the 220 px picture, so the
    // clothes reach the bottom edge.
    const double shoulderTop = cy + h * 0.62;
    body.moveTo(cx - w * 1.35, cy + h * 2.2);
    body.cubicTo(cx - w * 1.3, shoulderTop, cx - w * 0.6, shoulderTop - h * 0.05, cx, shoulderTop - h * 0.05);
    body.cubicTo(cx + w * 0.6, shoulderTop - h * 0.05, cx + w * 1.3, shoulderTop, cx + w * 1.35, cy + h * 2.2);
    body.closeSubpath();
    QLinearGradient cloth(cx, shoulderTop, cx, cy + h * 2);
    cloth.setColorAt(0, look.clothes.lighter(115));
    cloth.setColorAt(1, look.clothes.darker(130));
    // The neck goes on before the body, so the clothes cover its lower end.
    p.fillRect(QRectF(cx - w * 0.18, cy + h * 0.3, w * 0.36, h * 0.4), look.skin.darker(108));
    p.fillPath(body, cloth);
    QPainterPath collar; // a small V of skin at the neckline
    collar.moveTo(cx - w * 0.2, shoulderTop - h * 0.05);
    collar.lineTo(cx, shoulderTop + h * 0.22);
    collar.lineTo(cx + w * 0.2, shoulderTop - h * 0.05);
    collar.closeSubpath();
    p.fillPath(collar, look.skin.darker(108));

    // Head with a gentle shading.
    QRadialGradient face(cx - w * 0.15, cy - h * 0.15, w * 0.9);
    face.setColorAt(0, look.skin.lighter(106));
    face.setColorAt(1, look.skin.darker(110));
    p.setBrush(face);
    p.setPen(Qt::NoPen);
    // Layers overlap in painting order: back hair, then neck and body, then head, hair and face.
    p.drawEllipse(head);

    // Hair on top.
    QPainterPath hair;
    hair.setFillRule(Qt::WindingFill); // a bun overlapping the crown stays filled
    switch (look.hairStyle) {
    case 0: // short
        hair.moveTo(cx - w * 0.52, cy - h * 0.02);
        hair.cubicTo(cx - w * 0.6, cy - h * 0.75, cx + w * 0.6, cy - h * 0.75, cx + w * 0.52, cy - h * 0.02);
        hair.cubicTo(cx + w * 0.4, cy - h * 0.3, cx - w * 0.2, cy - h * 0.32, cx - w * 0.52, cy - h * 0.02);
        break;
    case 1: // side part with a sweep
        hair.moveTo(cx - w * 0.54, cy + h * 0.02);
        hair.cubicTo(cx - w * 0.62, cy - h * 0.8, cx + w * 0.7, cy - h * 0.75, cx + w * 0.54, cy + h * 0.0);
        hair.cubicTo(cx + w * 0.45, cy - h * 0.25, cx + w * 0.1, cy - h * 0.38, cx - w * 0.3, cy - h * 0.2);
        hair.cubicTo(cx - w * 0.42, cy - h * 0.1, cx - w * 0.48, cy, cx - w * 0.54, cy + h * 0.02);
        break;
    case 2: // long: a fringe parted in the middle
    case 3: // bob
        // The bob's sides end lower (0.38h below the centre) than the long style's fringe (0.2h).
        hair.moveTo(cx - w * 0.6, cy + h * (look.hairStyle == 3 ? 0.38 : 0.2));
        hair.cubicTo(cx - w * 0.75, cy - h * 0.85, cx + w * 0.75, cy - h * 0.85, cx + w * 0.6,
                     cy + h * (look.hairStyle == 3 ? 0.38 : 0.2));
        hair.lineTo(cx + w * 0.42, cy + h * 0.1);
        hair.cubicTo(cx + w * 0.4, cy - h * 0.3, cx + w * 0.1, cy - h * 0.35, cx, cy - h * 0.3);
        hair.cubicTo(cx - w * 0.1, cy - h * 0.35, cx - w * 0.4, cy - h * 0.3, cx - w * 0.42, cy + h * 0.1);
        hair.closeSubpath();
        break;
    default: // bun
        hair.addEllipse(QPointF(cx, cy - h * 0.58), w * 0.24, w * 0.22);
        hair.moveTo(cx - w * 0.53, cy - h * 0.02);
        hair.cubicTo(cx - w * 0.62, cy - h * 0.72, cx + w * 0.62, cy - h * 0.72, cx + w * 0.53, cy - h * 0.02);
        hair.cubicTo(cx + w * 0.35, cy - h * 0.32, cx - w * 0.35, cy - h * 0.32, cx - w * 0.53, cy - h * 0.02);
        break;
    }
    p.fillPath(hair, look.hair);

    // A calm face: eyes, brows, a small smile.
    const QColor ink = look.hair.darker(150);
    p.setBrush(ink);
    // Each pass draws one mirrored side (side = -1 or 1): eye, brow, blush. Clearing the pen and
    // restoring the ink brush at the end leaves the next eye without an outline.
    for (int side : {-1, 1}) {
        p.drawEllipse(QPointF(cx + side * w * 0.19, cy + h * 0.06), w * 0.045, w * 0.055);
        // At least one pixel wide, so the brows stay visible on small heads; w = 44 gives 1.54.
        p.setPen(QPen(ink, std::max(1.0, w * 0.035), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx + side * w * 0.11, cy - h * 0.06), QPointF(cx + side * w * 0.28, cy - h * 0.07));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(232, 120, 120, 45));
        p.drawEllipse(QPointF(cx + side * w * 0.27, cy + h * 0.2), w * 0.09, w * 0.06);
        p.setBrush(ink);
    }
    p.setPen(QPen(QColor(150, 70, 70), std::max(1.0, w * 0.035), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock, so 200° to 340°
    // is the ellipse's lower edge: a smile.
    p.drawArc(QRectF(cx - w * 0.13, cy + h * 0.16, w * 0.26, h * 0.14), 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
}

} // namespace

QImage drawPortrait(const DemoSinger &singer)
{
    QImage image(kPortraitWidth, kPortraitHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // look / 7 picks the hue, on a different step than the skin's look % 5; look 437 gives 62 % 8
    // = 6, hue 300.
    const int hue = kBackdropHues[singer.look / 7 % kBackdropHues.size()];
    QRadialGradient backdrop(kPortraitWidth * 0.5, kPortraitHeight * 0.35, kPortraitHeight * 0.75);
    backdrop.setColorAt(0, QColor::fromHsl(hue, 120, 200));
    backdrop.setColorAt(1, QColor::fromHsl(hue, 90, 95));
    p.fillRect(image.rect(), backdrop);
    // A few soft stage lights behind the singer.
    for (int i = 0; i < 3; ++i) {
        const double x = kPortraitWidth * (0.2 + 0.3 * i);
        // Glows sit at x = 36, 90, 144 and y = 40, 60, 40, radius 45, fading to transparent, so
        // filling the whole image only brightens near each centre.
        QRadialGradient light(x, 40 + 20 * (i % 2), 45);
        light.setColorAt(0, QColor(255, 255, 255, 70));
        light.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(image.rect(), light);
    }

    if (singer.kind == 3) {
        // A band: two members behind, one in front.
        drawBust(p, 48, 95, 44, lookOf(singer.look * 3 + 1, 1));
        drawBust(p, 132, 95, 44, lookOf(singer.look * 5 + 2, 2));
        drawBust(p, 90, 118, 52, lookOf(singer.look, 1));
    } else {
        drawBust(p, kPortraitWidth / 2.0, 92, 70, lookOf(singer.look, singer.kind));
    }

    // A thin light frame finishes the picture.
    p.setPen(QPen(QColor(255, 255, 255, 110), 3));
    p.setBrush(Qt::NoBrush);
    // A 3 px pen centred on a rectangle inset by 1.5 px covers exactly the outer 3 px.
    p.drawRect(QRectF(1.5, 1.5, kPortraitWidth - 3, kPortraitHeight - 3));
    p.end();
    return image;
}

} // namespace demo
