// songadmin: the staff program. Started in the installation's folder (the FOLDER argument, or
// the current folder: setup.ini, ktv.db). A command (--create-catalogue, --import-songs,
// --check-files, --prepare-melodies) does its work without a window and ends the program. The command line and
// the exit statuses are in launch/programs.cpp.
#include "admin_context.h"
#include "commands.h"
#include "singer_form.h"

#include "launch/message_log.h"
#include "launch/programs.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace {

// A command needs no display: it runs in set-up scripts, cron jobs and as the file check's helper.
int runCommand(const launch::Invocation &invocation, char *program) {
    using namespace launch::songadmin;
    int qtArgc = 1;
    QCoreApplication app(qtArgc, &program);
    QCoreApplication::setApplicationName(launch::songadminProgram().name);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A song folder is named as the person typing sees it: relative to where they are.
    const QString songFolder = invocation.has(kImportSongs) ? QDir::current().absoluteFilePath(invocation.value(kImportSongs))
                                                            : QString();
    if (const QString problem = launch::enterFolder(invocation.folder); !problem.isEmpty()) {
        err << "songadmin: " << problem << Qt::endl;
        return 1;
    }
    const QString installation = QDir::currentPath();
    if (invocation.command == kCreateCatalogue)
        return admin::createCatalogueCommand(installation, err);
    if (invocation.command == kImportSongs)
        return admin::importSongsCommand(installation, songFolder, invocation.has(kDryRun), out, err);
    if (invocation.command == kCheckFiles) {
        admin::SongFileCheck::Options options;
        options.probe = admin::SongFileCheck::thisProgramAsHelper();
        return admin::checkFilesCommand(installation, options, out, err);
    }
    if (invocation.command == kPrepareMelodies)
        return admin::prepareMelodiesCommand(installation, out, err);
    if (invocation.command == kProbeFiles)
        return admin::probeFilesCommand();
    err << "songadmin: the command " << invocation.command << " has no action" << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    const launch::Program &program = launch::songadminProgram();
    const launch::Invocation invocation = launch::parseCommandLine(program, launch::argumentsOf(argc, argv));
    if (invocation.action != launch::Invocation::Action::Run)
        return launch::answer(program, invocation);
    launch::installMessageLog(program.name, invocation.verbose);
    if (!invocation.command.isEmpty())
        return runCommand(invocation, argv[0]);

    QTextStream err(stderr);
    int qtArgc = 1; // the command line is ours alone; Qt takes its settings from the environment
    admin::GuardedApplication app(qtArgc, argv);
    QApplication::setApplicationName(program.name);

    ui::installFontSubstitutions();
    admin::MessageBoxNotifier notifier;
    if (const QString problem = launch::enterFolder(invocation.folder); !problem.isEmpty()) {
        err << "songadmin: " << problem << Qt::endl;
        notifier.message(problem, admin::Notifier::Severity::Critical);
        return 1;
    }
    admin::DialogFileChooser files;
    auto context = admin::startAdmin(QDir::currentPath(), notifier, files);
    if (!context)
        return 1;
    admin::SingerForm main(*context);
    main.show();
    return app.exec();
}
