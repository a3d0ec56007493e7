/*
 * Plays each file in a child process of its own, several at once, and tabulates how each ended.
 * runChildren keeps up to options.jobs children running, each started as program --one FILE with a
 * single-shot hang timer. When a child finishes, judge turns its output into a Result and the next
 * file is started. Results keep the input order whatever order the children finish in. printRows
 * and printSummary then print the table, and runAll returns 1 when any child crashed or hung.
 */
#include "fuzz_runner.h"
#include "fuzz_child.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace fuzz {

namespace {

constexpr double kGoalSeconds = 5.0; // a verdict within this of the song's last data

struct Result {
    QString file;
    QString verdict; // played, failed, crashed, hung
    double toVerdict = 0;
    double afterData = 0;
    double longestGap = 0;
    double position = 0;
    double duration = 0;
    qint64 frames = 0;
    QString reason;
};

// The kind a file of make-fuzz has in its name (NNN-KIND-SOURCE.EXT), or "-".
QString kindOf(const QString &file) {
    const QString name = QFileInfo(file).fileName();
    const int first = name.indexOf(QLatin1Char('-'));
    const int last = name.lastIndexOf(QLatin1Char('-'));
    return first >= 0 && last > first ? name.mid(first + 1, last - first - 1) : QStringLiteral("-");
}

// Returns the last 200 bytes of output, decoded and with whitespace runs collapsed, short enough
// for one table cell.
QString tail(const QByteArray &text, int chars = 200) {
    return QString::fromLocal8Bit(text.right(chars)).simplified();
}

Result judge(const QString &file, QProcess &child, bool hung, double wallSeconds, int hangAfterMs) {
    Result result;
    result.file = file;
    result.toVerdict = wallSeconds;
    // A hung child is judged from the timeout alone. Its afterData is the hang limit, since
    // nothing is known of when its data last moved.
    if (hung) {
        result.verdict = QStringLiteral("hung");
        result.afterData = hangAfterMs / 1000.0;
        result.reason = QStringLiteral("no verdict after %1 s; killed. %2")
                            .arg(hangAfterMs / 1000).arg(tail(child.readAllStandardError()));
        return result;
    }
    // Every line tagged as a verdict with at least nine fields is read, and the last such line
    // wins. Child times arrive in milliseconds and are stored as seconds, while position and
    // duration are already seconds. Fields from the ninth on are joined with spaces.
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 9 || fields[0] != QLatin1String(kVerdictTag))
            continue;
        result.verdict = fields[1];
        result.toVerdict = fields[2].toDouble() / 1000.0;
        result.afterData = fields[3].toDouble() / 1000.0;
        result.longestGap = fields[4].toDouble() / 1000.0;
        result.position = fields[5].toDouble();
        result.duration = fields[6].toDouble();
        result.frames = fields[7].toLongLong();
        result.reason = fields.mid(8).join(QLatin1Char(' '));
    }
    // A crash exit, or a normal exit with no verdict line, overrides anything parsed. For example,
    // a child that printed "played" and then crashed is reported as crashed.
    if (child.exitStatus() == QProcess::CrashExit || result.verdict.isEmpty()) {
        const QString how = child.exitStatus() == QProcess::CrashExit
                                ? QStringLiteral("signal %1").arg(child.exitCode())
                                : QStringLiteral("exit %1 without a verdict").arg(child.exitCode());
        result.verdict = QStringLiteral("crashed");
        result.afterData = 0;
        result.reason = how + QStringLiteral(". ") + tail(child.readAllStandardError());
    }
    return result;
}

std::vector<Result> runChildren(const QStringList &files, const RunnerOptions &options) {
    // The results are sized up front, so each child's handler writes its own slot by index.
    std::vector<Result> results(size_t(files.size()));
    int next = 0, running = 0, finished = 0;
    QEventLoop loop;
    // Refills the free slots up to options.jobs. It runs once at the start and again from every
    // finished handler.
    std::function<void()> startNext = [&] {
        while (running < options.jobs && next < files.size()) {
            const int index = next++;
            ++running;
            auto *child = new QProcess;
            auto *hang = new QTimer(child);
            // clock and hung are shared pointers because the timeout and finished lambdas capture
            // copies of them that outlive this loop iteration.
            auto clock = std::make_shared<QElapsedTimer>();
            auto hung = std::make_shared<bool>(false);
            hang->setSingleShot(true);
            // The hang timer is parented to the child and dies with it. On timeout it flags the
            // child and kills it, and the finished signal that follows is judged as hung.
            QObject::connect(hang, &QTimer::timeout, child, [child, hung] {
                *hung = true;
                child->kill(); // our own child, by its handle
            });
            // The handler stores the result and reports progress on stderr. It frees the child
            // later, since the child is still emitting, starts more files, and quits the loop once
            // the last file has finished.
            QObject::connect(child, &QProcess::finished, &loop, [&, child, index, clock, hung] {
                results[size_t(index)] = judge(files[index], *child, *hung, clock->elapsed() / 1000.0,
                                                options.hangAfterMs);
                std::fprintf(stderr, "[%d/%lld] %s %s\n", ++finished, qlonglong(files.size()),
                             qPrintable(QFileInfo(files[index]).fileName()),
                             qPrintable(results[size_t(index)].verdict));
                child->deleteLater();
                --running;
                startNext();
                if (finished == files.size())
                    loop.quit();
            });
            clock->start();
            child->start(options.program, {QStringLiteral("--one"), files[index]});
            hang->start(options.hangAfterMs);
        }
    };
    startNext();
    // With no files, no child would ever finish to quit the loop, so the loop is entered only when
    // there are files.
    if (!files.isEmpty())
        loop.exec();
    return results;
}

void printRows(const std::vector<Result> &results, bool tsv) {
    // TSV mode prints full reasons and no summary. The table form cuts reasons to 80 characters
    // and explains its columns.
    if (tsv) {
        for (const Result &r : results)
            std::printf("%s\t%s\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%lld\t%s\n", qPrintable(QFileInfo(r.file).fileName()),
                        qPrintable(r.verdict), r.toVerdict, r.afterData, r.longestGap, r.position, r.duration,
                        r.frames, qPrintable(r.reason));
        return;
    }
    std::printf("%-34s %-8s %8s %8s %7s %16s %6s  %s\n", "file", "verdict", "s total", "s after", "s gap",
                "played / dur s", "frames", "reason");
    for (const Result &r : results)
        std::printf("%-34s %-8s %8.2f %8.2f %7.2f %7.2f/%8.2f %6lld  %s\n", qPrintable(QFileInfo(r.file).fileName()),
                    qPrintable(r.verdict), r.toVerdict, r.afterData, r.longestGap, r.position, r.duration, r.frames,
                    qPrintable(r.reason.left(80)));
    std::printf("(s after: from the last data the song moved, or from its start when refused at opening, to the "
                "verdict; s gap: the longest time without data while it ran)\n");
}

void printSummary(const std::vector<Result> &results) {
    struct Tally {
        int files = 0, played = 0, failed = 0, crashed = 0, hung = 0, late = 0;
        double worst = 0, gap = 0;
    };
    QMap<QString, Tally> kinds;
    for (const Result &r : results) {
        // Each result counts twice, once under its kind and once under "(all)".
        for (Tally *t : {&kinds[kindOf(r.file)], &kinds[QStringLiteral("(all)")]}) {
            ++t->files;
            if (r.verdict == QLatin1String("played")) ++t->played;
            else if (r.verdict == QLatin1String("failed")) ++t->failed;
            else if (r.verdict == QLatin1String("crashed")) ++t->crashed;
            else ++t->hung;
            // late counts verdicts more than kGoalSeconds after the last data. worst is taken over
            // every verdict, and gap only over played files.
            if (r.afterData > kGoalSeconds) ++t->late;
            t->worst = std::max(t->worst, r.afterData);
            if (r.verdict == QLatin1String("played"))
                t->gap = std::max(t->gap, r.longestGap);
        }
    }
    std::printf("\n%-14s %6s %7s %7s %8s %5s %14s %14s %16s\n", "kind", "files", "played", "failed", "crashed",
                "hung", "verdict > 5 s", "worst s after", "gap when played");
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
        const Tally &t = it.value();
        std::printf("%-14s %6d %7d %7d %8d %5d %14d %14.2f %16.2f\n", qPrintable(it.key()), t.files, t.played,
                    t.failed, t.crashed, t.hung, t.late, t.worst, t.gap);
    }
}

} // namespace

// Returns 1 when any file crashed or hung, while failed files alone still give 0.
int runAll(const QStringList &files, const RunnerOptions &options) {
    const std::vector<Result> results = runChildren(files, options);
    printRows(results, options.tsv);
    if (!options.tsv)
        printSummary(results);
    const bool bad = std::any_of(results.begin(), results.end(), [](const Result &r) {
        return r.verdict == QLatin1String("crashed") || r.verdict == QLatin1String("hung");
    });
    return bad ? 1 : 0;
}

} // namespace fuzz
