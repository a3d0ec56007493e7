#pragma once
// Logging category of the room program.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRoom)
