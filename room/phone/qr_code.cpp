/*
 * Turns text into a grayscale QR image through libqrencode, one pixel per module, inside a white
 * quiet margin.
 */
#include "qr_code.h"

#include <qrencode.h>

#include <memory>

namespace phone {

QImage qrCode(const QString &text, int quietModules) {
    const QByteArray bytes = text.toUtf8();
    // The unique_ptr frees the library's result on every return path; version 0 lets the library
    // pick the smallest version that fits.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    // E.g. a 29-module code with the default margin of 2 gives a 33×33 image.
    const int side = code->width + 2 * quietModules;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        uchar *line = image.scanLine(y + quietModules);
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each module's byte: dark.
            if (code->data[y * code->width + x] & 1)
                line[x + quietModules] = 0;
        }
    }
    return image;
}

} // namespace phone
