/*
 * Adds the song files found under a folder inside the data folder to the catalogue. importFolder()
 * checks the folder and lets findSongFiles() list the relative names. An ImportRun preloads the
 * known singers, the stored file names and the singer pictures, then decides for each file whether
 * it is new and adds its song and any new singers. A real run goes through writeInChunks() with
 * progress and undo. A dry run loops directly and only counts. A cancel returns a summary that
 * keeps only the file-finding counts.
 */
#include "song_import.h"

#include "admin_catalogue.h"
#include "catalogue_log.h"
#include "song_names.h"
#include "songs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace catalogue {

namespace {

// A stored s_songfile as the import writes it: "/" between folders, no leading "/".
QString comparableSongFile(const QString &stored) {
    // "\songs\A.dat" becomes "songs/A.dat" before comparableText. This lets stored names written
    // with either slash match the found names.
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return comparableText(path);
}

bool inside(const QString &root, const QString &path) {
    // The "/" makes "/data2/x" not count as inside "/data".
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// One import from start to end: what the catalogue holds, what was added. A dry run writes
// nothing: it counts what an import would add.
class ImportRun {
public:
    ImportRun(Database &db, PinyinAbbreviator &pinyin, const QString &pictureFolder, bool write)
        : db_(db), catalogue_(db), pinyin_(pinyin), write_(write) {
        // Singers, stored files and pictures are loaded once. The checks that follow then run
        // against these sets without further queries.
        for (const Row &row : db_.query(QStringLiteral("select sg_id, sg_name from singer order by sg_id")))
            singers_.insert(comparableText(row.text(QStringLiteral("sg_name"))), row.value(0).toLongLong());
        for (const Row &row : db_.query(QStringLiteral("select s_songfile from song")))
            files_.insert(comparableSongFile(row.value(0).toString()));
        // Only ".jpg" files, in any letter case, are kept. chopped(4) drops the extension, so
        // "name.JPG" is keyed by its comparable name.
        const QStringList pictures = QDir(pictureFolder).entryList(QDir::Files);
        for (const QString &picture : pictures)
            if (picture.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
                pictures_.insert(comparableText(picture.chopped(4)), picture);
        pinyin_.initialOf(QStringLiteral("a")); // the spell table is read before any chunk
    }

    bool has(const QString &relative) const { return files_.contains(comparableSongFile(relative)); }

    // Adds the song of one file; a chunk is open.
    void add(const QString &relative, ImportSummary &summary) {
        const QString base = QFileInfo(relative).completeBaseName();
        // The callback lets the name parser see singers added earlier in this run, because
        // singerId() inserts them into singers_.
        const SongName name = parseSongFileName(base, [this](const QString &n) { return singers_.contains(comparableText(n)); });
        QStringList ids;
        for (const QString &singer : name.singers)
            ids.append(QString::number(singerId(singer, summary)));
        SongRecord song;
        song.singer = ids.join(QLatin1Char(','));
        song.name = name.title;
        song.name_short = pinyin_.songKey(name.title);
        song.language = languageOfTitle(name.title);
        // Exactly two singers make a duet of type 1. Any other count gives type 0.
        song.type = ids.size() == 2 ? 1 : 0;
        // Vocal on the first side (VideoCD) or the first stream (MPEG-2), music on the other.
        song.sing_channel = 0;
        song.music_channel = 1;
        song.volume = 100;
        song.songfile = relative;
        // Even in a dry run the file joins files_. A second found name that compares equal is then
        // skipped as already present, so the counts match what a real run would add.
        if (write_)
            added_songs_.append(catalogue_.addSong(song));
        files_.insert(comparableSongFile(relative));
        ++summary.added;
        if (ids.size() == 2)
            ++summary.duets;
        if (name.singers.isEmpty())
            summary.without_singer.append(relative);
    }

    // Removes every row this import added, in one transaction.
    void undo() {
        // Each id becomes a one-value parameter list, one delete per row, with songs deleted
        // before singers.
        std::vector<QVariantList> songs, singers;
        for (qint64 id : std::as_const(added_songs_))
            songs.push_back({id});
        for (qint64 id : std::as_const(added_singers_))
            singers.push_back({id});
        db_.transaction([&] {
            db_.executeMany(QStringLiteral("delete from song where s_id=?"), songs);
            db_.executeMany(QStringLiteral("delete from singer where sg_id=?"), singers);
        });
    }

private:
    qint64 singerId(const QString &name, ImportSummary &summary) {
        const QString key = comparableText(name);
        if (const auto found = singers_.constFind(key); found != singers_.constEnd())
            return found.value();
        SingerRecord singer;
        singer.name = name;
        singer.name_short = pinyin_.singerKey(name);
        singer.kind = 1;
        singer.picfile = pictures_.value(key);
        // A dry run writes no singer. Each new name gets a distinct negative id from the growing
        // map size: with 5 names known it gets -6, and the next gets -7.
        const qint64 id = write_ ? catalogue_.addSinger(singer) : -1 - singers_.size();
        singers_.insert(key, id);
        if (write_)
            added_singers_.append(id);
        ++summary.singers_added;
        return id;
    }

    Database &db_;
    AdminCatalogue catalogue_;
    PinyinAbbreviator &pinyin_;
    QHash<QString, qint64> singers_;  // comparable name -> first sg_id of that name
    QSet<QString> files_;             // comparable stored file names
    QHash<QString, QString> pictures_; // comparable singer name -> picture file
    bool write_;
    QList<qint64> added_songs_;
    QList<qint64> added_singers_;
};

// Nothing of a cancelled import stays in the catalogue; the names it mended keep their UTF-8 form.
ImportSummary cancelledSummary(const ImportSummary &partial) {
    // The added, duet, singer and skipped counts are left at zero because a cancelled run's rows
    // are removed.
    ImportSummary summary;
    summary.files = partial.files;
    summary.left_out = partial.left_out;
    summary.renamed = partial.renamed;
    summary.unusable = partial.unusable;
    summary.cancelled = true;
    return summary;
}

} // namespace

ImportFolderProblem SongImport::checkFolder(const QString &dataFolder, const QString &folder) {
    const QFileInfo info(folder);
    // The checks run in this order. Reading a folder's entries needs execute permission as well as
    // read. Both paths are canonical, so links and ".." are resolved before the inside test. A
    // data folder that does not exist gives an empty root, which also counts as outside.
    if (folder.isEmpty() || !info.exists())
        return ImportFolderProblem::Missing;
    if (!info.isDir())
        return ImportFolderProblem::NotAFolder;
    if (!info.isReadable() || !info.isExecutable())
        return ImportFolderProblem::Unreadable;
    const QString root = QDir(dataFolder).canonicalPath();
    if (root.isEmpty() || !inside(root, info.canonicalFilePath()))
        return ImportFolderProblem::OutsideDataFolder;
    return ImportFolderProblem::None;
}

ImportSummary SongImport::dryRun(const QString &dataFolder, const QString &folder) {
    return importFolder(dataFolder, folder, {}, false);
}

ImportSummary SongImport::run(const QString &dataFolder, const QString &folder, const Progress &progress) {
    return importFolder(dataFolder, folder, progress, true);
}

ImportSummary SongImport::importFolder(const QString &dataFolder, const QString &folder, const Progress &progress,
                                       bool write) {
    if (const auto problem = checkFolder(dataFolder, folder); problem != ImportFolderProblem::None)
        throw ImportError(problem, folder);
    const QString root = QDir(dataFolder).canonicalPath();
    const FoundSongFiles found = findSongFiles(root, QFileInfo(folder).canonicalFilePath(), write);

    ImportSummary summary;
    summary.files = int(found.relative.size());
    summary.left_out = found.left_out;
    summary.renamed = found.renamed;
    summary.unusable = found.unusable;
    summary.dry_run = !write;
    // Singer pictures are looked up in the data folder's "pic" folder.
    ImportRun import(db_, pinyin_, QDir(dataFolder).filePath(QStringLiteral("pic")), write);
    const int total = int(found.relative.size());
    // The callback returning false at 0 cancels before anything is looked at.
    if (progress && !progress(0, total))
        return cancelledSummary(summary);

    ChunkedWork work;
    work.total = total;
    // A file already in the catalogue is counted as skipped and not written.
    work.wanted = [&](int i) {
        if (!import.has(found.relative[i]))
            return true;
        ++summary.skipped;
        return false;
    };
    work.write = [&](int i) { import.add(found.relative[i], summary); };
    work.undo = [&] { import.undo(); };
    if (!write) { // a dry run writes nothing, so it needs no chunks
        for (int i = 0; i < total; ++i)
            if (work.wanted(i))
                work.write(i);
    } else if (!writeInChunks(db_, work, limits_, progress)) {
        return cancelledSummary(summary);
    }
    // The log line names the added songs, the added singers and the skipped files.
    qCInfo(lcCatalogue) << (write ? "song import added" : "a song import would add") << summary.added << "songs and" << summary.singers_added << "singers;"
                        << summary.skipped << "files were in the catalogue already";
    return summary;
}

} // namespace catalogue
