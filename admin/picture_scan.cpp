#include "picture_scan.h"
#include "catalogue/songs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>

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
    QList<qint64> added;
    // Takes out every singer this scan added, in one transaction.
    const auto undo = [&] {
        db.transaction([&] {
            for (qint64 id : std::as_const(added))
                catalogue_.deleteSinger(id);
        });
    };
    bool open = false;
    int inChunk = 0;
    QElapsedTimer chunkClock;
    try {
        for (int i = 0; i < files.size(); ++i) {
            const QString &file = files[i];
            const QString name = singerNameOfPicture(file);
            if (!name.isEmpty() && !known.contains(catalogue::comparableText(name))) {
                if (!open) {
                    db.begin();
                    open = true;
                    inChunk = 0;
                    chunkClock.start();
                }
                added.append(catalogue_.addScannedSinger(name, pinyin_.singerKey(name), file));
                known.insert(catalogue::comparableText(name));
                ++inChunk;
            }
            if (open && (inChunk >= kChunkRows || chunkClock.elapsed() >= kChunkMs)) {
                db.commit();
                open = false;
                QThread::msleep(kPauseMs); // another writer's turn
            }
            if (progress && !progress(i + 1, int(files.size()))) {
                if (open)
                    db.rollback();
                open = false;
                undo();
                return ScanOutcome{0, true};
            }
        }
        if (open)
            db.commit();
    } catch (...) {
        if (open)
            db.rollback();
        try {
            undo();
        } catch (const catalogue::DbError &) {
            // the first failure is the one to report
        }
        throw;
    }
    outcome.added = int(added.size());
    return outcome;
}

} // namespace admin
