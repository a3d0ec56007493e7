/*
 * Runs the power-off command as a child process and turns its outcome into exactly one answer,
 * which is always delivered later through the event loop. request() starts the process and a
 * time-limit timer together. Then one of three handlers answers: the finished signal, a failed
 * start, or the timer. answer() clears pending_ so that whichever handler comes first wins.
 * dropProcess() then releases the process, which also takes the timer with it.
 */
#include "power_off.h"
#include "room_log.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <utility>

namespace room {

namespace {
// Runs `answer` from the event loop, on the thread of `context`, unless `context` is gone.
void answerLater(QObject *context, PowerOff::Answer answer, bool accepted, const QString &error) {
    // The queued connection only posts the call, so the answer never runs inside request() itself.
    QMetaObject::invokeMethod(
        context, [answer = std::move(answer), accepted, error] { answer(accepted, error); }, Qt::QueuedConnection);
}
} // namespace

CommandPowerOff::CommandPowerOff(QStringList argv, std::chrono::milliseconds limit)
    : argv_(std::move(argv)), limit_(limit) {}

CommandPowerOff::~CommandPowerOff() {
    // The process is disconnected before it is killed, so its finished signal cannot reach
    // commandFinished while this object is being destroyed.
    if (!process_)
        return;
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(1000);
    delete process_.data();
}

QStringList CommandPowerOff::commandFromEnvironment() {
    const QString configured = qEnvironmentVariable("SONGBOOTH_POWEROFF_COMMAND").trimmed();
    // An empty or blank variable falls back to the default command. A set one, such as "sudo
    // shutdown -h now", splits into four arguments.
    if (configured.isEmpty())
        return defaultCommand();
    return QProcess::splitCommand(configured);
}

void CommandPowerOff::request(Answer answer) {
    if (argv_.isEmpty()) {
        answerLater(this, std::move(answer), false, QStringLiteral("no power-off command"));
        return;
    }
    // A second request is refused while process_ lives. This includes the time after a time-limit
    // refusal, until the killed process has ended.
    if (process_) {
        answerLater(this, std::move(answer), false, QStringLiteral("a power-off request is still running"));
        return;
    }
    pending_ = std::move(answer);
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    connect(process_, &QProcess::finished, this, &CommandPowerOff::commandFinished);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            commandFailedToStart();
    });
    // The timer is a child of the process, so deleting the process deletes the timer too.
    limit_timer_ = new QTimer(process_);
    limit_timer_->setSingleShot(true);
    connect(limit_timer_, &QTimer::timeout, this, &CommandPowerOff::limitReached);
    limit_timer_->start(limit_);
    process_->start(argv_.first(), argv_.mid(1)); // argv, no shell
}

void CommandPowerOff::commandFinished() {
    if (process_->exitStatus() != QProcess::NormalExit || process_->exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process_->readAll()).trimmed();
        // After a time-limit answer, pending_ is empty and the killed process's crash exit is not
        // logged again.
        if (pending_)
            qCWarning(lcRoom) << "power-off command failed:" << argv_.first() << process_->exitCode() << output;
        answer(false, output.isEmpty() ? QStringLiteral("exit code %1").arg(process_->exitCode()) : output);
    } else {
        answer(true, QString());
    }
    dropProcess();
}

void CommandPowerOff::commandFailedToStart() {
    const QString reason = process_->errorString();
    qCWarning(lcRoom) << "power-off command did not start:" << argv_.first() << reason;
    answer(false, reason);
    dropProcess(); // no finished signal follows a failed start
}

void CommandPowerOff::limitReached() {
    // With the default limit of 30000 ms, the text reads "within 30 s".
    const QString reason = QStringLiteral("the power-off command gave no answer within %1 s")
                               .arg(double(limit_.count()) / 1000.0);
    qCWarning(lcRoom).noquote() << reason << "-" << argv_.join(QLatin1Char(' '));
    answer(false, reason);
    process_->kill(); // its finished signal ends the request
}

void CommandPowerOff::answer(bool accepted, const QString &error) {
    if (!pending_)
        return; // already answered (the time limit came first)
    if (limit_timer_)
        limit_timer_->stop();
    // std::exchange empties pending_ before the call is queued. Any later handler for this request
    // then returns at the check above.
    answerLater(this, std::exchange(pending_, nullptr), accepted, error);
}

void CommandPowerOff::dropProcess() {
    if (!process_)
        return;
    process_->disconnect(this);
    process_->deleteLater(); // it is inside one of its own signals
    process_ = nullptr;
}

void RecordingPowerOff::request(Answer answer) {
    ++requests;
    answerLater(QCoreApplication::instance(), std::move(answer), succeed,
                succeed ? QString() : QStringLiteral("refused"));
}

} // namespace room
