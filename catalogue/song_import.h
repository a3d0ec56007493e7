#pragma once
// Fills the catalogue from a folder of song files: one song for every song file (.dat .vob
// .mpg .mpeg, any case) under the folder that the catalogue does not name yet, its title and
// singers read from the file name (song_names.h), new singers made on the way.
//
// The work is committed in short chunks (chunked_write.h), so that a room writing to the same
// catalogue gets its turn soon; an import that is cancelled or fails removes every row it
// added, so it still counts as all or nothing. File names that are no UTF-8 are mended first
// (import_files.h). A dry run changes nothing and says what an import would do.

#include "chunked_write.h"
#include "database.h"
#include "import_files.h"
#include "pinyin.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace catalogue {

struct ImportSummary {
    int files = 0;              // song files found under the folder
    int added = 0;              // songs added
    int skipped = 0;            // files the catalogue already names
    int singers_added = 0;
    int duets = 0;              // songs added with two singers
    QStringList without_singer; // files whose names fit no layout: added with the title alone
    QStringList left_out;       // links that lead out of the data folder: not added
    QList<RenamedName> renamed;   // names read as GB18030 and renamed to UTF-8 (dry run: would be)
    QList<UnusableName> unusable; // song files and folders not added for their names, with why
    bool cancelled = false;     // cancelled: nothing of this import remains
    bool dry_run = false;       // nothing was changed: the figures say what an import would do
};

enum class ImportFolderProblem { None, Missing, NotAFolder, Unreadable, OutsideDataFolder };

class ImportError : public std::runtime_error {
public:
    ImportError(ImportFolderProblem problem, const QString &folder)
        : std::runtime_error(folder.toStdString()), problem(problem), folder(folder) {}
    ImportFolderProblem problem;
    QString folder;
};

class SongImport {
public:
    // Called before the first chunk and between chunks with (files done, files in all);
    // returning false cancels.
    using Progress = ChunkProgress;

    SongImport(Database &db, PinyinAbbreviator &pinyin) : db_(db), pinyin_(pinyin) {}

    // Whether `folder` can be imported into the installation whose data folder is `dataFolder`.
    static ImportFolderProblem checkFolder(const QString &dataFolder, const QString &folder);

    // Imports `folder` (absolute, or relative to the working folder). Throws ImportError when
    // the folder cannot be imported, DbError (after removing what it added) when the
    // catalogue refuses a change.
    ImportSummary run(const QString &dataFolder, const QString &folder, const Progress &progress = {});

    // Reads the folder and the catalogue as run() does and says what it would do; renames
    // nothing and writes nothing.
    ImportSummary dryRun(const QString &dataFolder, const QString &folder);

    void setChunkLimits(const ChunkLimits &limits) { limits_ = limits; }

private:
    ImportSummary importFolder(const QString &dataFolder, const QString &folder, const Progress &progress, bool write);

    Database &db_;
    PinyinAbbreviator &pinyin_;
    ChunkLimits limits_;
};

} // namespace catalogue
