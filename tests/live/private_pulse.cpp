/*
 * Runs a private PulseAudio server for tests. It writes a startup script for a null sink and a
 * Unix socket into its temporary folder, then points all of the server's home and runtime paths at
 * that folder. Once the socket exists, the process-wide `PULSE_SERVER` is set to it. The
 * destructor stops the server and puts back the previous value of `PULSE_SERVER`.
 */
#include "private_pulse.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace pulsetest {

PrivatePulse::~PrivatePulse() {
    // A polite terminate first, then a kill if the server has not exited within five seconds.
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
    qputenv("PULSE_SERVER", previous_server_);
}

bool PrivatePulse::start() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || !dir_.isValid()) {
        problem_ = QStringLiteral("pulseaudio is not installed (tools/install-deps installs it)");
        return false;
    }
    const QDir dir(dir_.path());
    dir.mkpath(QStringLiteral("run"));
    const QString socket = dir.filePath(QStringLiteral("native"));
    QFile script(dir.filePath(QStringLiteral("room.pa")));
    if (!script.open(QIODevice::WriteOnly)) {
        problem_ = QStringLiteral("cannot write %1").arg(script.fileName());
        return false;
    }
    // The sink is named by `sink()` and runs at 48000 Hz, and the socket accepts anonymous
    // clients.
    script.write(QStringLiteral("load-module module-null-sink sink_name=%1 rate=48000\n"
                                "load-module module-native-protocol-unix socket=%2 auth-anonymous=1\n")
                     .arg(sink(), socket)
                     .toUtf8());
    script.close();
    // Everything the server keeps stays in the folder; nothing of the machine's own sound setup is read.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The server's home, config and runtime paths all point into the folder's `run` subfolder.
    // Removing `PULSE_SERVER` and the D-Bus address keeps the child from reaching any other sound
    // server.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        environment.insert(QLatin1String(name), dir.filePath(QStringLiteral("run")));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    server_.setProcessEnvironment(environment);
    server_.setWorkingDirectory(dir.path());
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The kernel kills the server if the test process dies, so no server is left behind.
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // As root the server warns that it is meant for a user's session, and runs.
    server_.start(program, {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                            QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                            QStringLiteral("--log-level=error"), QStringLiteral("-F"), script.fileName()});
    if (!server_.waitForStarted(10000)) {
        problem_ = QStringLiteral("pulseaudio did not start: %1").arg(server_.errorString());
        return false;
    }
    const QDeadlineTimer deadline(30000);
    // Startup only counts as done once the socket file appears, not when the process starts. It
    // fails if the server exits or 30 seconds pass.
    while (!QFileInfo::exists(socket)) {
        if (server_.state() == QProcess::NotRunning || deadline.hasExpired()) {
            problem_ = QStringLiteral("pulseaudio did not open its socket %1").arg(socket);
            return false;
        }
        // Used as a 50 ms sleep that also notices the process exiting.
        server_.waitForFinished(50); // returns after 50 ms while it runs
    }
    // The old value is kept before being overwritten, for the destructor to restore.
    previous_server_ = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(socket).toUtf8());
    return true;
}

} // namespace pulsetest
