#pragma once
// Runs encode jobs with ffmpeg, a few at a time. Each job writes a partial file that is
// renamed into place only when ffmpeg succeeded, so a finished name always holds a whole file.

#include "song_video.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace demo {

struct EncodeResult {
    int done = 0;
    QStringList failures; // one line per failed job: its label and ffmpeg's last words
};

// Runs every job, at most `jobs` at once; `progress` is told each finished job's label.
// `prepare` is called just before a job starts (to write its inputs); if it throws, the job
// counts as failed. Returns when all have ended.
EncodeResult runEncodes(const std::vector<EncodeJob> &work, int jobs, const QString &ffmpeg,
                        const std::function<void(std::size_t)> &prepare,
                        const std::function<void(const EncodeJob &, bool ok)> &progress);

} // namespace demo
