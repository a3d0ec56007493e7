#pragma once
// A small made-up catalogue (three singers, nine songs with falling play counts) for pictures
// of the room's screens when no installation is at hand.

#include <QString>

namespace catalogue {

// Makes the catalogue at `file` (which must not exist yet) and fills it.
void createSampleCatalogue(const QString &file);

} // namespace catalogue
