/*
 * Reads setup.ini. readSettings() checks the file, decodes its bytes with decodeSettingsText(),
 * and hands the text to parseSettings(), which splits the first line at "|". Each of these
 * failures becomes a StartupError. dataPath() and picturePath() join stored relative names to a
 * folder through joinInside(), which refuses names that climb out of it.
 */
#include "settings.h"

#include "catalogue_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace catalogue {

QString decodeSettingsText(const QByteArray &bytes) {
    // The decoder is stateless, so hasError() covers the whole buffer. Any invalid UTF-8 sequence
    // switches to GB18030. When this Qt has no such codec, Latin-1 is used, which accepts every
    // byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb(bytes);
    return QString::fromLatin1(bytes);
}

Settings parseSettings(const QString &text, int requiredFields, const QString &fileName) {
    // Only the first line is read. The "\r" of a CRLF ending is cut so that the last field does
    // not carry it.
    QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    if (firstLine.endsWith(QLatin1Char('\r')))
        firstLine.chop(1);
    if (firstLine.isEmpty())
        throw StartupError(QStringLiteral("The settings file %1 is empty: its first line must hold the data folder.")
                               .arg(fileName)
                               .toStdString());
    Settings s;
    // fields.value(n) gives "" for a missing field. So "D:\ktv|1" with requiredFields 2 gives the
    // channel "1" and an empty shutdown word.
    s.fields = firstLine.split(QLatin1Char('|'));
    if (s.fields.size() < requiredFields)
        throw StartupError(QStringLiteral("The settings file %1 has %2 field(s) on its first line; %3 are needed "
                                          "(data folder|start channel|shutdown letters).")
                               .arg(fileName)
                               .arg(s.fields.size())
                               .arg(requiredFields)
                               .toStdString());
    s.data_folder = s.fields.value(0);
    s.channel_mode = s.fields.value(1);
    s.shutdown_word = s.fields.value(2);
    return s;
}

Settings readSettings(const QString &path, int requiredFields) {
    QFile file(path);
    if (!file.exists())
        throw StartupError(QStringLiteral("The settings file %1 is missing.").arg(QFileInfo(path).absoluteFilePath()).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw StartupError(QStringLiteral("The settings file %1 cannot be read: %2").arg(path, file.errorString()).toStdString());
    return parseSettings(decodeSettingsText(file.readAll()), requiredFields, path);
}

namespace {

// `folder` joined with a stored relative name; empty (with a warning) when the name climbs
// out of the folder, so that a catalogue row cannot point the programs at other files.
QString joinInside(const QString &folder, const QString &relative) {
    // The check runs on a cleaned copy with its leading slashes removed. The joined path uses
    // `rel`, which only has "\" turned into "/": "\songs\a.dat" gives folder + "//songs/a.dat".
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString inner = rel;
    while (inner.startsWith(QLatin1Char('/')))
        inner.remove(0, 1); // a leading "\" still means "inside the folder"
    const QString cleaned = QDir::cleanPath(inner);
    // After cleaning, any ".." left at the front climbs out of the folder. For example,
    // "a/../../x" cleans to "../x" and is refused.
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../"))) {
        qCWarning(lcCatalogue).noquote() << "refused the file name" << relative << "because it leads out of" << folder;
        return {};
    }
    return folder + QLatin1Char('/') + rel;
}

} // namespace

QString dataPath(const QString &dataFolder, const QString &relative) { return joinInside(dataFolder, relative); }

QString picturePath(const QString &dataFolder, const QString &picfile) {
    return joinInside(dataFolder + QStringLiteral("/pic"), picfile);
}

int channelModeNumber(const QString &channelMode) {
    bool ok = false;
    // Any nonzero number reads as 1: "2" and "1.0" give 1, while "0.0" gives 0.
    const double v = channelMode.trimmed().toDouble(&ok);
    if (!ok)
        return 0;
    return v == 0.0 ? 0 : 1;
}

} // namespace catalogue
