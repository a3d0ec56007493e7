#pragma once
// Switching the room PC off. The program asks the system with a command run without a shell
// (default "systemctl poweroff", or the command line in SONGBOOTH_POWEROFF_COMMAND, split into
// arguments without a shell); tests put a recorder in its place.

#include <QString>
#include <QStringList>

namespace room {

class PowerOff {
public:
    virtual ~PowerOff() = default;
    // Asks the system to power off. Returns false with `error` set when the request failed.
    virtual bool request(QString *error) = 0;
};

class CommandPowerOff : public PowerOff {
public:
    explicit CommandPowerOff(QStringList argv = {QStringLiteral("systemctl"), QStringLiteral("poweroff")})
        : argv_(std::move(argv)) {}
    bool request(QString *error) override;
    // The command of SONGBOOTH_POWEROFF_COMMAND when it is set, otherwise the default.
    static QStringList commandFromEnvironment();

private:
    QStringList argv_;
};

class RecordingPowerOff : public PowerOff {
public:
    bool request(QString *error) override {
        ++requests;
        if (!succeed && error)
            *error = QStringLiteral("refused");
        return succeed;
    }
    int requests = 0;
    bool succeed = true;
};

} // namespace room
