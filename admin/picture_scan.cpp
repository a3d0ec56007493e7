/*
 * Scans the picture folder into the catalogue. The singer names already known are gathered once in
 * comparable form, and writeInChunks is given three callbacks: one that picks the wanted files,
 * one that adds a singer for each and remembers its id, and an undo that deletes every remembered
 * id in one transaction.
 */
#include "picture_scan.h"
#include "catalogue/songs.h"

#include <QDir>
#include <QSet>

namespace admin {

// Case-insensitive test, and only the text before the first "." is kept. "Ann.Lee.JPG" gives
// "Ann", and ".jpg" gives an empty name that the scan skips.
QString singerNameOfPicture(const QString &fileName) {
    if (!fileName.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
        return {};
    return fileName.section(QLatin1Char('.'), 0, 0);
}

ScanOutcome PictureScan::run(const QString &pictureFolder, const Progress &progress) {
    const QDir folder(pictureFolder);
    // The empty path is rejected first, because QDir("") would mean the current directory.
    if (pictureFolder.isEmpty() || !folder.exists())
        return {};
    // Only plain files directly in the folder, sorted by name, so singers are added in file-name
    // order.
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);

    QSet<QString> known;
    for (const QString &name : catalogue_.singerNames())
        known.insert(catalogue::comparableText(name));

    catalogue::Database &db = catalogue_.database();
    QList<qint64> added;
    catalogue::ChunkedWork work;
    work.total = int(files.size());
    work.wanted = [&](int i) {
        const QString name = singerNameOfPicture(files[i]);
        return !name.isEmpty() && !known.contains(catalogue::comparableText(name));
    };
    work.write = [&](int i) {
        const QString name = singerNameOfPicture(files[i]);
        added.append(catalogue_.addScannedSinger(name, pinyin_.singerKey(name), files[i]));
        // The new name joins the known set at once, so a later file giving the same comparable
        // name is not added twice.
        known.insert(catalogue::comparableText(name));
    };
    work.undo = [&] {
        db.transaction([&] {
            for (qint64 id : std::as_const(added))
                catalogue_.deleteSinger(id);
        });
    };
    // A false result reports a cancelled scan with nothing added.
    if (!catalogue::writeInChunks(db, work, limits_, progress))
        return ScanOutcome{0, true};
    return ScanOutcome{int(added.size()), false};
}

} // namespace admin
