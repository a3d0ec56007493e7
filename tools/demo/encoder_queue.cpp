/*
 * Runs a list of ffmpeg encodes inside a local QEventLoop, with at most `jobs` processes alive at
 * once. startMore fills the free slots in list order. When a process finishes or fails to start,
 * its handler records the result, reports progress, frees the slot and calls startMore again. The
 * lambdas share `next`, `running` and the result by reference, which is valid because runEncodes
 * does not return until the loop has quit.
 */
#include "encoder_queue.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <filesystem>
#include <system_error>

namespace demo {
namespace {

// The last non-empty lines of ffmpeg's error output, enough to say what went wrong.
QString lastWords(const QByteArray &errors)
{
    QStringList lines = QString::fromUtf8(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With five lines of output, mid(2) keeps the last three and joins them as "a / b / c".
    return lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(QStringLiteral(" / "));
}

bool moveIntoPlace(const QString &from, const QString &to, QString *error)
{
    std::error_code code;
    std::filesystem::rename(from.toStdString(), to.toStdString(), code); // replaces `to` atomically
    // On success *error is left as it was.
    if (code)
        *error = QString::fromStdString(code.message());
    return !code;
}

} // namespace

EncodeResult runEncodes(const std::vector<EncodeJob> &work, int jobs, const QString &ffmpeg,
                        const std::function<void(std::size_t)> &prepare,
                        const std::function<void(const EncodeJob &, bool ok)> &progress)
{
    EncodeResult result;
    QEventLoop loop;
    std::size_t next = 0;
    int running = 0;

    std::function<void()> startMore = [&] {
        while (running < jobs && next < work.size()) {
            const std::size_t index = next++;
            const EncodeJob &job = work[index];
            try {
                prepare(index);
            } catch (const std::exception &e) {
                result.failures << QStringLiteral("%1: %2").arg(job.label, QString::fromUtf8(e.what()));
                progress(job, false);
                // A job whose inputs could not be written never takes a slot, so the loop goes on
                // to the next job.
                continue;
            }
            // Parented to the loop, so any process still alive is deleted along with it.
            auto *process = new QProcess(&loop);
            process->setWorkingDirectory(job.workDir);
            process->setProcessChannelMode(QProcess::SeparateChannels);
            // Standard output is thrown away; standard error stays buffered for lastWords.
            process->setStandardOutputFile(QProcess::nullDevice());
            ++running;
            QObject::connect(process, &QProcess::finished, &loop, [&, process, index](int code, QProcess::ExitStatus status) {
                const EncodeJob &finished = work[index];
                QString error;
                bool ok = status == QProcess::NormalExit && code == 0;
                if (!ok)
                    error = lastWords(process->readAllStandardError());
                else if (!moveIntoPlace(finished.partial, finished.output, &error))
                    ok = false;
                if (ok)
                    ++result.done;
                else
                    result.failures << QStringLiteral("%1: %2").arg(finished.label, error);
                // Runs on both paths: after a successful rename the partial name no longer exists,
                // and after a failure this removes what was left behind.
                QFile::remove(finished.partial);
                // Input names are relative to the job's working directory.
                for (const QString &input : finished.inputs)
                    QFile::remove(QDir(finished.workDir).filePath(input));
                progress(finished, ok);
                process->deleteLater();
                --running;
                startMore();
                // Quits only when nothing is running and nothing is left to start; the startMore
                // call above may already have started the next job.
                if (running == 0 && next >= work.size())
                    loop.quit();
            });
            // A process that never starts emits no finished signal, so this handler must free the
            // slot and keep the queue moving itself.
            QObject::connect(process, &QProcess::errorOccurred, &loop, [&, process, index](QProcess::ProcessError e) {
                if (e != QProcess::FailedToStart)
                    return; // the finished signal reports crashes and exit codes
                result.failures << QStringLiteral("%1: cannot start %2 (%3)")
                                       .arg(work[index].label, ffmpeg, process->errorString());
                progress(work[index], false);
                process->deleteLater();
                --running;
                startMore();
                if (running == 0 && next >= work.size())
                    loop.quit();
            });
            process->start(ffmpeg, job.arguments);
        }
    };

    startMore();
    // When the list is empty or every prepare threw, nothing runs and no handler would ever quit
    // the loop, so exec is skipped.
    if (running > 0)
        loop.exec();
    return result;
}

} // namespace demo
