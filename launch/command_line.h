#pragma once
// The command line both programs share, read from one table per program (programs.h):
//   PROGRAM [COMMAND] [OPTION]... [FOLDER]   in any order; FOLDER becomes the working folder
//   PROGRAM --help | -h                      what the table accepts and the exit statuses, status 0
//   PROGRAM --version                        "PROGRAM VERSION" on stdout, status 0
// A command (songadmin's --import-songs ...) does its work and ends the program; one at most.
// An option or command that takes a value takes the next argument ("--import-songs new") or
// the text after "=" ("--import-songs=new"). Usage errors (an unknown option, two commands,
// a missing value, an option without its command, two folders) print the error and the usage
// on stderr, status 2.
// It is read before the application object exists, so --help and --version need no display;
// Qt's own options (-platform ...) are not taken from the command line (use QT_QPA_PLATFORM etc.).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace launch {

// One entry of a program's table.
struct ProgramOption {
    enum class Kind {
        Option,  // changes how the program or its command works
        Command, // does one job and ends the program
        Helper,  // a command the program starts itself: accepted, not shown in --help
    };
    QString name;    // with its dashes: "--import-songs"
    QString value;   // the name of the value it takes ("FOLDER"); empty: it takes none
    QString help;    // one line for --help
    Kind kind = Kind::Option;
    QString command; // an option for one command only: that command's name
};

struct ExitStatus {
    int code;
    QString meaning;
};

struct Program {
    QString name;    // "songbooth"
    QString summary; // what the program is, one line for --help
    QList<ProgramOption> options; // its own commands and options (the common ones are added)
    QList<ExitStatus> exitStatuses;
};

// The options every program takes: --verbose, --help (also -h), --version.
QList<ProgramOption> commonOptions();

struct Invocation {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    QString folder;  // empty: stay in the current folder
    bool verbose = false;
    QString command; // the command given, or empty: the program's usual work
    QHash<QString, QString> given; // the program's own options and command given -> their value
    QString error;   // UsageError: what was wrong, one line without the program's name

    bool has(const QString &option) const { return given.contains(option); }
    QString value(const QString &option) const { return given.value(option); }
};

// `arguments` without the program's own name (argv[1] ...).
Invocation parseCommandLine(const Program &program, const QStringList &arguments);

// argv[1..argc-1] decoded from the local 8-bit encoding.
QStringList argumentsOf(int argc, char **argv);

QString usageText(const Program &program);
QString helpText(const Program &program);
QString versionText(const Program &program);

// For every action but Run: prints what it asks for (help and version on stdout, the error
// and the usage on stderr) and returns the exit status (0, or 2 for a usage error).
int answer(const Program &program, const Invocation &invocation);

// Makes `folder` the working folder. Returns an empty string, or why it could not.
QString enterFolder(const QString &folder);

} // namespace launch
