#pragma once
// A QR code of a text, drawn from libqrencode's module matrix.

#include <QImage>
#include <QString>

namespace phone {

// The QR code of `text` (UTF-8, medium error correction): one pixel a module, dark modules
// black on white, with a light margin of `quietModules` modules on every side. A null image
// when the text cannot be encoded (too long for any QR version).
QImage qrCode(const QString &text, int quietModules = 2);

} // namespace phone
