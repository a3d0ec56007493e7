#include "command_line.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace launch {

namespace {

const QString kHelp = QStringLiteral("--help");
const QString kVersion = QStringLiteral("--version");
const QString kVerbose = QStringLiteral("--verbose");

bool isProgramOption(const Program &program, const QString &argument) {
    for (const ProgramOption &option : program.options)
        if (option.name == argument)
            return true;
    return false;
}

Invocation usageError(const QString &error) {
    Invocation invocation;
    invocation.action = Invocation::Action::UsageError;
    invocation.error = error;
    return invocation;
}

} // namespace

Invocation parseCommandLine(const Program &program, const QStringList &arguments) {
    Invocation invocation;
    QStringList folders;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            folders << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == kHelp || argument == QLatin1String("-h")) {
            invocation.action = Invocation::Action::ShowHelp;
            return invocation;
        } else if (argument == kVersion) {
            invocation.action = Invocation::Action::ShowVersion;
            return invocation;
        } else if (argument == kVerbose) {
            invocation.verbose = true;
        } else if (isProgramOption(program, argument)) {
            if (!invocation.options.contains(argument))
                invocation.options << argument;
        } else {
            return usageError(QStringLiteral("unknown option '%1'").arg(argument));
        }
    }
    if (folders.size() > 1)
        return usageError(QStringLiteral("one folder at most, not %1").arg(folders.size()));
    invocation.folder = folders.value(0);
    return invocation;
}

QStringList argumentsOf(int argc, char **argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString helpText(const Program &program) {
    QString text;
    QTextStream out(&text);
    out << "Usage: " << program.name << " [OPTION]... [FOLDER]\n"
        << program.summary << "\n"
        << "FOLDER is the installation's folder (setup.ini, ktv.db); default: the current folder.\n\n";
    const auto line = [&out](const QString &name, const QString &help) {
        out << "  " << name.leftJustified(22) << help << '\n';
    };
    for (const ProgramOption &option : program.options)
        line(option.name, option.help);
    line(kVerbose, QStringLiteral("also log the debug messages"));
    line(QStringLiteral("-h, ") + kHelp, QStringLiteral("show this help and exit"));
    line(kVersion, QStringLiteral("show the version and exit"));
    return text;
}

QString versionText(const Program &program) {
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
        std::fprintf(stderr, "%s: %s (see %s --help)\n", qPrintable(program.name), qPrintable(invocation.error),
                     qPrintable(program.name));
        return 2;
    case Invocation::Action::Run:
        break;
    }
    return 0;
}

QString enterFolder(const QString &folder) {
    if (folder.isEmpty())
        return {};
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    if (!QDir::setCurrent(folder))
        return QStringLiteral("cannot enter the folder %1").arg(folder);
    return {};
}

} // namespace launch
