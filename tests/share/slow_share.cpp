/*
 * Runs the tests/share/slow-share script under python3 to mount a FUSE file system on a folder,
 * passing each file as name=source:seconds:from. It then waits for the mount to appear in this
 * process's mount table. Any failure leaves a message in problem_ instead of throwing. The
 * destructor stops the script and, if the script will not end, unmounts the folder lazily.
 * EventLoopGaps measures the longest stretch the event loop went without running its 20 ms timer.
 */
#include "slow_share.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {
constexpr int kMountWaitMs = 20000; // python and the mount on a busy machine
}

SlowShare::SlowShare(const QString &folder, const QList<File> &files) : folder_(QDir(folder).absolutePath()) {
    QDir().mkpath(folder_);
    QStringList arguments{QDir(qEnvironmentVariable("SONGBOOTH_SOURCE_DIR")).filePath(QStringLiteral("tests/share/slow-share")),
                          folder_};
    for (const File &file : files)
        arguments << QStringLiteral("%1=%2:%3:%4").arg(file.name, QFileInfo(file.source).absoluteFilePath())
                         .arg(file.seconds).arg(file.from);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!server_.waitForStarted(kMountWaitMs)) {
        problem_ = QStringLiteral("slow-share did not start: %1").arg(server_.errorString());
        return;
    }
    // The wait also ends when the script exits, so the mount is checked once more to tell success
    // from an early exit.
    const bool up = QTest::qWaitFor([this] { return isMountPoint() || server_.state() != QProcess::Running; },
                                    kMountWaitMs);
    if (!up || !isMountPoint())
        problem_ = QStringLiteral("slow-share did not mount %1 (python3-fuse and fuse3 are installed by "
                                  "tools/install-deps; /dev/fuse must be there)").arg(folder_);
}

SlowShare::~SlowShare() {
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate(); // the watcher kills the file system and unmounts the folder
    // terminate lets the script unmount the folder itself. Only when it has not finished within 10
    // s is it killed and the folder lazily unmounted with fusermount3.
    if (!server_.waitForFinished(10000)) {
        server_.kill();
        server_.waitForFinished(2000);
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), folder_});
    }
}

bool SlowShare::isMountPoint() const {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // Field 5 is the mount point, with spaces and the like written as octal escapes.
    const QByteArray wanted = QFile::encodeName(folder_);
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && fields[4] == wanted)
            return true;
    }
    return false;
}

EventLoopGaps::EventLoopGaps() {
    since_.start();
    tick_.setInterval(20);
    // Each tick records the time since the previous tick and restarts the clock. A blocked event
    // loop shows up as one long gap, for example 300 ms instead of 20.
    QObject::connect(&tick_, &QTimer::timeout, [this] { longest_ = std::max(longest_, since_.restart()); });
    tick_.start();
}

// The gap still open since the last tick counts too, so a block that has not yet ended is not
// missed.
qint64 EventLoopGaps::longestMs() const { return std::max(longest_, since_.elapsed()); }
