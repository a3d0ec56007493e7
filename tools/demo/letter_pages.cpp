/*
 * Produces the 800×600 pictures for the letter search of songs and of singers, three pages each.
 * renderLetterPage draws a page from a compiled-in SVG resource when one loads. Otherwise it
 * paints its own page with drawOwnPage, which asks letterOnKey for the letter on each of the nine
 * keys. letterOnKey and letterPageFile set which letter a page and key give, and which file name a
 * page is saved under.
 */
#include "letter_pages.h"

#include <QFile>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

namespace demo {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Where the room's entry label stands: the panel drawn under it must keep blue text readable.
const QRect kWritingPanel(512, 80, 249, 65);

// For example, the second song page is ":/assets/letters_song_2.svg".
QString svgResource(LetterSearch search, int page)
{
    return QStringLiteral(":/assets/letters_%1_%2.svg")
        .arg(search == LetterSearch::Song ? QStringLiteral("song") : QStringLiteral("singer"))
        .arg(page);
}

// Sized in pixels, so text fits the fixed 800×600 layout whatever the screen density.
QFont font(const QString &family, int pixels, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void drawOwnPage(QPainter &p, LetterSearch search, int page)
{
    const bool song = search == LetterSearch::Song;
    const QColor deep = song ? QColor(24, 36, 92) : QColor(70, 22, 78);
    const QColor bright = song ? QColor(58, 110, 200) : QColor(170, 60, 140);
    const QColor accent(255, 214, 90);

    // A diagonal from the bright colour at the top left to the deep one at the bottom right.
    QLinearGradient sky(0, 0, kWidth, kHeight);
    sky.setColorAt(0, bright);
    sky.setColorAt(1, deep);
    p.fillRect(0, 0, kWidth, kHeight, sky);
    for (int i = 0; i < 4; ++i) { // soft circles of light
        // Centres at x 120, 310, 500 and 690, alternating between y 520 and 460.
        QRadialGradient glow(120 + 190 * i, 520 - 60 * (i % 2), 160);
        glow.setColorAt(0, QColor(255, 255, 255, 40));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(0, 0, kWidth, kHeight, glow);
    }

    // Prompt at the left of the writing panel.
    const QString sans = QStringLiteral("Noto Sans CJK SC");
    p.setPen(Qt::white);
    p.setFont(font(sans, 34, true));
    p.drawText(QRect(36, 70, 470, 50), Qt::AlignLeft | Qt::AlignVCenter,
               song ? QStringLiteral("歌名拼音首字母查询") : QStringLiteral("歌星姓名拼音首字母查询"));
    p.setFont(font(sans, 20, false));
    p.setPen(QColor(230, 236, 255));
    p.drawText(QRect(36, 118, 470, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("按数字键输入字母，按 Enter 查找"));

    // The writing panel: light, with a line under the letters.
    p.setPen(QPen(accent, 3));
    p.setBrush(QColor(255, 255, 255, 235));
    // The panel is drawn 6 pixels larger than kWritingPanel on each side.
    p.drawRoundedRect(QRectF(kWritingPanel).adjusted(-6, -6, 6, 6), 10, 10);
    p.setPen(QPen(QColor(120, 140, 200), 2, Qt::DashLine));
    p.drawLine(kWritingPanel.left() + 4, kWritingPanel.bottom() - 6, kWritingPanel.right() - 4,
               kWritingPanel.bottom() - 6);

    // Keys 1 to 9 in three rows, as on a remote control.
    const int keyW = 200, keyH = 104, gapX = 30, gapY = 18;
    // Centres the grid: (800 − 600 − 60) / 2 = 70. The rows start at 182, 304 and 426, and the
    // last row ends at 530, above the footer at 548.
    const int left = (kWidth - 3 * keyW - 2 * gapX) / 2, top = 182;
    for (int key = 1; key <= 9; ++key) {
        const int row = (key - 1) / 3, col = (key - 1) % 3;
        const QRectF box(left + col * (keyW + gapX), top + row * (keyH + gapY), keyW, keyH);
        const QString letter = letterOnKey(page, key);
        // A key without a letter (page 3, key 9) is drawn fainter.
        p.setPen(QPen(QColor(255, 255, 255, letter.isEmpty() ? 60 : 150), 2));
        p.setBrush(QColor(0, 0, 0, letter.isEmpty() ? 40 : 90));
        p.drawRoundedRect(box, 16, 16);
        // The digit in a gold circle, the letter large beside it.
        const QRectF badge(box.left() + 18, box.center().y() - 28, 56, 56);
        p.setPen(Qt::NoPen);
        p.setBrush(letter.isEmpty() ? QColor(200, 200, 200, 90) : accent);
        p.drawEllipse(badge);
        p.setPen(deep);
        p.setFont(font(sans, 34, true));
        p.drawText(badge, Qt::AlignCenter, QString::number(key));
        if (!letter.isEmpty()) {
            p.setPen(Qt::white);
            p.setFont(font(QStringLiteral("DejaVu Sans"), 64, true));
            // The letter fills the part of the box to the right of the badge, less 10 pixels on
            // each side.
            p.drawText(QRectF(badge.right() + 10, box.top(), box.right() - badge.right() - 20, box.height()),
                       Qt::AlignCenter, letter);
        }
    }

    // Page and the other keys.
    p.setFont(font(sans, 22, true));
    p.setPen(accent);
    p.drawText(QRect(36, 548, 200, 36), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("第 %1 页 / 共 3 页").arg(page));
    p.setPen(QColor(230, 236, 255));
    p.drawText(QRect(236, 548, 528, 36), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("PageUp / PageDown 换页    0 返回"));
}

} // namespace

QString letterPageFile(LetterSearch search, int page)
{
    // Song pages are named like "2.jpg" and singer pages like "singer2.jpg".
    return search == LetterSearch::Song ? QStringLiteral("%1.jpg").arg(page) : QStringLiteral("singer%1.jpg").arg(page);
}

QString letterOnKey(int page, int key)
{
    // Three pages of nine keys give 27 slots for 26 letters, so the last slot stays empty.
    if (page < 1 || page > 3 || key < 1 || key > 9 || (page == 3 && key == 9))
        return {};
    // Page 2, key 3 gives 'A' + 9 + 2 = 'L'; page 3, key 8 gives 'Z'.
    return QString(QChar(char16_t(u'A' + (page - 1) * 9 + key - 1)));
}

QImage renderLetterPage(LetterSearch search, int page)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // Format_RGB32 has no alpha, so the black fill shows wherever the SVG leaves the page
    // uncovered.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString resource = svgResource(search, page);
    QSvgRenderer svg;
    // An SVG that is absent, fails to load or is invalid falls back to the drawn page.
    if (QFile::exists(resource) && svg.load(resource) && svg.isValid())
        svg.render(&p, QRectF(0, 0, kWidth, kHeight));
    else
        drawOwnPage(p, search, page);
    // Painting ends before the image is returned by value.
    p.end();
    return image;
}

} // namespace demo
