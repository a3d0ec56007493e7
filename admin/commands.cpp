/*
 * Commands that run without a window: importing song files, checking song files, preparing
 * melodies and serving the file probe over stdin and stdout. Each installation command opens it
 * through openForCommand, which turns a StartupError into a message and exit code 1. The check and
 * melody commands are then driven to their end by runToEnd, which spins a local event loop until
 * the finished signal. Per-song lines go to out as tab-separated fields, while summaries and
 * errors go to err. Exit code 3 means some songs had problems.
 */
#include "commands.h"

#include "catalogue/pinyin.h"
#include "catalogue/song_import.h"
#include "catalogue/startup.h"
#include "melody_run.h"
#include "playback/file_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace admin {

namespace {

// None gives an empty text, and so does any value the switch does not name.
QString folderProblemText(catalogue::ImportFolderProblem problem, const QString &folder, const QString &dataFolder) {
    using P = catalogue::ImportFolderProblem;
    switch (problem) {
    case P::Missing:
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    case P::NotAFolder:
        return QStringLiteral("%1 is not a folder").arg(folder);
    case P::Unreadable:
        return QStringLiteral("the folder %1 cannot be read").arg(folder);
    case P::OutsideDataFolder:
        return QStringLiteral("the folder %1 is not inside the data folder %2; copy the songs into it first")
            .arg(folder, dataFolder);
    case P::None:
        break;
    }
    return {};
}

// heading carries one %1 for the count; an empty list prints nothing, not even the heading.
void printList(QTextStream &out, const QString &heading, const QStringList &files) {
    if (files.isEmpty())
        return;
    out << heading.arg(files.size()) << Qt::endl;
    for (const QString &file : files)
        out << "  " << file << Qt::endl;
}

QString unusableText(const catalogue::UnusableName &name) {
    using P = catalogue::UnusableName::Problem;
    switch (name.problem) {
    case P::UnknownEncoding:
        return QStringLiteral("the name is neither UTF-8 nor GB18030; rename it by hand");
    case P::NameTaken:
        return QStringLiteral("its UTF-8 name %1 is taken by another file; not renamed").arg(name.detail);
    case P::RenameFailed:
        return QStringLiteral("it could not be renamed: %1").arg(name.detail);
    case P::FolderUnreadable:
        return QStringLiteral("the folder cannot be read: %1").arg(name.detail);
    }
    return {};
}

void printNames(QTextStream &out, const catalogue::ImportSummary &summary) {
    // The same list is worded as done, or as what would be done, depending on dry_run.
    if (!summary.renamed.isEmpty()) {
        out << summary.renamed.size()
            << (summary.dry_run ? " names are not UTF-8; read as GB18030 they would be renamed:"
                                : " names were not UTF-8; read as GB18030 and renamed:")
            << Qt::endl;
        for (const catalogue::RenamedName &name : summary.renamed)
            out << "  " << name.from << " -> " << name.to << Qt::endl;
    }
    if (!summary.unusable.isEmpty()) {
        out << summary.unusable.size() << " song files or folders were left out for their names:" << Qt::endl;
        for (const catalogue::UnusableName &name : summary.unusable)
            out << "  " << name.name << ": " << unusableText(name) << Qt::endl;
    }
}

// Tabs and line breaks inside a field would break the report's lines.
QString field(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// The installation in `folder`, or nullopt with the reason written on `err`.
std::optional<catalogue::Installation> openForCommand(const QString &folder, QTextStream &err) {
    try {
        // Only StartupError is caught here; any other exception from openInstallation leaves the
        // command.
        return catalogue::openInstallation(folder, 1);
    } catch (const catalogue::StartupError &e) {
        err << "songadmin: " << e.message() << Qt::endl;
        return std::nullopt;
    }
}

// Starts `run` and runs an event loop until it emits `finished`; false with the reason on
// `err` when the songs cannot be read.
template <typename Run, typename Finished>
bool runToEnd(Run &run, Finished finished, QTextStream &err) {
    QEventLoop loop;
    // The connection is made before start, so a finish that comes while exec runs ends the loop.
    QObject::connect(&run, finished, &loop, &QEventLoop::quit);
    try {
        run.start();
    } catch (const catalogue::DbError &e) {
        err << "songadmin: cannot read the songs: " << e.message() << Qt::endl;
        return false;
    }
    // exec is entered only while the run is still going. A run that ended inside start has already
    // emitted finished, and its quit came before exec, so the loop would otherwise wait forever.
    if (run.running())
        loop.exec();
    return true;
}

} // namespace

int probeFilesCommand() {
    QFile in;
    QFile out;
    // Both ends are opened unbuffered, so replies are not held in a buffer while the other side
    // waits for them.
    if (!in.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    // The probe service's result is the command's exit code.
    return playback::run_probe_service(in, out);
}

int importSongsCommand(const QString &installationFolder, const QString &folder, bool dryRun, QTextStream &out,
                       QTextStream &err) {
    const std::optional<catalogue::Installation> opened = openForCommand(installationFolder, err);
    if (!opened)
        return 1;
    const catalogue::Installation &installation = *opened;
    const QString dataFolder = installation.settings.data_folder;
    // A relative folder is resolved against the installation folder. For example, "new" under
    // /srv/ktv becomes /srv/ktv/new.
    const QString absolute = QDir(installationFolder).absoluteFilePath(folder);
    try {
        catalogue::PinyinAbbreviator pinyin(*installation.db);
        catalogue::SongImport import(*installation.db, pinyin);
        // Both calls take the same arguments and give the same summary; only run changes the
        // catalogue.
        const catalogue::ImportSummary summary = dryRun ? import.dryRun(dataFolder, absolute) : import.run(dataFolder, absolute);
        if (dryRun)
            out << "dry run: nothing was changed" << Qt::endl;
        out << "found " << summary.files << " song files under " << absolute << Qt::endl;
        out << (dryRun ? "would add " : "added ") << summary.added << " songs (" << summary.duets << " duets) and "
            << summary.singers_added << " new singers" << Qt::endl;
        out << "skipped " << summary.skipped << " files the catalogue already has" << Qt::endl;
        printList(out, QStringLiteral("%1 file names fit no layout; added by title with no singer:"),
                  summary.without_singer);
        printList(out, QStringLiteral("%1 links lead out of the data folder; left out:"), summary.left_out);
        printNames(out, summary);
        return 0;
    } catch (const catalogue::ImportError &e) {
        // ImportError carries a problem code, which is turned into text here with the absolute
        // folder and the data folder.
        err << "songadmin: cannot import songs: " << folderProblemText(e.problem, absolute, dataFolder) << Qt::endl;
    } catch (const catalogue::DbError &e) {
        err << "songadmin: the import was undone: " << e.message() << Qt::endl;
    }
    return 1;
}

int checkFilesCommand(const QString &installationFolder, const SongFileCheck::Options &options, QTextStream &out,
                      QTextStream &err) {
    const std::optional<catalogue::Installation> opened = openForCommand(installationFolder, err);
    if (!opened)
        return 1;
    const catalogue::Installation &installation = *opened;
    SongFileCheck check(*installation.db, installation.settings.data_folder, options);
    QElapsedTimer clock;
    clock.start();
    if (!runToEnd(check, &SongFileCheck::finished, err))
        return 1;
    // The problems are read once the check has ended, in the order the check keeps them.
    const QList<SongFileProblem> problems = check.problems();
    for (const SongFileProblem &p : problems)
        out << p.song_id << '\t' << field(p.title) << '\t' << field(p.file) << '\t' << problemKey(p.problem) << '\t'
            << field(p.detail) << '\n';
    out.flush();
    // Milliseconds are divided by 1000 and printed to one decimal place; for example, 12345 ms
    // prints as 12.3 s.
    const double seconds = clock.elapsed() / 1000.0;
    err << "checked " << check.total() << " songs in " << QString::number(seconds, 'f', 1) << " s: "
        << problems.size() << " problems" << Qt::endl;
    // 3 means the check completed but found problems; 0 means none were found.
    return problems.isEmpty() ? 0 : 3;
}

int prepareMelodiesCommand(const QString &installationFolder, QTextStream &out, QTextStream &err) {
    const std::optional<catalogue::Installation> opened = openForCommand(installationFolder, err);
    if (!opened)
        return 1;
    const catalogue::Installation &installation = *opened;
    MelodyRun run(*installation.db, installation.settings.data_folder);
    // One formatter serves both signals. A failed song's line gets "cannot be read: " before its
    // reason.
    const auto line = [&out](const SongRunFailure &song, const QString &reason) {
        out << song.song_id << '\t' << field(song.title) << '\t' << field(song.file) << '\t' << field(reason) << '\n';
    };
    QObject::connect(&run, &MelodyRun::notScorable, &run, [&](const SongRunFailure &mark, const QString &why) { line(mark, why); });
    QObject::connect(&run, &MelodyRun::failed, &run, [&](const SongRunFailure &failure) {
        line(failure, QStringLiteral("cannot be read: ") + failure.reason);
    });
    QString storeProblem;
    // storeFailed only records its message, which is reported after the run ends. It takes
    // precedence: the exit code is then 1 and no summary is printed.
    QObject::connect(&run, &MelodyRun::storeFailed, &run, [&](const QString &message) { storeProblem = message; });
    QElapsedTimer clock;
    clock.start();
    if (!runToEnd(run, &MelodyRun::finished, err))
        return 1;
    // The per-song lines are flushed whether or not the store failed.
    out.flush();
    if (!storeProblem.isEmpty()) {
        err << "songadmin: cannot keep the melodies: " << storeProblem << Qt::endl;
        return 1;
    }
    err << "prepared " << run.done() << " songs in " << QString::number(clock.elapsed() / 1000.0, 'f', 1) << " s: "
        << run.melodies() << " melodies, " << run.notScorableCount() << " not scored, " << run.failures().size()
        << " files could not be read" << Qt::endl;
    // Only unreadable files give 3; songs that cannot be scored do not change the exit code.
    return run.failures().isEmpty() ? 0 : 3;
}

} // namespace admin
