#pragma once
// Where a chosen file lies relative to a folder, and bringing a chosen picture into the
// picture folder.

#include <QString>

#include <optional>

namespace admin {

// `path` relative to `folder` ("sub/a.jpg") when it lies inside it, symbolic links in the
// folders and ".." resolved; nothing otherwise. The file itself need not exist.
std::optional<QString> relativeInside(const QString &folder, const QString &path);

// The fully resolved file `path` when it exists and really lies inside `folder` (links and
// ".." resolved); nothing otherwise.
std::optional<QString> existingFileInside(const QString &folder, const QString &path);

struct PictureChoice {
    QString relative_name; // the name to store, relative to the picture folder
    QString error;         // why the picture could not be taken (then relative_name is empty)
};

// A picture inside `pictureFolder` gives its relative name; one elsewhere is copied into the
// folder under its own name (made unique when the name is taken) and gives that name.
PictureChoice storePicture(const QString &pictureFolder, const QString &chosen);

} // namespace admin
