// bench_fuzz_play [--jobs N] [--hang-after SECONDS] [--tsv] DIR|FILE...
//   Plays every file (the entries of each DIR, hidden ones left out; an entry that is itself a
//   folder or a pipe is played like a file) through the engine, each
//   in a child process of its own, so that a decoder that crashes costs its file and not the
//   run. Prints one row per file: the verdict (played to its end, failed with its reason,
//   crashed, hung), the seconds to the verdict, and the seconds between the last data the song
//   moved and the verdict (for a file refused at opening: the seconds to the refusal).
//   Exit status 0 when no file crashed or hung, 1 otherwise.
// bench_fuzz_play --one FILE
//   The child: plays FILE as the room does (sound decoded and discarded, picture drawn
//   offscreen) and prints one tab-separated verdict line.

#include "fuzz_child.h"
#include "fuzz_runner.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr, "usage: bench_fuzz_play [--jobs N] [--hang-after SECONDS] [--tsv] DIR|FILE...\n"
                         "       bench_fuzz_play --one FILE\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SONGBOOTH_AUDIO"))
        qputenv("SONGBOOTH_AUDIO", "null");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--one"))
        return fuzz::playOne(args[1]);

    fuzz::RunnerOptions options;
    options.program = QCoreApplication::applicationFilePath();
    QStringList files;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--jobs") && !args.isEmpty()) {
            options.jobs = qMax(1, args.takeFirst().toInt());
        } else if (arg == QLatin1String("--hang-after") && !args.isEmpty()) {
            options.hangAfterMs = qMax(1, args.takeFirst().toInt()) * 1000;
        } else if (arg == QLatin1String("--tsv")) {
            options.tsv = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usage();
        } else if (QFileInfo(arg).isDir()) {
            const QDir dir(arg);
            const auto entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
            for (const QString &entry : entries)
                files << dir.filePath(entry);
        } else {
            files << arg;
        }
    }
    if (files.isEmpty())
        return usage();
    return fuzz::runAll(files, options);
}
