#pragma once
// A folder of song files on a share that hangs: tests/share/slow-share (a small FUSE file system)
// mounted on a folder for as long as this object lives. Each file is a copy of a local file whose
// reads, in every opening, wait a given time before they answer: from the first read on, or from
// a given byte on. Unmounted when the object goes, at once even while reads wait (they fail
// then), and also when the test process is killed (the file system's watcher sees it end).

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTimer>

class SlowShare {
public:
    struct File {
        QString name;   // in the folder
        QString source; // the local file it copies
        double seconds; // how long a read waits
        qint64 from = 0; // reads that reach this byte or beyond wait; the ones before answer at once
    };
    // Mounts the files on `folder` (made when missing) and waits until they can be read there.
    SlowShare(const QString &folder, const QList<File> &files);
    ~SlowShare();
    SlowShare(const SlowShare &) = delete;
    SlowShare &operator=(const SlowShare &) = delete;

    bool mounted() const { return problem_.isEmpty(); }
    QString problem() const { return problem_; } // why it is not mounted

private:
    bool isMountPoint() const;

    QString folder_;
    QProcess server_;
    QString problem_;
};

// The longest time the event loop of this thread went without turning, from construction on: what
// a guest pressing a key would have waited at worst. A timer that ticks every 20 ms notes the
// longest time between two of its ticks.
class EventLoopGaps {
public:
    EventLoopGaps();
    qint64 longestMs() const;

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// In a test function: a mounted SlowShare named `share`, or the function fails.
#define SLOW_SHARE(share, folder, ...)                                                               \
    SlowShare share((folder), __VA_ARGS__);                                                          \
    QVERIFY2(share.mounted(), qPrintable(share.problem()))
