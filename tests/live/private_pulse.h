#pragma once
// A PulseAudio sound server of the test's own: started in a temporary folder with one null
// sink ("room", whose monitor "room.monitor" serves as a microphone) and a Unix socket in that
// folder only, found by the process through PULSE_SERVER. It ends with the object, and also
// when the test process dies: the kernel ends it with its parent (PR_SET_PDEATHSIG).

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace pulsetest {

class PrivatePulse {
public:
    PrivatePulse() = default;
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse &) = delete;
    PrivatePulse &operator=(const PrivatePulse &) = delete;

    // Starts the server and points this process's PULSE_SERVER at it; false with problem() set.
    bool start();
    QString problem() const { return problem_; }
    static QString sink() { return QStringLiteral("room"); }
    static QString monitor() { return QStringLiteral("room.monitor"); }

private:
    QTemporaryDir dir_;
    QProcess server_;
    QString problem_;
    QByteArray previous_server_;
};

} // namespace pulsetest
