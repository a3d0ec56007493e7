#pragma once
// Writes a complete demo installation into one folder:
//   setup.ini                      "<folder>/data|0|" (no shutdown letters: the demo never powers the PC off)
//   house.ini                      [phone] port=8080: the room serves its phone page
//   ktv.db                         the catalogue
//   1.jpg 2.jpg 3.jpg singer1.jpg singer2.jpg singer3.jpg   letter pages
//   data/NNNN.dat, data/NNNN.vob   the songs
//   data/pic/singerNN.jpg          the singers' pictures
// Re-running it is safe: song files whose recipe is unchanged are kept, everything else is
// rewritten under a temporary name and renamed into place.

#include <QString>
#include <QTextStream>

namespace demo {

struct InstallOptions {
    QString folder;      // where the installation goes (created when missing)
    int jobs = 2;        // encodes run at once
    double seconds = 8;  // length of each song
    QString ffmpeg = QStringLiteral("ffmpeg");
};

// The first line of the installation's setup.ini: data folder, start on the vocal channel,
// and a shutdown word nobody types by chance.
QString setupLine(const QString &folder);
// Writes that line as <folder>/setup.ini (whole or not at all).
void writeSettingsFile(const QString &folder);
// Writes <folder>/house.ini turning the phone page on at port 8080.
void writeHouseFile(const QString &folder);

// Returns 0 when the installation is complete, 1 (after saying why on `errors`) otherwise.
int buildInstallation(const InstallOptions &options, QTextStream &out, QTextStream &errors);

} // namespace demo
