/*
 * Declares lcPlayback so any playback file can log through it.
 */
#pragma once
#include <QLoggingCategory>

namespace playback {
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)
}
