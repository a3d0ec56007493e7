// songadmin: the staff program. Started in the installation's folder (setup.ini, ktv.db);
// `songadmin --create-catalogue` makes an empty ktv.db there instead.
#include "admin_context.h"
#include "commands.h"
#include "singer_form.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[]) {
    if (const auto code = admin::runCommand(argc, argv))
        return *code;
    QTextStream err(stderr);
    if (argc == 2 && qstrcmp(argv[1], "--create-catalogue") == 0) {
        // Making the catalogue needs no display: it runs in set-up scripts too.
        QCoreApplication app(argc, argv);
        return admin::createCatalogueCommand(QDir::currentPath(), err);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("songadmin"));

    const QStringList args = QApplication::arguments().mid(1);
    if (!args.isEmpty()) {
        err << "songadmin: unknown argument " << args.join(QLatin1Char(' '))
            << "; the only option is --create-catalogue" << Qt::endl;
        return 1;
    }

    admin::installFontSubstitutes();
    admin::MessageBoxNotifier notifier;
    admin::DialogFileChooser files;
    auto context = admin::startAdmin(QDir::currentPath(), notifier, files);
    if (!context)
        return 1;
    admin::SingerForm main(*context);
    main.show();
    return app.exec();
}
