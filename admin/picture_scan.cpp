#include "picture_scan.h"

#include <QDir>
#include <QSet>

namespace admin {

namespace {

// Names compare as the catalogue compares them: ASCII letters without regard to case.
QString comparable(const QString &name) {
    QString folded = name;
    for (QChar &c : folded)
        if (c.unicode() < 128)
            c = c.toLower();
    return folded;
}

} // namespace

QString singerNameOfPicture(const QString &fileName) {
    if (!fileName.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
        return {};
    return fileName.section(QLatin1Char('.'), 0, 0);
}

ScanOutcome PictureScan::run(const QString &pictureFolder, const Progress &progress) {
    ScanOutcome outcome;
    const QDir folder(pictureFolder);
    if (pictureFolder.isEmpty() || !folder.exists())
        return outcome;
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);

    QSet<QString> known;
    for (const QString &name : catalogue_.singerNames())
        known.insert(comparable(name));

    catalogue::Database &db = catalogue_.database();
    db.begin();
    try {
        for (int i = 0; i < files.size(); ++i) {
            const QString &file = files[i];
            const QString name = singerNameOfPicture(file);
            if (!name.isEmpty() && !known.contains(comparable(name))) {
                catalogue_.addScannedSinger(name, pinyin_.singerKey(name), file);
                known.insert(comparable(name));
                ++outcome.added;
            }
            if (progress && !progress(i + 1, int(files.size()))) {
                db.rollback();
                return ScanOutcome{0, true};
            }
        }
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    return outcome;
}

} // namespace admin
