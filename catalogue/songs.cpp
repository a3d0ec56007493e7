/*
 * Folds text the way catalogue comparisons do, and splits a duet's singer field into its two
 * numeric ids.
 */
#include "songs.h"

namespace catalogue {

QString comparableText(const QString &text) {
    QString folded = text;
    for (QChar &c : folded)
        if (c.unicode() < 128)
            c = c.toLower();
    return folded;
}

QStringList duetIds(const QString &singer) {
    const QStringList parts = singer.split(QLatin1Char(','));
    if (parts.size() != 2)
        return {};
    for (const QString &part : parts) {
        bool ok = false;
        // Each side must parse as a number, so "3,x" yields an empty list, just as "3,4,5" does
        // above.
        part.toLongLong(&ok);
        if (!ok)
            return {};
    }
    return parts;
}

} // namespace catalogue
