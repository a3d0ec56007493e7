/*
 * Builds each program's command-line table once, as a function-local static returned by const
 * reference, so every caller shares the same table, built on first use. songbooth's table has no
 * options and three exit statuses. songadmin's table has four commands, one helper, one option
 * that belongs to a command, and four exit statuses.
 */
#include "programs.h"

namespace launch {

const Program &songboothProgram() {
    // The fields are, in order: the program's name, its one-line description, an option list (left
    // empty by the `{}` here), and the exit statuses paired with what each means.
    static const Program program{
        QStringLiteral("songbooth"),
        QStringLiteral("The room program of a karaoke room: full screen, driven by the keys."),
        {},
        {{0, QStringLiteral("the room was ended on purpose (the X key, or the system accepted the power-off)")},
         {1, QStringLiteral("the room could not start (folder, setup.ini, house.ini or catalogue)")},
         {2, QStringLiteral("wrong command line")}}};
    return program;
}

const Program &songadminProgram() {
    using Kind = ProgramOption::Kind;
    using namespace songadmin;
    // Each option row holds its flag, a value placeholder (empty when the flag takes no value),
    // the help text, its kind, and a last field; --dry-run is the only row whose last field is
    // set, naming --import-songs.
    static const Program program{
        QStringLiteral("songadmin"),
        QStringLiteral("The staff program of a karaoke room: keeps its songs and singers."),
        {{kCreateCatalogue, {}, QStringLiteral("make an empty catalogue (ktv.db, or on house.ini's server)"),
          Kind::Command, {}},
         {kImportSongs, QStringLiteral("SONG_FOLDER"),
          QStringLiteral("add a song for every song file under SONG_FOLDER (inside the data folder)"),
          Kind::Command, {}},
         {kCheckFiles, {}, QStringLiteral("list the songs whose files will not play (tab-separated, on stdout)"),
          Kind::Command, {}},
         {kPrepareMelodies, {},
          QStringLiteral("find the melody of every song not prepared yet, for the room's scores (songs not scored: on stdout)"),
          Kind::Command, {}},
         {kProbeFiles, {}, QStringLiteral("the file check's helper"), Kind::Helper, {}},
         {kDryRun, {}, QStringLiteral("say what would be added and renamed; change nothing"), Kind::Option,
          kImportSongs}},
        {{0, QStringLiteral("done (--check-files: every file plays; --prepare-melodies: every file was read)")},
         {1, QStringLiteral("the installation, the catalogue or the folder could not be used")},
         {2, QStringLiteral("wrong command line")},
         {kProblemsFound, QStringLiteral("--check-files found songs whose files will not play; --prepare-melodies "
                                         "could not read some songs' files (tried again next time)")}}};
    return program;
}

} // namespace launch
