#include "songs.h"

namespace catalogue {

QStringList duetIds(const QString &singer) {
    const QStringList parts = singer.split(QLatin1Char(','));
    if (parts.size() != 2)
        return {};
    for (const QString &part : parts) {
        bool ok = false;
        part.toLongLong(&ok);
        if (!ok)
            return {};
    }
    return parts;
}

} // namespace catalogue
