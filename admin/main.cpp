// songadmin: the staff program. Started in the installation's folder (the FOLDER argument, or
// the current folder: setup.ini, ktv.db); `songadmin --create-catalogue [FOLDER]` makes an
// empty ktv.db there instead. Exit status: 0, 1 when it could not start, 2 for a wrong command line.
#include "admin_context.h"
#include "commands.h"
#include "singer_form.h"

#include "launch/command_line.h"
#include "launch/message_log.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace {

const QString kCreateCatalogue = QStringLiteral("--create-catalogue");

const launch::Program kProgram{
    QStringLiteral("songadmin"),
    QStringLiteral("The staff program of a karaoke room: keeps its songs and singers."),
    {{kCreateCatalogue, QStringLiteral("make an empty catalogue (ktv.db) in the folder and exit")},
     // Read by admin::runCommand before this parser; listed here for --help.
     {QStringLiteral("--import-songs FOLDER"), QStringLiteral("add a song for every song file under FOLDER and exit")},
     {QStringLiteral("--check-files"), QStringLiteral("report the songs whose files will not play and exit")}}};

} // namespace

int main(int argc, char *argv[]) {
    if (const auto code = admin::runCommand(argc, argv))
        return *code;
    const launch::Invocation invocation = launch::parseCommandLine(kProgram, launch::argumentsOf(argc, argv));
    if (invocation.action != launch::Invocation::Action::Run)
        return launch::answer(kProgram, invocation);
    launch::installMessageLog(kProgram.name, invocation.verbose);

    QTextStream err(stderr);
    int qtArgc = 1; // the command line is ours alone; Qt takes its settings from the environment
    if (invocation.options.contains(kCreateCatalogue)) {
        // Making the catalogue needs no display: it runs in set-up scripts too.
        QCoreApplication app(qtArgc, argv);
        if (const QString problem = launch::enterFolder(invocation.folder); !problem.isEmpty()) {
            err << "songadmin: " << problem << Qt::endl;
            return 1;
        }
        return admin::createCatalogueCommand(QDir::currentPath(), err);
    }
    admin::GuardedApplication app(qtArgc, argv);
    QApplication::setApplicationName(kProgram.name);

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
