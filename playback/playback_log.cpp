/*
 * Defines lcPlayback, the logging category for playback warnings.
 */
#include "playback_log.h"

namespace playback {
Q_LOGGING_CATEGORY(lcPlayback, "songbooth.playback")
}
