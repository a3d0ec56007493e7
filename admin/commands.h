#pragma once
// The staff program's actions for scripts, run without a window:
//   songadmin --import-songs FOLDER   fills the catalogue from a folder of song files
//   songadmin --check-files           reports the songs whose files will not play
//   songadmin --probe-files           the file probe's helper (paths in, facts out)
// Each works on the installation in the working folder.

#include "song_check.h"

#include <QString>

#include <optional>

class QTextStream;

namespace admin {

// Runs the action argv names and returns its exit code; nothing when argv names none of
// these actions (the program then goes on as usual).
std::optional<int> runCommand(int &argc, char **argv);

// --import-songs: prints a summary on `out`; 0 when done, 1 with a message on `err` when the
// installation or the folder cannot be read.
int importSongsCommand(const QString &installationFolder, const QString &folder, QTextStream &out, QTextStream &err);

// --check-files: one line per problem on `out` (song id, title, file, problem, detail,
// separated by tabs), a summary on `err`; 0 when every file is sound, 3 when problems were
// found, 1 when the installation cannot be read. Runs an event loop until the check ends.
int checkFilesCommand(const QString &installationFolder, const SongFileCheck::Options &options, QTextStream &out,
                      QTextStream &err);

} // namespace admin
