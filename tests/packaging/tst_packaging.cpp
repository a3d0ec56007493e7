// The installation as a house gets it: staged with `cmake --install` into a temporary DESTDIR,
// then used from there. The installed programs answer the command line without a display, the
// desktop entries and man pages are valid, and the kiosk session starts the room again after
// a crash but not after the room was ended on purpose. The .deb made of the same build holds
// what Debian asks of a package and is hardened.

#include "catalogue/startup.h"
#include "launch/programs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

namespace {

// The limit in milliseconds for every process start and finish and every QTRY wait in this file.
constexpr int kWait = 60000; // generous: the build machine is shared and slow

// Maps a path relative to the install prefix into the staging folder. For a stage of /tmp/s and a
// prefix of /usr, "bin/songbooth" gives /tmp/s/usr/bin/songbooth. relative must not begin with a
// slash.
QString installed(const QString &stage, const QString &relative) {
    return stage + QStringLiteral(INSTALL_PREFIX "/") + relative;
}

// code stays -1 when the program did not start, did not finish within kWait or ended by a signal,
// so such a run never equals an expected exit code.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

Outcome run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Outcome outcome;
    // On a failed start or a timeout, err holds the program's path and QProcess's error text, and
    // out stays empty.
    if (!process.waitForStarted(kWait) || !process.waitForFinished(kWait)) {
        outcome.err = program + QStringLiteral(": ") + process.errorString();
        return outcome;
    }
    outcome.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The output is read only after exit, so all of it is held in the process's buffers until
    // then.
    outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

// The kiosk session of one staged installation, its log read as it is written.
class KioskSession {
public:
    // The environment is taken by value and changed only for this session. SONGBOOTH_DEFAULTS
    // names the defaults file, and SONGBOOTH_FOLDER is removed so that the folder comes from that
    // file alone. Stderr is appended to log whenever the event loop delivers it, which happens
    // during QTRY waits, so started() sees the latest lines.
    KioskSession(const QString &script, const QString &defaultsFile,
                 QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
        environment.insert(QStringLiteral("SONGBOOTH_DEFAULTS"), defaultsFile);
        environment.remove(QStringLiteral("SONGBOOTH_FOLDER"));
        process.setProcessEnvironment(environment);
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                         [this] { log += QString::fromLocal8Bit(process.readAllStandardError()); });
        process.start(script, {});
    }
    // A session still running when a test ends, including a failed one, gets SIGTERM and is waited
    // for, so no kiosk or room outlives the test.
    ~KioskSession() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(kWait);
        }
    }
    // The pids of the songbooth processes the session started, in order.
    QList<qint64> started() const {
        // globalMatch yields the matches in log order, so size() counts how many times the room
        // was started and last() is the newest pid.
        static const QRegularExpression line(QStringLiteral("songbooth started \\(pid (\\d+)\\)"));
        QList<qint64> pids;
        for (auto match = line.globalMatch(log); match.hasNext();)
            pids << match.next().captured(1).toLongLong();
        return pids;
    }
    QProcess process;
    QString log;
};

// A virtual X server on a free display number, for as long as the object lives.
class VirtualDisplay {
public:
    // -displayfd 1 makes Xvfb pick a free display and write its number on stdout. The loop waits
    // until a whole line has arrived or a wait fails, and name becomes ":" followed by that
    // number. start() returns false if Xvfb did not start or wrote nothing.
    bool start() {
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                              QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp")});
        if (!server.waitForStarted(kWait))
            return false;
        while (!server.canReadLine() && server.waitForReadyRead(kWait)) {
        }
        const QByteArray number = server.readLine().trimmed();
        name = QStringLiteral(":") + QString::fromLatin1(number);
        return !number.isEmpty();
    }
    // terminate() on a server that never started has no effect, so the destructor works after a
    // failed start() too.
    ~VirtualDisplay() {
        server.terminate();
        server.waitForFinished(kWait);
    }
    QProcess server;
    QString name;
};

// Signal 0 checks the pid without sending anything. Any error other than ESRCH, such as EPERM for
// another user's process, still means the process exists, and a zombie not yet reaped counts as
// existing too.
bool processExists(qint64 pid) { return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH; }

} // namespace

// Every test uses the one installation that initTestCase stages into stage_. work_ holds the room
// folders, manPages_ caches rendered pages, and installations_ numbers the folders that
// makeInstallation creates.
class PackagingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installationHoldsEveryPart_data();
    void installationHoldsEveryPart();
    void programsAnswerTheCommandLineWithoutADisplay_data();
    void programsAnswerTheCommandLineWithoutADisplay();
    void songadminMakesTheCatalogueInTheNamedFolder();
    void songboothNamesAMissingFolder();
    void verboseTurnsOnTheDebugCategories_data();
    void verboseTurnsOnTheDebugCategories();
    void desktopEntriesAreValid();
    void manPagesRender_data();
    void manPagesRender();
    void manPagesNameEveryCommandOptionKeyAndExitStatus_data();
    void manPagesNameEveryCommandOptionKeyAndExitStatus();
    void debianPackageIsHardenedAndComplete();
    void kioskStartsACrashedRoomAgainAndEndsItWithTheSession();
    void kioskWaitsLongerEachTimeTheRoomCannotStart();
    void kioskEndsWhenTheRoomIsEndedOnPurpose_data();
    void kioskEndsWhenTheRoomIsEndedOnPurpose();

private:
    // The installed manual page as man shows it, in ASCII.
    QString renderedManPage(const QString &page);
    // A working folder with setup.ini and an empty catalogue: the room starts in it.
    QString makeInstallation(const QByteArray &shutdownLetters = QByteArray());
    // A defaults file naming `folder` as the working folder.
    QString writeDefaults(const QString &folder);

    QTemporaryDir stage_;
    QTemporaryDir work_;
    QHash<QString, QString> manPages_;
    int installations_ = 0;
};

// cmake --install with DESTDIR copies the build into stage_ under the install prefix. If this
// check fails, QTest runs none of the tests, since they all read from the stage.
void PackagingTest::initTestCase() {
    QVERIFY(stage_.isValid() && work_.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), stage_.path());
    const Outcome install = run(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(BUILD_DIR)},
                                environment);
    QVERIFY2(install.code == 0, qPrintable(install.out + install.err));
}

// One row per installed file, with whether it must be executable. Each program has its binary and
// its gzipped section-1 man page. The defaults file's row is INSTALL_DEFAULTS alone, not joined to
// INSTALL_PREFIX.
void PackagingTest::installationHoldsEveryPart_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("executable");
    const QString bin = QStringLiteral(INSTALL_PREFIX "/" INSTALL_BINDIR "/");
    const QString share = QStringLiteral(INSTALL_PREFIX "/" INSTALL_DATADIR "/");
    for (const char *program : {"songbooth", "songadmin", "songbooth-make-demo"}) {
        QTest::newRow(program) << bin + QLatin1String(program) << true;
        QTest::addRow("man page of %s", program)
            << QStringLiteral(INSTALL_PREFIX "/" INSTALL_MANDIR "/man1/%1.1.gz").arg(QLatin1String(program)) << false;
    }
    QTest::newRow("kiosk session") << QStringLiteral(INSTALL_PREFIX "/" INSTALL_HELPERDIR "/songbooth-kiosk") << true;
    QTest::newRow("songadmin in the room's folder")
        << QStringLiteral(INSTALL_PREFIX "/" INSTALL_HELPERDIR "/songadmin-start") << true;
    QTest::newRow("menu entry") << share + QStringLiteral("applications/songadmin.desktop") << false;
    QTest::newRow("X session") << share + QStringLiteral("xsessions/songbooth.desktop") << false;
    QTest::newRow("room icon") << share + QStringLiteral("icons/hicolor/scalable/apps/songbooth.svg") << false;
    QTest::newRow("staff icon") << share + QStringLiteral("icons/hicolor/scalable/apps/songadmin.svg") << false;
    QTest::newRow("defaults") << QStringLiteral(INSTALL_DEFAULTS) << false;
}

void PackagingTest::installationHoldsEveryPart() {
    QFETCH(QString, file);
    QFETCH(bool, executable);
    const QFileInfo info(stage_.path() + file);
    QVERIFY2(info.isFile(), qPrintable(file));
    // The check is an equality, so a data file with the executable bit set fails just like a
    // program without it.
    QCOMPARE(info.isExecutable(), executable);
}

// Unknown options, Qt's own -platform option and a second folder all end with exit status 2 and a
// message naming the program. The help and version rows end with 0 and a fixed first line on
// stdout.
void PackagingTest::programsAnswerTheCommandLineWithoutADisplay_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // what stdout starts with
    QTest::addColumn<QString>("err"); // the first line on stderr; empty: not checked
    const QString version = QStringLiteral(PROJECT_VERSION);
    QTest::newRow("songbooth --version") << "songbooth" << QStringList{"--version"} << 0
                                         << "songbooth " + version + "\n" << QString();
    QTest::newRow("songadmin --version") << "songadmin" << QStringList{"--version"} << 0
                                         << "songadmin " + version + "\n" << QString();
    QTest::newRow("songbooth-make-demo --version") << "songbooth-make-demo" << QStringList{"--version"} << 0
                                                   << "songbooth-make-demo " + version + "\n" << QString();
    QTest::newRow("songbooth --help") << "songbooth" << QStringList{"--help"} << 0
                                      << "Usage: songbooth [OPTION]... [FOLDER]\n" << QString();
    QTest::newRow("songadmin -h") << "songadmin" << QStringList{"-h"} << 0
                                  << "Usage: songadmin [OPTION]... [FOLDER]\n" << QString();
    QTest::newRow("unknown option") << "songbooth" << QStringList{"--fullscreen"} << 2 << QString()
                                    << "songbooth: unknown option '--fullscreen' (see songbooth --help)";
    QTest::newRow("Qt's option") << "songadmin" << QStringList{"-platform", "offscreen"} << 2 << QString()
                                 << "songadmin: unknown option '-platform' (see songadmin --help)";
    QTest::newRow("two folders") << "songbooth" << QStringList{"a", "b"} << 2 << QString()
                                 << "songbooth: one folder at most, not 2 (see songbooth --help)";
}

void PackagingTest::programsAnswerTheCommandLineWithoutADisplay() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // X11 without a display: a program that tried to open one would abort instead of answering.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Both display variables are removed, so neither an X server nor a Wayland compositor can be
    // reached.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const Outcome outcome =
        run(installed(stage_.path(), QStringLiteral(INSTALL_BINDIR "/") + program), arguments, environment);
    QCOMPARE(outcome.code, code);
    QVERIFY2(outcome.out.startsWith(out), qPrintable(outcome.out));
    // The first stderr line must be the error itself, and the usage line must follow somewhere
    // after it.
    if (!err.isEmpty()) { // the error, then the usage
        QCOMPARE(outcome.err.section(QLatin1Char('\n'), 0, 0), err);
        QVERIFY2(outcome.err.contains(QStringLiteral("\nUsage: ") + program + QStringLiteral(" [OPTION]... [FOLDER]\n")),
                 qPrintable(outcome.err));
    }
}

void PackagingTest::songadminMakesTheCatalogueInTheNamedFolder() {
    const QString folder = work_.filePath(QStringLiteral("new-room"));
    QVERIFY(QDir().mkpath(folder));
    const QString songadmin = installed(stage_.path(), QStringLiteral(INSTALL_BINDIR "/songadmin"));
    // The first run makes ktv.db in the folder. A second run on the same folder exits with 1, and
    // so does a subfolder that was never created, whose path must appear in the error.
    const Outcome made = run(songadmin, {QStringLiteral("--create-catalogue"), folder});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    QVERIFY(QFile::exists(folder + QStringLiteral("/ktv.db")));
    const Outcome again = run(songadmin, {QStringLiteral("--create-catalogue"), folder});
    QCOMPARE(again.code, 1); // an existing catalogue is never overwritten
    const Outcome nowhere = run(songadmin, {QStringLiteral("--create-catalogue"), folder + QStringLiteral("/none")});
    QCOMPARE(nowhere.code, 1);
    QVERIFY2(nowhere.err.contains(folder + QStringLiteral("/none")), qPrintable(nowhere.err));
}

void PackagingTest::songboothNamesAMissingFolder() {
    const QString missing = work_.filePath(QStringLiteral("no-such-room"));
    // Given one folder argument that does not exist, songbooth exits with 1 and names the folder
    // on stderr.
    const Outcome outcome = run(installed(stage_.path(), QStringLiteral(INSTALL_BINDIR "/songbooth")), {missing});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(missing), qPrintable(outcome.err));
}

void PackagingTest::verboseTurnsOnTheDebugCategories_data() {
    QTest::addColumn<bool>("verbose");
    QTest::newRow("--verbose") << true;
    QTest::newRow("quiet") << false;
}

void PackagingTest::verboseTurnsOnTheDebugCategories() {
    QFETCH(bool, verbose);
    // Each row uses its own folder, because --create-catalogue exits with 1 where a catalogue
    // already exists.
    const QString folder = work_.filePath(verbose ? QStringLiteral("verbose") : QStringLiteral("quiet"));
    QVERIFY(QDir().mkpath(folder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_LOGGING_RULES")); // the test run's rules would have the last word
    QStringList arguments{QStringLiteral("--create-catalogue"), folder};
    if (verbose)
        arguments.prepend(QStringLiteral("--verbose"));
    const Outcome outcome =
        run(installed(stage_.path(), QStringLiteral(INSTALL_BINDIR "/songadmin")), arguments, environment);
    QCOMPARE(outcome.code, 0);
    // Each message on stderr names the program, its kind and its category.
    const QString debugLine = QStringLiteral("songadmin debug songbooth.catalogue: made the catalogue");
    // The debug line must appear with --verbose and must not appear without it.
    QCOMPARE(outcome.err.contains(debugLine), verbose);
}

void PackagingTest::desktopEntriesAreValid() {
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate (Debian desktop-file-utils) is missing");
    const QString share = installed(stage_.path(), QStringLiteral(INSTALL_DATADIR "/"));
    // Success needs exit status 0 and no output at all, so validator warnings also fail the test.
    const Outcome outcome = run(validator, {share + QStringLiteral("applications/songadmin.desktop"),
                                            share + QStringLiteral("xsessions/songbooth.desktop")});
    QCOMPARE(outcome.code, 0);
    QCOMPARE(outcome.out + outcome.err, QString());
}

void PackagingTest::manPagesRender_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("songbooth") << "songbooth";
    QTest::newRow("songadmin") << "songadmin";
    QTest::newRow("songbooth-make-demo") << "songbooth-make-demo";
}

void PackagingTest::manPagesRender() {
    QFETCH(QString, page);
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    QVERIFY2(!man.isEmpty(), "man (Debian man-db) is missing");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    const QString file = installed(stage_.path(), QStringLiteral(INSTALL_MANDIR "/man1/%1.1.gz").arg(page));
    // man -l renders the installed gzipped file at a width of 80, and --warnings makes groff
    // report problems on stderr. The page must then show a NAME section with the line "page - ".
    const Outcome outcome = run(man, {QStringLiteral("--warnings"), QStringLiteral("-l"), file}, environment);
    QCOMPARE(outcome.code, 0);
    QCOMPARE(outcome.err, QString()); // groff's warnings
    QVERIFY2(outcome.out.contains(QStringLiteral("NAME")), qPrintable(outcome.out));
    QVERIFY2(outcome.out.contains(page + QStringLiteral(" - ")), qPrintable(outcome.out));
}

// The .deb as tools/make-package builds it (CPack's DEB generator on this build), unpacked:
// what it depends on, its copyright and changelog, and Debian's hardening in every program
// (what lintian's hardening tags and hardening-check look for, read with readelf).
void PackagingTest::debianPackageIsHardenedAndComplete() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // CPack's DEB generator writes into a temporary folder. Exactly one songbooth_*.deb must
    // result, and it is unpacked into tree with dpkg-deb -x.
    const Outcome packed = run(QStringLiteral(CPACK_COMMAND), {QStringLiteral("-G"), QStringLiteral("DEB"),
                                                               QStringLiteral("--config"), QStringLiteral(BUILD_DIR "/CPackConfig.cmake"),
                                                               QStringLiteral("-B"), out.path()});
    QVERIFY2(packed.code == 0, qPrintable(packed.out + packed.err));
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("songbooth_*.deb")});
    QCOMPARE(debs.size(), 1);
    const QString deb = out.filePath(debs.first());
    const QString tree = out.filePath(QStringLiteral("tree"));
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, tree}).code, 0);

    const QString depends = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")}).out;
    // Each package must be a whole item of the Depends list: at its start or after ", ", and
    // followed by a space (a version constraint), a comma or the end. "gstreamer1.0-alsa (>= 1.0)"
    // matches, but "gstreamer1.0-alsa-extra" would not.
    for (const char *need : {"libqt6sql6-sqlite", "libqt6sql6-psql", "gstreamer1.0-alsa", "gstreamer1.0-plugins-good"})
        QVERIFY2(QRegularExpression(QStringLiteral("(^|, )%1( |,|$)").arg(QLatin1String(need))).match(depends.trimmed()).hasMatch(),
                 qPrintable(QLatin1String(need) + QStringLiteral(" is not in Depends: ") + depends));

    const QString doc = tree + QStringLiteral(INSTALL_PREFIX "/" INSTALL_DOCDIR "/");
    QFile copyright(doc + QStringLiteral("copyright"));
    QVERIFY(copyright.open(QIODevice::ReadOnly));
    const QString copyrightText = QString::fromUtf8(copyright.readAll());
    QVERIFY(copyrightText.startsWith(QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    QVERIFY(copyrightText.contains(QStringLiteral("\nFiles: *\n")));
    // Every licence a Files paragraph names has its text in a paragraph of its own.
    static const QRegularExpression named(QStringLiteral("\nFiles: [^\n]+\nCopyright: [^\n]+\nLicense: (\\S+)\n"));
    for (auto match = named.globalMatch(copyrightText); match.hasNext();) {
        const QString licence = match.next().captured(1);
        QVERIFY2(copyrightText.contains(QStringLiteral("\nLicense: ") + licence + QStringLiteral("\n ")), qPrintable(licence));
    }
    // The version in the packaged changelog.gz must equal the Version field of the .deb.
    const Outcome changelog = run(QStringLiteral("dpkg-parsechangelog"), {QStringLiteral("-l"), doc + QStringLiteral("changelog.gz"),
                                                                           QStringLiteral("-S"), QStringLiteral("Version")});
    QCOMPARE(changelog.code, 0);
    QCOMPARE(changelog.out.trimmed(), run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Version")}).out.trimmed());

    for (const char *program : {"songbooth", "songadmin", "songbooth-make-demo"}) {
        const QString file = tree + QStringLiteral(INSTALL_PREFIX "/" INSTALL_BINDIR "/") + QLatin1String(program);
        // -h, -l and -d print the ELF header, the program headers and the dynamic section. -W
        // keeps each entry on one line, so every pattern matches within a line.
        const QString header = run(QStringLiteral("readelf"), {QStringLiteral("-h"), QStringLiteral("-l"), QStringLiteral("-d"), QStringLiteral("-W"), file}).out;
        QVERIFY2(header.contains(QRegularExpression(QStringLiteral("Type:\\s+DYN"))), program);         // PIE
        QVERIFY2(header.contains(QStringLiteral("GNU_RELRO")), program);                                 // -z relro
        // Immediate binding may show either as BIND_NOW in FLAGS or as NOW in FLAGS_1, so either
        // is accepted.
        QVERIFY2(header.contains(QRegularExpression(QStringLiteral("\\(FLAGS\\)\\s+BIND_NOW|\\(FLAGS_1\\).*\\bNOW\\b"))), program); // -z now
        QVERIFY2(header.contains(QRegularExpression(QStringLiteral("\\(FLAGS_1\\).*\\bPIE\\b"))), program);
        const QString symbols = run(QStringLiteral("readelf"), {QStringLiteral("--dyn-syms"), QStringLiteral("-W"), file}).out;
        // A program built with the stack protector imports __stack_chk_fail from the C library.
        QVERIFY2(symbols.contains(QStringLiteral("__stack_chk_fail")), program);                          // stack protector
        // _FORTIFY_SOURCE: the programs call fortified functions. (The demo maker calls none whose
        // size the compiler knows; the build's flags are checked below.)
        if (qstrcmp(program, "songbooth-make-demo") != 0)
            QVERIFY2(symbols.contains(QRegularExpression(QStringLiteral("__\\w+_chk\\b"))), program);
    }
    // Every file of the build was compiled with the flags.
    QFile commands(QStringLiteral(BUILD_DIR "/compile_commands.json"));
    QVERIFY(commands.open(QIODevice::ReadOnly));
    const QJsonArray units = QJsonDocument::fromJson(commands.readAll()).array();
    QVERIFY(!units.isEmpty());
    for (const QJsonValue &unit : units) {
        // Each compile_commands.json entry is read from its "command" string, and each flag is
        // found there as a substring.
        const QString command = unit[QLatin1String("command")].toString();
        for (const char *flag : {"-D_FORTIFY_SOURCE=2", "-fstack-protector-strong", "-fPI"}) // -fPIE, or -fPIC in a library
            QVERIFY2(command.contains(QLatin1String(flag)), qPrintable(unit[QLatin1String("file")].toString() + QLatin1String(" lacks ") + QLatin1String(flag)));
    }
}

// Each page is rendered once and then served from manPages_. The width of 200 keeps each option's
// line from wrapping, so the patterns of the next test can match it on one line.
QString PackagingTest::renderedManPage(const QString &page) {
    if (!manPages_.contains(page)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // "-" stays "-"
        const QString file = installed(stage_.path(), QStringLiteral(INSTALL_MANDIR "/man1/%1.1.gz").arg(page));
        manPages_.insert(page, run(QStringLiteral("man"), {QStringLiteral("-l"), file}, environment).out);
    }
    return manPages_.value(page);
}

// The pages are checked against the tables the programs use: the command-line tables
// (launch/programs.cpp) and the room's key names (room/key_codes.h).
void PackagingTest::manPagesNameEveryCommandOptionKeyAndExitStatus_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("pattern"); // how the name stands in the section
    using Kind = launch::ProgramOption::Kind;
    // The rows come from the programs' own option tables plus the common options. Helper options
    // get no row; commands are looked for under COMMANDS and all other options under OPTIONS.
    for (const launch::Program *program : {&launch::songboothProgram(), &launch::songadminProgram()}) {
        const QByteArray name = program->name.toUtf8();
        for (const launch::ProgramOption &option : program->options + launch::commonOptions()) {
            if (option.kind == Kind::Helper)
                continue;
            const QString section = option.kind == Kind::Command ? QStringLiteral("COMMANDS") : QStringLiteral("OPTIONS");
            QTest::addRow("%s %s", name.constData(), qPrintable(option.name))
                << program->name << section
                << QStringLiteral("\\n\\s+(-h, )?%1( %2)?\\s").arg(QRegularExpression::escape(option.name), option.value);
        }
        // Each exit status a program declares must start an indented line in EXIT STATUS.
        for (const launch::ExitStatus &status : program->exitStatuses)
            QTest::addRow("%s exit status %d", name.constData(), status.code)
                << program->name << QStringLiteral("EXIT STATUS") << QStringLiteral("\\n\\s+%1\\s").arg(status.code);
    }
    // The key names are read from the header's text, between "namespace key {" and its closing
    // comment, one row for each constexpr int constant.
    QFile keys(qEnvironmentVariable("SONGBOOTH_SOURCE_DIR") + QStringLiteral("/room/key_codes.h"));
    QVERIFY(keys.open(QIODevice::ReadOnly));
    const QString header = QString::fromUtf8(keys.readAll());
    const QString names = header.section(QStringLiteral("namespace key {"), 1).section(QStringLiteral("} // namespace key"), 0, 0);
    static const QRegularExpression constant(QStringLiteral("constexpr int (\\w+) = \\d+;"));
    int found = 0;
    for (auto match = constant.globalMatch(names); match.hasNext(); ++found) {
        QString key = match.next().captured(1);
        key.remove(QRegularExpression(QStringLiteral("^(Digit|Letter)"))); // Digit0 is "0", LetterX is "X"
        QTest::addRow("songbooth key %s", qPrintable(key))
            << QStringLiteral("songbooth") << QStringLiteral("KEYS") << QStringLiteral("\\b%1\\b").arg(key);
    }
    // More than ten constants shows that the block was found and parsed. Otherwise the section
    // text is printed.
    QVERIFY2(found > 10, qPrintable(names)); // the header's layout was read
}

void PackagingTest::manPagesNameEveryCommandOptionKeyAndExitStatus() {
    QFETCH(QString, page);
    QFETCH(QString, section);
    QFETCH(QString, pattern);
    const QString text = renderedManPage(page);
    // The heading is a line holding just the section name. The body runs to the next line that
    // starts with a capital letter, searched from just past the heading's line break, or to the
    // end of the text. For "\nKEYS\n" at 500, the search starts at 500 + 4 + 2 = 506.
    const qsizetype start = text.indexOf(QLatin1Char('\n') + section + QLatin1Char('\n'));
    QVERIFY2(start >= 0, qPrintable(section + QStringLiteral(" missing in:\n") + text));
    static const QRegularExpression nextSection(QStringLiteral("\n[A-Z]"));
    const qsizetype end = text.indexOf(nextSection, start + section.size() + 2);
    const QString body = text.mid(start, end < 0 ? -1 : end - start);
    QVERIFY2(body.contains(QRegularExpression(pattern)), qPrintable(pattern + QStringLiteral(" not in:") + body));
}

// Each call numbers a fresh folder room1, room2 and so on under work_, with a data subfolder.
// setup.ini gets one line: the data folder, 0 and shutdownLetters joined by '|'. The result is
// empty if setup.ini cannot be written, and otherwise the catalogue is made as ktv.db.
QString PackagingTest::makeInstallation(const QByteArray &shutdownLetters) {
    const QString folder = work_.filePath(QStringLiteral("room%1").arg(++installations_));
    QDir().mkpath(folder + QStringLiteral("/data"));
    QFile setup(folder + QStringLiteral("/setup.ini"));
    if (!setup.open(QIODevice::WriteOnly))
        return {};
    setup.write(folder.toUtf8() + "/data|0|" + shutdownLetters + "\n");
    setup.close();
    catalogue::createCatalogue(folder + QStringLiteral("/ktv.db"));
    return folder;
}

// The defaults file lies beside the folder as "<folder>.defaults" and holds SONGBOOTH_FOLDER in
// single quotes. Its path is returned even if writing it failed.
QString PackagingTest::writeDefaults(const QString &folder) {
    const QString file = folder + QStringLiteral(".defaults");
    QFile defaults(file);
    if (defaults.open(QIODevice::WriteOnly))
        defaults.write("# written by the test\nSONGBOOTH_FOLDER='" + folder.toUtf8() + "'\n");
    return file;
}

void PackagingTest::kioskStartsACrashedRoomAgainAndEndsItWithTheSession() {
    const QString folder = makeInstallation();
    QVERIFY(!folder.isEmpty());
    KioskSession session(installed(stage_.path(), QStringLiteral(INSTALL_HELPERDIR "/songbooth-kiosk")),
                         writeDefaults(folder));
    // The first start must be logged, and the log must name the folder read from the defaults
    // file.
    QTRY_COMPARE_WITH_TIMEOUT(session.started().size(), 1, kWait);
    const qint64 first = session.started().first();
    QVERIFY(session.log.contains(QStringLiteral("in ") + folder));

    // A SIGSEGV stands in for a crash. The session must start the room again after 1 s, with a new
    // pid that is still running.
    QCOMPARE(::kill(pid_t(first), SIGSEGV), 0);
    QTRY_COMPARE_WITH_TIMEOUT(session.started().size(), 2, kWait);
    QVERIFY2(session.log.contains(QStringLiteral("songbooth was killed by signal SEGV; starting it again in 1 s")),
             qPrintable(session.log));
    const qint64 second = session.started().last();
    QVERIFY(second != first);
    QVERIFY(processExists(second));

    // Logout or the system going down: the room goes with the session and is not started again.
    session.process.terminate();
    QVERIFY(session.process.waitForFinished(kWait));
    QCOMPARE(session.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.process.exitCode(), 0);
    QVERIFY(!processExists(second));
    QCOMPARE(session.started().size(), 2);
}

void PackagingTest::kioskWaitsLongerEachTimeTheRoomCannotStart() {
    // The folder has no setup.ini, so songbooth exits with 1 each time. Seeing "2 s" after "1 s"
    // shows that the delay grew across at least two failed starts.
    const QString folder = work_.filePath(QStringLiteral("not-set-up"));
    QVERIFY(QDir().mkpath(folder));
    KioskSession session(installed(stage_.path(), QStringLiteral(INSTALL_HELPERDIR "/songbooth-kiosk")),
                         writeDefaults(folder));
    QTRY_VERIFY_WITH_TIMEOUT(session.log.contains(QStringLiteral("starting it again in 2 s")), kWait);
    QVERIFY2(session.log.contains(QStringLiteral("songbooth ended with status 1; starting it again in 1 s\n")),
             qPrintable(session.log));
    QVERIFY2(session.log.contains(QStringLiteral("setup.ini")), qPrintable(session.log)); // songbooth's own reason
}

void PackagingTest::kioskEndsWhenTheRoomIsEndedOnPurpose_data() {
    QTest::addColumn<QByteArray>("shutdownLetters");
    // One row ends the room with the X key and needs no shutdown letters. The other sets "A" as
    // the shutdown letters and expects the power-off command to run.
    QTest::addColumn<QStringList>("keys"); // xdotool's key names
    QTest::addColumn<bool>("poweredOff");
    QTest::newRow("X key") << QByteArray() << QStringList{"x"} << false;
    // Start, main menu 2 (song search), 1 = A on the first letter page, Enter.
    QTest::newRow("power-off accepted") << QByteArray("A") << QStringList{"Return", "2", "1", "Return"} << true;
}

void PackagingTest::kioskEndsWhenTheRoomIsEndedOnPurpose() {
    QFETCH(QByteArray, shutdownLetters);
    QFETCH(QStringList, keys);
    QFETCH(bool, poweredOff);
    // Keys reach the room only through a display: a virtual X server, typed on by xdotool.
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QVERIFY2(!xdotool.isEmpty(), "xdotool (Debian xdotool) is missing");
    VirtualDisplay display;
    QVERIFY2(display.start(), "Xvfb (Debian xvfb) did not start");

    const QString folder = makeInstallation(shutdownLetters);
    QVERIFY(!folder.isEmpty());
    const QString powerOffMark = folder + QStringLiteral("/powered-off");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The power-off command is replaced by touching a marker file, whose presence at the end is
    // compared with poweredOff.
    environment.insert(QStringLiteral("SONGBOOTH_POWEROFF_COMMAND"), QStringLiteral("touch ") + powerOffMark);
    KioskSession session(installed(stage_.path(), QStringLiteral(INSTALL_HELPERDIR "/songbooth-kiosk")),
                         writeDefaults(folder), environment);

    // --sync makes xdotool wait until a visible window named exactly "songbooth" exists, so no key
    // is typed before the room's window is up. The keys are then sent 100 ms apart.
    const Outcome shown = run(xdotool, {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("^songbooth$")}, environment);
    QVERIFY2(shown.code == 0, qPrintable(shown.err + session.log));
    const Outcome typed = run(xdotool, QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} + keys,
                              environment);
    QVERIFY2(typed.code == 0, qPrintable(typed.err));

    QVERIFY2(session.process.waitForFinished(kWait), qPrintable(session.log));
    // Whatever stderr is still buffered at exit is added, so the checks below see the session's
    // last lines.
    session.log += QString::fromLocal8Bit(session.process.readAllStandardError());
    QCOMPARE(session.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.process.exitCode(), 0);
    // Only one start: after the room is ended on purpose, the session ends instead of starting it
    // again.
    QCOMPARE(session.started().size(), 1);
    QVERIFY2(session.log.contains(QStringLiteral("songbooth ended on purpose; the session ends")), qPrintable(session.log));
    QCOMPARE(QFile::exists(powerOffMark), poweredOff);
}

// QCoreApplication is enough, because every program under test runs as a separate process.
QTEST_GUILESS_MAIN(PackagingTest)
#include "tst_packaging.moc"
