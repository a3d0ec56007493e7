#pragma once
// Where the programs' messages go: standard error, one line each, with the program, the kind
// and the category ("songbooth warning songbooth.playback: ..."), so that journald or the X
// session's log keeps them apart. The debug categories of songbooth.* and songadmin.* are off
// unless `verbose`. QT_LOGGING_RULES and QT_MESSAGE_PATTERN, when set, still have the last word.

#include <QString>

namespace launch {

void installMessageLog(const QString &program, bool verbose);

} // namespace launch
