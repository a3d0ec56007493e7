#pragma once
// The installation settings file "setup.ini": its first line, split at "|", fields kept as
// they stand. Both programs read it at start-up from their working folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace catalogue {

// A start-up failure: the message names the file and the problem, for one message box.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// Songs that may wait in a room's queue unless house.ini says otherwise.
inline constexpr int kDefaultQueueLimit = 100;

struct Settings {
    QString data_folder;   // field 1
    QString channel_mode;  // field 2 (room program)
    QString shutdown_word; // field 3 (room program)
    QStringList fields;    // every field of the first line, as written
    QString room_name;     // from house.ini: this room's name in a house's shared queue ("" alone)
    int queue_limit = kDefaultQueueLimit; // from house.ini: songs that may wait in the room's queue
    std::optional<QString> microphone_source; // from house.ini [microphone] source= (nullopt: absent)
    std::optional<int> microphone_latency_ms; // from house.ini [microphone] latency_ms= (nullopt: absent)
};

// Decodes the file's bytes: UTF-8 (with or without BOM) when valid, otherwise GB18030.
QString decodeSettingsText(const QByteArray &bytes);

// Parses the first line of `text`. Throws StartupError naming `fileName` when the line is
// empty or has fewer than `requiredFields` fields.
Settings parseSettings(const QString &text, int requiredFields, const QString &fileName = QStringLiteral("setup.ini"));

// Reads `path`; throws StartupError when it is missing, unreadable, empty or too short.
Settings readSettings(const QString &path, int requiredFields);

// A song's file or a singer's picture: the data folder joined with a stored relative name.
// "\" inside the stored name is read as "/"; the data folder is used as written. A name
// that leads out of its folder ("..\..\x") gives an empty path: such a file is never opened.
QString dataPath(const QString &dataFolder, const QString &relative);
QString picturePath(const QString &dataFolder, const QString &picfile);

// `channel_mode` read as a number; text that is not a number reads as 0 (original vocal).
int channelModeNumber(const QString &channelMode);

} // namespace catalogue
