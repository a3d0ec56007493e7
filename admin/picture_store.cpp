/*
 * Decides whether a path lies under a folder, and brings a chosen picture into the picture folder.
 * relativeInside resolves only the folders, so the file need not exist. existingFileInside needs
 * an existing file and compares fully resolved paths. storePicture keeps a picture already inside
 * the folder by its relative name and copies any other one in under a free name.
 */
#include "picture_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace admin {

namespace {

// The folder with every link and ".." resolved; the path cleaned when it does not exist.
QString resolvedFolder(const QString &folder) {
    // canonicalPath is empty for a folder that does not exist, and then the absolute path with "."
    // and ".." folded is used instead.
    const QString canonical = QDir(folder).canonicalPath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

} // namespace

std::optional<QString> relativeInside(const QString &folder, const QString &path) {
    if (folder.isEmpty() || path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    const QString root = resolvedFolder(folder);
    // Only the file's parent folder is resolved, so a path to a file not yet on disk still gets an
    // answer.
    const QString file = resolvedFolder(info.absolutePath()) + QLatin1Char('/') + info.fileName();
    // The appended "/" keeps "/data/pics2/a.jpg" from passing as inside "/data/pics", and it also
    // rejects the folder itself. An empty file name, as for a path ending in "/", is refused.
    if (info.fileName().isEmpty() || !file.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    // Root "/data/pics" and file "/data/pics/sub/a.jpg" give "sub/a.jpg".
    return file.mid(root.size() + 1);
}

std::optional<QString> existingFileInside(const QString &folder, const QString &path) {
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString root = QDir(folder).canonicalPath();
    // canonicalFilePath is empty when the file does not exist, and a directory is refused even
    // when it lies inside.
    if (file.isEmpty() || root.isEmpty() || !QFileInfo(file).isFile())
        return std::nullopt;
    if (!file.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return file;
}

PictureChoice storePicture(const QString &pictureFolder, const QString &chosen) {
    PictureChoice choice;
    if (const auto inside = relativeInside(pictureFolder, chosen)) {
        choice.relative_name = *inside;
        return choice;
    }
    const QFileInfo source(chosen);
    if (!source.isFile()) {
        choice.error = QStringLiteral("错误,图片文件'%1'不存在!").arg(chosen);
        return choice;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(pictureFolder)) {
        choice.error = QStringLiteral("错误,无法创建图片目录'%1'!").arg(pictureFolder);
        return choice;
    }
    const QDir folder(pictureFolder);
    QString name = source.fileName();
    // If "a.jpg" is taken, the loop tries "a (2).jpg", then "a (3).jpg" and so on. "a.b.jpg"
    // becomes "a.b (2).jpg", and a name with no suffix becomes "readme (2)".
    for (int n = 2; folder.exists(name); ++n) {
        const QString suffix = source.suffix();
        name = QStringLiteral("%1 (%2)").arg(source.completeBaseName()).arg(n);
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
    }
    // The target name is already free, so the copy never has to overwrite.
    if (!QFile::copy(chosen, folder.filePath(name))) {
        choice.error = QStringLiteral("错误,无法把图片'%1'复制到图片目录'%2'!").arg(chosen, pictureFolder);
        return choice;
    }
    choice.relative_name = name;
    return choice;
}

} // namespace admin
