#include "power_off.h"
#include "room_log.h"

#include <QProcess>

namespace room {

QStringList CommandPowerOff::commandFromEnvironment() {
    const QString configured = qEnvironmentVariable("SONGBOOTH_POWEROFF_COMMAND").trimmed();
    if (configured.isEmpty())
        return {QStringLiteral("systemctl"), QStringLiteral("poweroff")};
    return QProcess::splitCommand(configured);
}

bool CommandPowerOff::request(QString *error) {
    if (argv_.isEmpty()) {
        if (error)
            *error = QStringLiteral("no power-off command");
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(argv_.first(), argv_.mid(1)); // argv, no shell
    if (!process.waitForStarted(5000)) {
        if (error)
            *error = process.errorString();
        qCWarning(lcRoom) << "power-off command did not start:" << argv_.first() << process.errorString();
        return false;
    }
    process.waitForFinished(30000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        if (error)
            *error = output.isEmpty() ? QStringLiteral("exit code %1").arg(process.exitCode()) : output;
        qCWarning(lcRoom) << "power-off command failed:" << argv_.first() << process.exitCode() << output;
        return false;
    }
    return true;
}

} // namespace room
