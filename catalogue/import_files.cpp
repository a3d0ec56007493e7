#include "import_files.h"

#include "catalogue_log.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace catalogue {

namespace {

// A path below the import folder, one name per level, as the bytes on disk.
using RawPath = QList<QByteArray>;

bool isUtf8(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = utf8(bytes);
    return !utf8.hasError();
}

// The name read as GB18030, when every byte of it decodes to a name a folder can hold.
std::optional<QString> fromGb18030(const QByteArray &bytes) {
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (!gb.isValid())
        return std::nullopt;
    const QString text = gb(bytes);
    if (gb.hasError() || text.contains(QChar(0xFFFD)) || text.contains(QLatin1Char('/')) || text.contains(QChar(0))
        || text == QLatin1String(".") || text == QLatin1String(".."))
        return std::nullopt;
    return text;
}

// A name for the lists: UTF-8 as it is, other bytes above 0x7f as \xNN; a path name by name.
QString shown(const QByteArray &bytes) {
    if (bytes.contains('/')) {
        QStringList names;
        for (const QByteArray &name : bytes.split('/'))
            names << shown(name);
        return names.join(QLatin1Char('/'));
    }
    if (isUtf8(bytes))
        return QString::fromUtf8(bytes);
    QString text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && byte >= 0x20)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return text;
}

// A path relative to the data folder: the import folder's, then `names`; a folder ends with "/".
QString joined(const QString &prefix, const QStringList &names, bool folder) {
    const QStringList all = prefix.isEmpty() ? names : QStringList{prefix} + names;
    return all.join(QLatin1Char('/')) + (folder ? QStringLiteral("/") : QString());
}

QString shown(const QString &prefix, const RawPath &path, bool folder) {
    QStringList names;
    for (const QByteArray &name : path)
        names << shown(name);
    return joined(prefix, names, folder);
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Renames without replacing a file that has the new name.
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: look first, then rename.
    struct stat taken {};
    if (::lstat(to.constData(), &taken) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

bool insideRoot(const QByteArray &root, const QByteArray &path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved))
        return false;
    const QByteArray target(resolved);
    return target == root || target.startsWith(root + '/');
}

struct FoundFile {
    RawPath path;
    bool leavesRoot = false; // a link to a file outside the data folder
};

// Walks the folder by the bytes of its names: QDir cannot open a name that is no UTF-8 in a
// UTF-8 locale.
class Walk {
public:
    Walk(QByteArray root, QByteArray top, QString prefix)
        : root_(std::move(root)), top_(std::move(top)), prefix_(std::move(prefix)) {}

    void folder(const RawPath &path) {
        const QByteArray where = onDisk(path);
        DIR *dir = ::opendir(where.constData());
        if (!dir) {
            unusable.append({shown(prefix_, path, true), UnusableName::Problem::FolderUnreadable, systemError(errno)});
            return;
        }
        QList<QByteArray> folders;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name.startsWith('.')) // ".", ".." and hidden names, as QDir leaves them
                continue;
            const QByteArray full = where + '/' + name;
            struct stat info {};
            if (::lstat(full.constData(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode)) {
                folders << name;
            } else if (isSongFileName(QString::fromLatin1(name))) { // the suffix is ASCII
                struct stat target {};
                const bool link = S_ISLNK(info.st_mode);
                if (link ? ::stat(full.constData(), &target) == 0 && S_ISREG(target.st_mode) : S_ISREG(info.st_mode))
                    files.append({path + RawPath{name}, link && !insideRoot(root_, full)});
            }
        }
        ::closedir(dir);
        std::sort(folders.begin(), folders.end());
        for (const QByteArray &name : std::as_const(folders))
            folder(path + RawPath{name});
    }

    QByteArray onDisk(const RawPath &path) const {
        QByteArray where = top_;
        for (const QByteArray &name : path)
            where += '/' + name;
        return where;
    }

    QList<FoundFile> files;
    QList<UnusableName> unusable;

private:
    QByteArray root_;
    QByteArray top_;
    QString prefix_;
};

// Gives every name of a found file its UTF-8 form, renaming on disk where asked. A folder is
// renamed once, for the first file under it.
class NameMending {
public:
    NameMending(QByteArray top, QString prefix, bool renameOnDisk)
        : top_(std::move(top)), prefix_(std::move(prefix)), rename_(renameOnDisk) {}

    // The file's path below the import folder in UTF-8, or nothing when a name of it cannot be used.
    std::optional<QStringList> mend(const RawPath &path) {
        QStringList names;
        QByteArray disk = top_; // where the file is now, renamed folders included
        for (qsizetype level = 0; level < path.size(); ++level) {
            const RawPath upTo = path.mid(0, level + 1);
            const bool folder = level + 1 < path.size();
            const QByteArray &name = path[level];
            if (isUtf8(name)) {
                names << QString::fromUtf8(name);
                disk += '/' + name;
                continue;
            }
            if (failed_.contains(upTo))
                return std::nullopt;
            const std::optional<QString> utf8 = fromGb18030(name);
            if (!utf8) {
                fail(upTo, {shown(prefix_, upTo, folder), UnusableName::Problem::UnknownEncoding, {}});
                return std::nullopt;
            }
            const QByteArray target = disk + '/' + utf8->toUtf8();
            if (!done_.contains(upTo)) {
                if (const auto problem = renamed(disk + '/' + name, target, *utf8)) {
                    fail(upTo, {shown(prefix_, upTo, folder), problem->first, problem->second});
                    return std::nullopt;
                }
                done_.insert(upTo);
                renamedNames.append({shown(prefix_, upTo, folder), joined(prefix_, names + QStringList{*utf8}, folder)});
            }
            names << *utf8;
            disk = rename_ ? target : disk + '/' + name;
        }
        return names;
    }

    QList<RenamedName> renamedNames;
    QList<UnusableName> unusable;

private:
    using Problem = std::pair<UnusableName::Problem, QString>;

    std::optional<Problem> renamed(const QByteArray &from, const QByteArray &to, const QString &name) const {
        if (!rename_) {
            struct stat taken {};
            if (::lstat(to.constData(), &taken) == 0)
                return Problem{UnusableName::Problem::NameTaken, name};
            return std::nullopt;
        }
        const int error = renameWithoutReplacing(from, to);
        if (error == 0) {
            qCInfo(lcCatalogue) << "renamed" << shown(from) << "to" << name;
            return std::nullopt;
        }
        if (error == EEXIST || error == ENOTEMPTY)
            return Problem{UnusableName::Problem::NameTaken, name};
        return Problem{UnusableName::Problem::RenameFailed, systemError(error)};
    }

    void fail(const RawPath &path, const UnusableName &why) {
        failed_.insert(path);
        unusable.append(why);
    }

    QByteArray top_;
    QString prefix_;
    bool rename_;
    QSet<RawPath> done_;
    QSet<RawPath> failed_;
};

} // namespace

bool isSongFileName(const QString &fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("dat") || suffix == QLatin1String("vob") || suffix == QLatin1String("mpg")
           || suffix == QLatin1String("mpeg");
}

FoundSongFiles findSongFiles(const QString &root, const QString &folder, bool renameOnDisk) {
    const QString prefix = folder == root ? QString() : folder.mid(root.size() + 1);
    const QByteArray top = QFile::encodeName(folder);
    Walk walk(QFile::encodeName(root), top, prefix);
    walk.folder({});
    std::sort(walk.files.begin(), walk.files.end(),
              [](const FoundFile &a, const FoundFile &b) { return a.path < b.path; });

    FoundSongFiles found;
    found.unusable = walk.unusable;
    NameMending names(top, prefix, renameOnDisk);
    for (const FoundFile &file : std::as_const(walk.files)) {
        if (file.leavesRoot) {
            found.left_out.append(shown(prefix, file.path, false));
            continue;
        }
        if (const std::optional<QStringList> mended = names.mend(file.path))
            found.relative.append(joined(prefix, *mended, false));
    }
    found.renamed = names.renamedNames;
    found.unusable += names.unusable;
    std::sort(found.relative.begin(), found.relative.end());
    return found;
}

} // namespace catalogue
