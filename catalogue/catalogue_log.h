#pragma once
// The catalogue's logging category (private to this folder).

#include <QLoggingCategory>

namespace catalogue {
Q_DECLARE_LOGGING_CATEGORY(lcCatalogue)
}
