/*
 * Runs a pool of helper processes that probe files over a line protocol: a helper prints a ready
 * line, then takes one request line per file and answers with one line. start() makes the Helper
 * slots and launches processes from the event loop. readAnswers() parses output, and report()
 * counts answers and emits probed(). A timeout, crash or exit replaces the helper and reports its
 * file unreadable. finishIfDone() closes every helper's input once answered_ reaches the path
 * count. next_ is the one cursor over paths_, so each index is handed out once.
 */
#include "probe_batch.h"

#include "playback_log.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace playback {

struct ProbeBatch::Helper {
    QProcess *process = nullptr; // replaced whole when the helper is killed or dies
    QTimer timer;                // the time limit of the current file (or of starting up)
    QByteArray pending;          // output not yet ended by a newline
    int current = -1;            // the file being probed, -1 when idle
    bool ready = false;          // the helper said it is ready
};

namespace {

FileFacts probe_failure(const QString &why) {
    FileFacts facts;
    facts.access = FileFacts::Access::Unreadable;
    facts.error = why;
    return facts;
}

} // namespace

ProbeBatch::ProbeBatch(Options options, QObject *parent) : QObject(parent), options_(std::move(options)) {}

ProbeBatch::~ProbeBatch() {
    running_ = false;
    for (auto &helper : helpers_)
        stopHelper(*helper);
    // Helpers told to end (their input closed) are let finish, so none outlives the batch.
    for (const QPointer<QProcess> &process : std::as_const(ending_)) {
        if (!process)
            continue;
        // Up to two seconds for a clean exit, then a kill and one more second, before the object
        // is deleted directly.
        if (!process->waitForFinished(2000))
            process->kill();
        process->waitForFinished(1000);
        delete process.data();
    }
}

void ProbeBatch::stopHelper(Helper &helper) {
    helper.timer.stop();
    if (!helper.process)
        return;
    QProcess *process = helper.process;
    helper.process = nullptr;
    // Dropping this batch's connections before the kill keeps the resulting finished signal from
    // starting a replacement.
    process->disconnect(this);
    process->kill();
    process->waitForFinished(1000);
    // deleteLater, because this can run inside one of the process's own signal handlers.
    process->deleteLater();
}

void ProbeBatch::endHelper(Helper &helper) {
    helper.timer.stop();
    if (!helper.process)
        return;
    QProcess *process = helper.process;
    helper.process = nullptr;
    process->disconnect(this);
    process->closeWriteChannel(); // the helper ends when its input ends
    // The process deletes itself when done; ending_ keeps a guarded pointer so the destructor can
    // wait for one still running.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    ending_.append(process);
}

void ProbeBatch::start(const QStringList &paths) {
    cancel();
    ending_.removeAll(nullptr);
    paths_ = paths;
    next_ = 0;
    answered_ = 0;
    running_ = true;
    helpers_.clear();
    // Between 1 and the path count; e.g. helpers 2 with 5 paths gives 2 slots, with 1 path gives
    // 1. The loop still makes none for an empty list.
    const int count = std::max(1, std::min<int>(options_.helpers, int(paths_.size())));
    for (int i = 0; i < count && !paths_.isEmpty(); ++i) {
        auto helper = std::make_unique<Helper>();
        helper->timer.setSingleShot(true);
        Helper *raw = helper.get();
        // The raw pointer lives as long as the Helper, and the timer, and with it this connection,
        // goes with it.
        connect(&helper->timer, &QTimer::timeout, this, [this, raw] { helperTimedOut(*raw); });
        helpers_.push_back(std::move(helper));
    }
    // Helpers start from the event loop, so that start() returns before any signal.
    const int generation = ++generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (!running_ || generation != generation_)
            return;
        for (auto &helper : helpers_)
            startHelper(*helper);
        // With no paths no helper starts, and this emits finished(false) at once.
        finishIfDone();
    });
}

void ProbeBatch::cancel() {
    if (!running_)
        return;
    running_ = false;
    for (auto &helper : helpers_)
        stopHelper(*helper);
    emit finished(true);
}

void ProbeBatch::startHelper(Helper &helper) {
    // Starts nothing once every file is claimed, so replacing a dead helper near the end may start
    // none.
    if (!running_ || next_ >= paths_.size())
        return;
    helper.ready = false;
    helper.pending.clear();
    helper.current = -1;
    auto *process = new QProcess(this);
    helper.process = process;
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, [this, &helper, process] {
        if (helper.process == process)
            readAnswers(helper);
    });
    connect(process, &QProcess::finished, this, [this, &helper, process](int code, QProcess::ExitStatus status) {
        if (helper.process != process)
            return;
        helperEnded(helper, status == QProcess::CrashExit
                                ? QStringLiteral("the probe of this file crashed")
                                : QStringLiteral("the probe ended on this file (exit code %1)").arg(code));
    });
    connect(process, &QProcess::errorOccurred, this, [this, &helper, process](QProcess::ProcessError error) {
        if (helper.process != process || error != QProcess::FailedToStart)
            return;
        // Without a helper nothing can be probed: every file left is reported so.
        const QString why = QStringLiteral("the file probe %1 cannot be started: %2")
                                .arg(options_.program, process->errorString());
        qCWarning(lcPlayback).noquote() << why;
        stopHelper(helper);
        while (running_ && next_ < paths_.size())
            report(next_++, probe_failure(why));
        finishIfDone();
    });
    // The start limit runs from launch to the ready line; feed() then restarts the timer with the
    // per-file limit.
    helper.timer.start(options_.start_limit_ms);
    process->start(options_.program, options_.arguments);
}

void ProbeBatch::feed(Helper &helper) {
    if (!running_ || !helper.process || !helper.ready || helper.current >= 0)
        return;
    if (next_ >= paths_.size()) {
        endHelper(helper); // nothing left for this helper
        return;
    }
    helper.current = next_++;
    helper.process->write(probe_request_line(paths_[helper.current]));
    helper.timer.start(options_.time_limit_ms);
}

void ProbeBatch::readAnswers(Helper &helper) {
    // report() emits probed(), whose receiver may delete or cancel this batch, so alive and
    // running_ are checked after it.
    QPointer<ProbeBatch> alive(this);
    helper.pending += helper.process->readAllStandardOutput();
    qsizetype end;
    // Only complete lines are handled; a partial tail stays in pending for the next read.
    while (alive && running_ && (end = helper.pending.indexOf('\n')) >= 0) {
        const QByteArray line = helper.pending.left(end);
        helper.pending.remove(0, end + 1);
        if (!helper.ready) {
            helper.ready = is_probe_ready_line(line);
            if (helper.ready) {
                helper.timer.stop();
                feed(helper);
            }
            continue;
        }
        const auto answer = facts_of_line(line);
        // Lines that are not answers, or that arrive while no file is out, are ignored.
        if (!answer || helper.current < 0)
            continue;
        helper.timer.stop();
        const int index = helper.current;
        helper.current = -1;
        report(index, answer->second);
        if (!alive || !running_)
            return;
        feed(helper);
    }
    if (alive)
        finishIfDone();
}

void ProbeBatch::helperTimedOut(Helper &helper) {
    // Before the ready line the start limit applied, after it the per-file limit; e.g. 5000 ms
    // reads as 5 s.
    const QString why = helper.ready
                            ? QStringLiteral("the probe of this file gave no answer within %1 s")
                                  .arg(options_.time_limit_ms / 1000.0)
                            : QStringLiteral("the file probe did not start within %1 s")
                                  .arg(options_.start_limit_ms / 1000.0);
    stopHelper(helper);
    qCWarning(lcPlayback).noquote() << why << (helper.current >= 0 ? paths_[helper.current] : QString());
    helperEnded(helper, why);
}

void ProbeBatch::helperEnded(Helper &helper, const QString &why) {
    QPointer<ProbeBatch> alive(this);
    stopHelper(helper);
    const int index = helper.current;
    helper.current = -1;
    if (index >= 0)
        report(index, probe_failure(why));
    else if (!helper.ready && next_ < paths_.size())
        report(next_++, probe_failure(why)); // it never got going: count it against the next file
    if (!alive || !running_)
        return;
    startHelper(helper); // a fresh helper for the files left
    finishIfDone();
}

void ProbeBatch::report(int index, const FileFacts &facts) {
    ++answered_;
    emit probed(index, facts);
}

void ProbeBatch::finishIfDone() {
    // Done once every path has an answer from any source; the helpers then close their input and
    // end on their own.
    if (!running_ || answered_ < paths_.size())
        return;
    running_ = false;
    for (auto &helper : helpers_)
        endHelper(*helper);
    emit finished(false);
}

} // namespace playback
