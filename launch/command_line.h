#pragma once
// The command line both programs share:
//   PROGRAM [--verbose] [OPTION] [FOLDER]     FOLDER becomes the working folder (default: the current one)
//   PROGRAM --help | -h                       usage on stdout, status 0
//   PROGRAM --version                         "PROGRAM VERSION" on stdout, status 0
// Anything else that starts with "-" is an unknown option: one line on stderr, status 2.
// It is read before the application object exists, so --help and --version need no display;
// Qt's own options (-platform ...) are not taken from the command line (use QT_QPA_PLATFORM etc.).

#include <QList>
#include <QString>
#include <QStringList>

namespace launch {

// An option of one program only, such as songadmin's --create-catalogue.
struct ProgramOption {
    QString name;  // with its dashes: "--create-catalogue"
    QString help;  // one line for --help
};

struct Program {
    QString name;     // "songbooth"
    QString summary;  // what the program is, one line for --help
    QList<ProgramOption> options;
};

struct Invocation {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    QString folder;       // empty: stay in the current folder
    bool verbose = false;
    QStringList options;  // the program's own options that were given
    QString error;        // UsageError: what was wrong, one line without the program's name
};

// `arguments` without the program's own name (argv[1] ...).
Invocation parseCommandLine(const Program &program, const QStringList &arguments);

// argv[1..argc-1] decoded from the local 8-bit encoding.
QStringList argumentsOf(int argc, char **argv);

QString helpText(const Program &program);
QString versionText(const Program &program);

// For every action but Run: prints what it asks for (help and version on stdout, the error
// on stderr) and returns the exit status (0, or 2 for a usage error).
int answer(const Program &program, const Invocation &invocation);

// Makes `folder` the working folder. Returns an empty string, or why it could not.
QString enterFolder(const QString &folder);

} // namespace launch
