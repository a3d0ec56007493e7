/*
 * Parses a program's arguments against its option table into an Invocation, and builds the usage,
 * help and version texts from the same table. parseCommandLine stops at the first --help or
 * --version. answer then prints the matching text and returns the exit status, while Run falls
 * through for the caller to handle. The common options are matched by fixed names in the parser
 * and are appended to the table only for the help text.
 */
#include "command_line.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

#include <cstdio>

namespace launch {

namespace {

const QString kHelp = QStringLiteral("--help");
const QString kShortHelp = QStringLiteral("-h");
const QString kVersion = QStringLiteral("--version");
const QString kVerbose = QStringLiteral("--verbose");

using Kind = ProgramOption::Kind;

// This is a linear search over the program's own table only; the common options are handled before
// it is called, so it never sees them.
const ProgramOption *findOption(const Program &program, const QString &name) {
    for (const ProgramOption &option : program.options)
        if (option.name == name)
            return &option;
    return nullptr;
}

Invocation usageError(const QString &error) {
    Invocation invocation;
    invocation.action = Invocation::Action::UsageError;
    invocation.error = error;
    return invocation;
}

// Helper entries count as commands: they fall under the one-command rule but never appear in the
// help tables, because writeTable is only asked for Command and Option.
bool isCommand(const ProgramOption &option) { return option.kind != Kind::Option; }

bool hasCommands(const Program &program) {
    return std::any_of(program.options.begin(), program.options.end(),
                       [](const ProgramOption &option) { return option.kind == Kind::Command; });
}

QString nameWithValue(const ProgramOption &option) {
    return option.value.isEmpty() ? option.name : option.name + QLatin1Char(' ') + option.value;
}

// Help is the one entry shown with its short form, "-h, --help".
QString shownName(const ProgramOption &option) {
    return option.name == kHelp ? kShortHelp + QStringLiteral(", ") + kHelp : nameWithValue(option);
}

// Writes the entries of one kind only. leftJustified pads every shown name to `width`, so the help
// texts of all rows start in one column.
void writeTable(QTextStream &out, const QList<ProgramOption> &options, Kind kind, qsizetype width) {
    for (const ProgramOption &option : options) {
        if (option.kind != kind)
            continue;
        // An option tied to a command names that command before its help, as in "with
        // --import-songs: ...".
        const QString help = option.command.isEmpty() ? option.help : QStringLiteral("with %1: %2").arg(option.command, option.help);
        out << "  " << shownName(option).leftJustified(width) << help << '\n';
    }
}

} // namespace

QList<ProgramOption> commonOptions() {
    using Kind = ProgramOption::Kind;
    return {{kVerbose, {}, QStringLiteral("also log the debug messages"), Kind::Option, {}},
            {kHelp, {}, QStringLiteral("show this help and exit"), Kind::Option, {}},
            {kVersion, {}, QStringLiteral("show the version and exit"), Kind::Option, {}}};
}

Invocation parseCommandLine(const Program &program, const QStringList &arguments) {
    Invocation invocation;
    QStringList folders;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Arguments after "--", arguments without a leading dash and a lone "-" all count as
        // folders; their number is checked only after the loop.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            folders << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == kHelp || argument == kShortHelp) {
            invocation.action = Invocation::Action::ShowHelp;
            return invocation;
        } else if (argument == kVersion) {
            invocation.action = Invocation::Action::ShowVersion;
            return invocation;
        } else if (argument == kVerbose) {
            invocation.verbose = true;
        } else {
            // Only long options take "=VALUE"; for a short option the whole argument is the name,
            // so "-x=1" is looked up as it stands.
            const qsizetype equals = argument.startsWith(QLatin1String("--")) ? argument.indexOf(QLatin1Char('=')) : -1;
            const QString name = equals < 0 ? argument : argument.left(equals);
            const ProgramOption *option = findOption(program, name);
            if (!option)
                return usageError(QStringLiteral("unknown option '%1'").arg(name));
            QString value;
            if (option->value.isEmpty()) {
                if (equals >= 0)
                    return usageError(QStringLiteral("'%1' takes no value").arg(name));
            } else if (equals >= 0) {
                value = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1Char('-'))) {
                value = arguments[++i];
            }
            // An empty value after "=", as in "--opt=", also counts as missing.
            if (!option->value.isEmpty() && value.isEmpty())
                return usageError(QStringLiteral("'%1' needs a %2").arg(name, option->value));
            if (isCommand(*option)) {
                // Repeating the same command is allowed; its later value overwrites the earlier
                // one in `given`.
                if (!invocation.command.isEmpty() && invocation.command != name)
                    return usageError(QStringLiteral("one command at a time, not '%1' and '%2'").arg(invocation.command, name));
                invocation.command = name;
            }
            invocation.given.insert(name, value);
        }
    }
    // This is checked after the loop, so a command and its options may come in either order.
    for (const ProgramOption &option : program.options)
        if (!option.command.isEmpty() && invocation.has(option.name) && invocation.command != option.command)
            return usageError(QStringLiteral("'%1' goes with '%2' only").arg(option.name, option.command));
    if (folders.size() > 1)
        return usageError(QStringLiteral("one folder at most, not %1").arg(folders.size()));
    // value(0) gives an empty string when no folder was given, which means staying in the current
    // folder.
    invocation.folder = folders.value(0);
    return invocation;
}

QStringList argumentsOf(int argc, char **argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString usageText(const Program &program) {
    QString text = QStringLiteral("Usage: %1 [OPTION]... [FOLDER]\n").arg(program.name);
    if (hasCommands(program))
        text += QStringLiteral("  or:  %1 COMMAND [OPTION]... [FOLDER]\n").arg(program.name);
    return text;
}

QString helpText(const Program &program) {
    QString text;
    QTextStream out(&text);
    out << usageText(program) << program.summary << "\n"
        << "FOLDER is the installation's folder (setup.ini, ktv.db); default: the current folder.\n"
        << "Commands and options may come in any order; an argument after \"--\" is a FOLDER.\n";
    // The "=" hint appears only when one of the program's own options takes a value, since none of
    // the common options does.
    if (std::any_of(program.options.begin(), program.options.end(), [](const ProgramOption &o) { return !o.value.isEmpty(); }))
        out << "A value may also follow its option after \"=\" (--option=VALUE).\n";
    const QList<ProgramOption> options = program.options + commonOptions();
    qsizetype width = 0;
    for (const ProgramOption &option : options)
        width = std::max(width, shownName(option).size() + 2);
    if (hasCommands(program)) {
        out << "\nCommands (one at most; it runs without a window, then the program ends):\n";
        writeTable(out, options, Kind::Command, width);
    }
    out << "\nOptions:\n";
    writeTable(out, options, Kind::Option, width);
    out << "\nExit status:\n";
    for (const ExitStatus &status : program.exitStatuses)
        out << "  " << status.code << "  " << status.meaning << '\n';
    return text;
}

QString versionText(const Program &program) {
    // SONGBOOTH_VERSION must expand to a string literal for QStringLiteral to accept it.
    return program.name + QLatin1Char(' ') + QStringLiteral(SONGBOOTH_VERSION) + QLatin1Char('\n');
}

int answer(const Program &program, const Invocation &invocation) {
    switch (invocation.action) {
    case Invocation::Action::ShowHelp:
        std::fputs(helpText(program).toLocal8Bit().constData(), stdout);
        return 0;
    case Invocation::Action::ShowVersion:
        std::fputs(versionText(program).toLocal8Bit().constData(), stdout);
        return 0;
    case Invocation::Action::UsageError:
        // The usage text already ends with a newline, so the format adds none after it.
        std::fprintf(stderr, "%s: %s (see %s --help)\n%s", qPrintable(program.name), qPrintable(invocation.error),
                     qPrintable(program.name), qPrintable(usageText(program)));
        return 2;
    // Run prints nothing; the function returns 0 and the caller goes on with its work.
    case Invocation::Action::Run:
        break;
    }
    return 0;
}

QString enterFolder(const QString &folder) {
    if (folder.isEmpty())
        return {};
    // The folder is checked before setCurrent, so a missing folder gets its own message.
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    if (!QDir::setCurrent(folder))
        return QStringLiteral("cannot enter the folder %1").arg(folder);
    return {};
}

} // namespace launch
