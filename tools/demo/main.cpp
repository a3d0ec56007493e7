// songbooth-make-demo DIR [--jobs N] [--seconds S]: writes the demo installation into DIR.

#include "installation.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLoggingCategory>

int main(int argc, char *argv[])
{
    // Pictures are drawn off screen: no display is needed, whichever one the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(QStringLiteral(SONGBOOTH_VERSION));
    // Progress is reported by this tool itself; the catalogue's own notes would only repeat it.
    QLoggingCategory::setFilterRules(QStringLiteral("songbooth.catalogue.debug=false"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a demo installation of songbooth into a folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Folder of the installation."));
    QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Songs encoded at once (default 2)."),
                            QStringLiteral("n"), QStringLiteral("2"));
    QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Length of each song (default 8)."),
                               QStringLiteral("s"), QStringLiteral("8"));
    parser.addOption(jobs);
    parser.addOption(seconds);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream errors(stderr);
    const QStringList folders = parser.positionalArguments();
    bool jobsOk = false, secondsOk = false;
    demo::InstallOptions options;
    options.jobs = parser.value(jobs).toInt(&jobsOk);
    options.seconds = parser.value(seconds).toDouble(&secondsOk);
    if (folders.size() != 1 || !jobsOk || options.jobs < 1 || !secondsOk || options.seconds < 2 || options.seconds > 60) {
        errors << parser.helpText();
        return 2;
    }
    options.folder = folders.first();
    return demo::buildInstallation(options, out, errors);
}
