#include "message_log.h"

#include <QLoggingCategory>

namespace launch {

void installMessageLog(const QString &program, bool verbose) {
    // A Qt built with journald support would send the messages there instead when stderr is no
    // terminal; the room's session log and journald both read stderr, so it is always stderr.
    if (qEnvironmentVariableIsEmpty("QT_FORCE_STDERR_LOGGING"))
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
    qSetMessagePattern(program + QStringLiteral(" %{type} %{category}: %{message}"));
    const QString state = verbose ? QStringLiteral("true") : QStringLiteral("false");
    QLoggingCategory::setFilterRules(QStringLiteral("songbooth.*.debug=%1\nsongadmin.*.debug=%1").arg(state));
}

} // namespace launch
