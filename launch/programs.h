#pragma once
// The command-line tables of the two programs: what each accepts, what --help says and what
// their exit statuses mean. The programs parse their command line with these tables, and the
// manual pages are tested against them.

#include "command_line.h"

#include <QLatin1String>

namespace launch {

// songadmin's commands and options.
namespace songadmin {
inline constexpr QLatin1String kCreateCatalogue{"--create-catalogue"};
inline constexpr QLatin1String kImportSongs{"--import-songs"};
inline constexpr QLatin1String kDryRun{"--dry-run"};
inline constexpr QLatin1String kCheckFiles{"--check-files"};
inline constexpr QLatin1String kProbeFiles{"--probe-files"}; // the file check's helper, started by songadmin
inline constexpr QLatin1String kPrepareMelodies{"--prepare-melodies"};
inline constexpr int kProblemsFound = 3; // --check-files found files that will not play; --prepare-melodies could not read some
} // namespace songadmin

const Program &songboothProgram();
const Program &songadminProgram();

} // namespace launch
