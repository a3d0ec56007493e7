#pragma once
// One demo song file: its two audio versions written as WAV and the ffmpeg command that
// encodes them with a video showing the title, the singer and a karaoke caption whose
// colour sweeps across each lyric line.

#include "demo_plan.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace demo {

struct EncodeJob {
    QString label;        // for progress and error messages
    QString output;       // the finished file
    QString partial;      // where ffmpeg writes; renamed to `output` on success
    QString workDir;      // ffmpeg runs here (text and WAV files are named relative to it)
    QStringList arguments; // ffmpeg's argv after the program name
    QString recipe;       // everything that decides the file's content (to skip unchanged files)
    QStringList inputs;   // files in workDir the job reads; removed when it has ended
};

struct VideoOptions {
    double seconds = 8.0;
    QString regularFont = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    QString boldFont = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc");
};

// Describes the encode of `song` (number `number`, 1-based) into `dataDir`. Nothing is
// written yet; the recipe alone says whether an existing file is still current.
EncodeJob describeSong(const DemoSong &song, int number, const QString &singerLine, const QDir &dataDir,
                       const QDir &workDir, const VideoOptions &options);

// Writes the job's inputs (text and WAV files) into its work folder. Throws
// std::runtime_error naming the file that could not be written.
void writeSongInputs(const DemoSong &song, int number, const QString &singerLine, const QDir &workDir,
                     const VideoOptions &options);

} // namespace demo
