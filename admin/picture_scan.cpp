#include "picture_scan.h"
#include "catalogue/songs.h"

#include <QDir>
#include <QSet>

namespace admin {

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
        known.insert(catalogue::comparableText(name));

    catalogue::Database &db = catalogue_.database();
    db.begin();
    try {
        for (int i = 0; i < files.size(); ++i) {
            const QString &file = files[i];
            const QString name = singerNameOfPicture(file);
            if (!name.isEmpty() && !known.contains(catalogue::comparableText(name))) {
                catalogue_.addScannedSinger(name, pinyin_.singerKey(name), file);
                known.insert(catalogue::comparableText(name));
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
