#include "commands.h"

#include "catalogue/pinyin.h"
#include "catalogue/song_import.h"
#include "catalogue/startup.h"
#include "playback/file_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace admin {

namespace {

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

void printList(QTextStream &out, const QString &heading, const QStringList &files) {
    if (files.isEmpty())
        return;
    out << heading.arg(files.size()) << Qt::endl;
    for (const QString &file : files)
        out << "  " << file << Qt::endl;
}

// Tabs and line breaks inside a field would break the report's lines.
QString field(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

int probeFilesCommand() {
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    return playback::run_probe_service(in, out);
}

} // namespace

int importSongsCommand(const QString &installationFolder, const QString &folder, QTextStream &out, QTextStream &err) {
    catalogue::Installation installation;
    try {
        installation = catalogue::openInstallation(installationFolder, 1);
    } catch (const catalogue::StartupError &e) {
        err << "songadmin: " << e.message() << Qt::endl;
        return 1;
    }
    const QString dataFolder = installation.settings.data_folder;
    const QString absolute = QDir(installationFolder).absoluteFilePath(folder);
    try {
        catalogue::PinyinAbbreviator pinyin(*installation.db);
        catalogue::SongImport import(*installation.db, pinyin);
        const catalogue::ImportSummary summary = import.run(dataFolder, absolute);
        out << "found " << summary.files << " song files under " << absolute << Qt::endl;
        out << "added " << summary.added << " songs (" << summary.duets << " duets) and " << summary.singers_added
            << " new singers" << Qt::endl;
        out << "skipped " << summary.skipped << " files the catalogue already has" << Qt::endl;
        printList(out, QStringLiteral("%1 file names fit no layout; added by title with no singer:"),
                  summary.without_singer);
        printList(out, QStringLiteral("%1 links lead out of the data folder; left out:"), summary.left_out);
        return 0;
    } catch (const catalogue::ImportError &e) {
        err << "songadmin: cannot import songs: " << folderProblemText(e.problem, absolute, dataFolder) << Qt::endl;
    } catch (const catalogue::DbError &e) {
        err << "songadmin: the import was undone: " << e.message() << Qt::endl;
    }
    return 1;
}

int checkFilesCommand(const QString &installationFolder, const SongFileCheck::Options &options, QTextStream &out,
                      QTextStream &err) {
    catalogue::Installation installation;
    try {
        installation = catalogue::openInstallation(installationFolder, 1);
    } catch (const catalogue::StartupError &e) {
        err << "songadmin: " << e.message() << Qt::endl;
        return 1;
    }
    SongFileCheck check(*installation.db, installation.settings.data_folder, options);
    QEventLoop loop;
    QObject::connect(&check, &SongFileCheck::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    try {
        check.start();
    } catch (const catalogue::DbError &e) {
        err << "songadmin: cannot read the songs: " << e.message() << Qt::endl;
        return 1;
    }
    if (check.running())
        loop.exec();
    const QList<SongFileProblem> problems = check.problems();
    for (const SongFileProblem &p : problems)
        out << p.song_id << '\t' << field(p.title) << '\t' << field(p.file) << '\t' << problemKey(p.problem) << '\t'
            << field(p.detail) << '\n';
    out.flush();
    const double seconds = clock.elapsed() / 1000.0;
    err << "checked " << check.total() << " songs in " << QString::number(seconds, 'f', 1) << " s: "
        << problems.size() << " problems" << Qt::endl;
    return problems.isEmpty() ? 0 : 3;
}

std::optional<int> runCommand(int &argc, char **argv) {
    if (argc < 2)
        return std::nullopt;
    const QByteArray action(argv[1]);
    if (action != "--import-songs" && action != "--check-files" && action != "--probe-files")
        return std::nullopt;
    // These actions need no display: they run in scripts and as helpers.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("songadmin"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (action == "--probe-files" && args.size() == 1)
        return probeFilesCommand();
    if (action == "--check-files" && args.size() == 1) {
        SongFileCheck::Options options;
        options.probe = SongFileCheck::thisProgramAsHelper();
        return checkFilesCommand(QDir::currentPath(), options, out, err);
    }
    if (action == "--import-songs" && args.size() == 2)
        return importSongsCommand(QDir::currentPath(), args[1], out, err);
    err << "songadmin: usage: songadmin --import-songs FOLDER | --check-files" << Qt::endl;
    return 1;
}

} // namespace admin
