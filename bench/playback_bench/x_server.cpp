#include "x_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A display number is taken while its lock file or its socket exists: a server that was
// killed before it could clean up leaves its socket, and a client would try it and fail.
bool displayNumberTaken(int number) {
    return QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
           || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number));
}

} // namespace

XServer::~XServer() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        process_.waitForFinished(5000);
    }
}

bool XServer::start(QSize screen) {
    for (int number = 70; number < 100; ++number) {
        if (displayNumberTaken(number))
            continue;
        const QString name = QStringLiteral(":%1").arg(number);
        process_.setProgram(QStringLiteral("Xvfb"));
        process_.setArguments({name, "-screen", "0", QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                               "-nolisten", "tcp"});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The kernel stops the server when the bench ends, however it ends: a timeout's SIGTERM
        // or a SIGKILL runs no destructor. (The signal follows the thread that started the
        // server: the bench's main thread, which lives as long as the bench.)
        const pid_t bench = getpid();
        process_.setChildProcessModifier([bench] {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != bench) // the bench ended before the line above
                _exit(1);
        });
        process_.start();
        if (!process_.waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        while (clock.elapsed() < 10000 && process_.state() == QProcess::Running) {
            if (QFile::exists(socket)) {
                display_ = name;
                return true;
            }
            QThread::msleep(50);
        }
        process_.kill();
        process_.waitForFinished(2000);
    }
    return false;
}

double XServer::cpu_seconds() const {
    if (process_.state() != QProcess::Running)
        return 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which is in parentheses: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}
