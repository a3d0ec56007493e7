#pragma once
// The staff program's commands for scripts, run without a window (main.cpp reads the command
// line; launch/programs.h lists them):
//   songadmin --import-songs SONG_FOLDER [--dry-run]   fills the catalogue from a folder of song files
//   songadmin --check-files                             reports the songs whose files will not play
//   songadmin --prepare-melodies                        finds the melodies of the songs not prepared yet
//   songadmin --probe-files                             the file probe's helper (paths in, facts out)
// Each works on the installation in the working folder.

#include "song_check.h"

#include <QString>

class QTextStream;

namespace admin {

// --import-songs: prints a summary on `out` (with --dry-run: what an import would do, changing
// nothing); 0 when done, 1 with a message on `err` when the installation or the folder cannot
// be read.
int importSongsCommand(const QString &installationFolder, const QString &folder, bool dryRun, QTextStream &out,
                       QTextStream &err);

// --check-files: one line per problem on `out` (song id, title, file, problem, detail,
// separated by tabs), a summary on `err`; 0 when every file is sound, 3 when problems were
// found, 1 when the installation cannot be read. Runs an event loop until the check ends.
int checkFilesCommand(const QString &installationFolder, const SongFileCheck::Options &options, QTextStream &out,
                      QTextStream &err);

// --prepare-melodies: prepares every song whose present file has no melody yet (melody_run.h);
// one line per song not given a melody on `out` (song id, title, file, reason, separated by
// tabs), a summary on `err`; 0 when every file was read, 3 when some could not be (they are
// tried again next time), 1 when the installation cannot be read or the catalogue not written.
// Runs an event loop until the run ends.
int prepareMelodiesCommand(const QString &installationFolder, QTextStream &out, QTextStream &err);

// --probe-files: answers the file check's questions on stdin/stdout until stdin ends.
int probeFilesCommand();

} // namespace admin
