#pragma once
// The child of bench_fuzz_play: plays one file through the engine as the play screen does
// (start_song: the file read off the UI thread, the song started without waiting; run on the
// first version, change to the second half a second in, as a guest may) and prints its verdict.

#include <QString>

namespace fuzz {

// Prints one line to stdout and returns 0:
//   verdict <TAB> played|failed <TAB> ms to the verdict <TAB> ms from the last data moved to the
//   verdict <TAB> longest ms without data while the song ran <TAB> furthest position (s) <TAB>
//   duration (s) <TAB> frames shown <TAB> reason
inline constexpr char kVerdictTag[] = "verdict";
int playOne(const QString &file);

} // namespace fuzz
