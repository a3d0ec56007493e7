#pragma once
// Logging category of the room's phone page.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPhone)
