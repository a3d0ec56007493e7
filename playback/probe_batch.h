#pragma once
// Probes a list of files in helper processes (a program that runs the probe service), so a
// file that hangs or crashes a decoder costs only its helper. Each helper gets one file at
// a time; a helper that stays silent longer than the time limit on a file is killed, and one
// that dies is replaced, that file being reported unreadable. Everything runs on the caller's
// event loop: start() returns at once and the results arrive as signals.

#include "file_check.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QProcess;

namespace playback {

class ProbeBatch : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString program;             // the helper: a program that runs run_probe_service
        QStringList arguments;       // its arguments (no shell is involved)
        int time_limit_ms = 5000;    // silence allowed per file before the helper is killed
        int start_limit_ms = 30000;  // time a new helper may take to say it is ready
        int helpers = 2;             // helpers working side by side
    };

    explicit ProbeBatch(Options options, QObject *parent = nullptr);
    ~ProbeBatch() override;

    // Probes `paths`; probed() comes once for each (in any order), then finished().
    void start(const QStringList &paths);
    // Stops every helper; finished(true) follows at once. Results already given stand.
    void cancel();
    bool running() const { return running_; }

signals:
    void probed(int index, const playback::FileFacts &facts);
    void finished(bool cancelled);

private:
    struct Helper;
    void startHelper(Helper &helper);
    void stopHelper(Helper &helper); // kills it
    void endHelper(Helper &helper);  // closes its input, so it ends by itself
    void feed(Helper &helper);
    void readAnswers(Helper &helper);
    void helperTimedOut(Helper &helper);
    void helperEnded(Helper &helper, const QString &why);
    void report(int index, const FileFacts &facts);
    void finishIfDone();

    Options options_;
    QStringList paths_;
    int next_ = 0;
    int answered_ = 0;
    bool running_ = false;
    int generation_ = 0; // which start() the helpers belong to
    std::vector<std::unique_ptr<Helper>> helpers_;
    QList<QPointer<QProcess>> ending_; // helpers whose input was closed
};

} // namespace playback
