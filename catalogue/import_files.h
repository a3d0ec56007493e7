#pragma once
// The song files of a folder for the import, found by the names' bytes on disk. The catalogue
// holds UTF-8 names, but collections copied from Windows machines often have GBK names that a
// UTF-8 system cannot show or open by a QString. Such a name (of a song file, or of a folder
// that holds one) is read as GB18030 and renamed on disk to its UTF-8 form; a name that is
// neither, or whose UTF-8 form is taken already, is listed with the reason. No file is left
// out without a word.

#include <QList>
#include <QString>
#include <QStringList>

namespace catalogue {

// A name the import renamed to UTF-8 (or, in a dry run, would rename). Both relative to the
// data folder; a folder ends with "/"; the bytes of `from` that are no UTF-8 are shown as \xNN.
struct RenamedName {
    QString from;
    QString to;
};

// A song file, or a folder holding song files, that the import could not use.
struct UnusableName {
    enum class Problem {
        UnknownEncoding,  // the name is neither UTF-8 nor GB18030
        NameTaken,        // its UTF-8 form is the name of another file: not renamed
        RenameFailed,     // the system refused the rename (detail: why)
        FolderUnreadable, // the folder could not be read (detail: why)
    };
    QString name;   // relative to the data folder, as RenamedName::from
    Problem problem;
    QString detail; // NameTaken: the UTF-8 name; otherwise the system's reason, if any
};

struct FoundSongFiles {
    QStringList relative; // song files to import, relative to the data folder, sorted
    QStringList left_out; // links that lead out of the data folder
    QList<RenamedName> renamed;
    QList<UnusableName> unusable;
};

// True for the file names the import takes: .dat, .vob, .mpg, .mpeg in any case.
bool isSongFileName(const QString &fileName);

// Finds the song files under `folder` (canonical, inside the canonical data folder `root`),
// hidden names and linked folders left aside. With `renameOnDisk` false nothing is renamed:
// `renamed` and `relative` say what an import would do.
FoundSongFiles findSongFiles(const QString &root, const QString &folder, bool renameOnDisk);

} // namespace catalogue
