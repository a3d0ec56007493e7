#pragma once
// The room's text fonts (their Windows design names map onto installed fonts: ui/fonts.h).

#include <QFont>
#include <QString>

namespace room {

// A font of the room's texts: `points` at the room's fixed 96 dots per inch.
QFont roomFont(const QString &family, int points, bool bold);

} // namespace room
