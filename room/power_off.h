#pragma once
// Switching the room PC off. The program asks the system with a command run without a shell
// (default "systemctl poweroff", or the command line in SONGBOOTH_POWEROFF_COMMAND, split into
// arguments without a shell); tests put a recorder in its place. The answer comes later, from
// the event loop, so the room keeps answering its keys while the system makes up its mind.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QProcess;
class QTimer;

namespace room {

class PowerOff {
public:
    // accepted: the system is going down; otherwise `error` says why it is not.
    using Answer = std::function<void(bool accepted, const QString &error)>;

    virtual ~PowerOff() = default;
    // Asks the system to power off. `answer` runs exactly once, from the event loop, never
    // from inside request().
    virtual void request(Answer answer) = 0;
};

class CommandPowerOff : public QObject, public PowerOff {
    Q_OBJECT
public:
    // A command that has not finished within this time counts as a refusal (and is killed).
    static constexpr std::chrono::milliseconds kDefaultLimit{30000};

    explicit CommandPowerOff(QStringList argv = defaultCommand(), std::chrono::milliseconds limit = kDefaultLimit);
    ~CommandPowerOff() override; // a command still running is killed

    // One command at a time: a request while one runs is refused at once.
    void request(Answer answer) override;
    // Whether the command's process still exists (also for a while after a refusal by time
    // limit, until the killed process has ended).
    bool isRunning() const { return !process_.isNull(); }

    static QStringList defaultCommand() { return {QStringLiteral("systemctl"), QStringLiteral("poweroff")}; }
    // The command of SONGBOOTH_POWEROFF_COMMAND when it is set, otherwise the default.
    static QStringList commandFromEnvironment();

private:
    void commandFinished();
    void commandFailedToStart();
    void limitReached();
    // Hands the answer to the event loop; later calls for the same request do nothing.
    void answer(bool accepted, const QString &error);
    void dropProcess();

    QStringList argv_;
    std::chrono::milliseconds limit_;
    QPointer<QProcess> process_;
    QPointer<QTimer> limit_timer_;
    Answer pending_; // the answer still owed for the running request
};

// Counts the requests and answers them from the event loop with `succeed`.
class RecordingPowerOff : public PowerOff {
public:
    void request(Answer answer) override;
    int requests = 0;
    bool succeed = true;
};

} // namespace room
