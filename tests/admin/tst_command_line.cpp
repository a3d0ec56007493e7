// songadmin's command line as a script or a person types it: commands, options and the
// installation's folder in any order, usage errors with status 2, and no command ever opening
// the staff window (run with X11 and no display, where a window would abort the program).
#include "admin_fixture.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

constexpr int kWait = 60000; // generous: the build machine is shared and slow
const QString kInstallation = QStringLiteral("@INSTALLATION");

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void commandsAndOptionsComeInAnyOrder_data();
    void commandsAndOptionsComeInAnyOrder();
};

void CommandLineTest::commandsAndOptionsComeInAnyOrder_data() {
    QTest::addColumn<QStringList>("arguments"); // @INSTALLATION: the installation's folder
    QTest::addColumn<bool>("fromInstallation"); // started in the installation, or in its data folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");          // on stdout or stderr
    QTest::addColumn<int>("songs");             // in the catalogue afterwards

    // The catalogue holds one song whose file is missing: --check-files reports it (status 3).
    const QString missing = QStringLiteral("gone.dat\tmissing");
    QTest::newRow("--verbose --check-files") << QStringList{"--verbose", "--check-files"} << true << 3 << missing << 1;
    QTest::newRow("--check-files --verbose") << QStringList{"--check-files", "--verbose"} << true << 3 << missing << 1;
    QTest::newRow("--check-files FOLDER") << QStringList{"--check-files", kInstallation} << false << 3 << missing << 1;
    QTest::newRow("FOLDER --check-files") << QStringList{kInstallation, "--check-files"} << false << 3 << missing << 1;
    // The song folder is named from where the command is typed.
    QTest::newRow("--import-songs SONG_FOLDER FOLDER")
        << QStringList{"--import-songs", "new", kInstallation} << false << 0 << "added 1 songs" << 2;
    QTest::newRow("--import-songs=SONG_FOLDER --verbose")
        << QStringList{"--import-songs=data/new", "--verbose"} << true << 0 << "added 1 songs" << 2;
    QTest::newRow("FOLDER --dry-run --import-songs SONG_FOLDER")
        << QStringList{kInstallation, "--dry-run", "--import-songs", "new"} << false << 0 << "would add 1 songs" << 1;
    QTest::newRow("--create-catalogue where one is") << QStringList{"--create-catalogue", kInstallation} << false << 1
                                                     << "exists" << 1;
    QTest::newRow("--help after a command") << QStringList{"--check-files", "--help"} << true << 0
                                            << "\nExit status:\n" << 1;

    QTest::newRow("unknown option") << QStringList{"--check-files", "--fullscreen"} << true << 2
                                    << "unknown option '--fullscreen'" << 1;
    QTest::newRow("two commands") << QStringList{"--check-files", "--import-songs", "data/new"} << true << 2
                                  << "one command at a time, not '--check-files' and '--import-songs'" << 1;
    QTest::newRow("missing value") << QStringList{"--import-songs"} << true << 2
                                   << "'--import-songs' needs a SONG_FOLDER" << 1;
    QTest::newRow("an option for a value") << QStringList{"--import-songs", "--verbose", "data/new"} << true << 2
                                           << "'--import-songs' needs a SONG_FOLDER" << 1;
    QTest::newRow("option without its command") << QStringList{"--dry-run", "--check-files"} << true << 2
                                                << "'--dry-run' goes with '--import-songs' only" << 1;
    QTest::newRow("value for a command without one") << QStringList{"--check-files=all"} << true << 2
                                                     << "'--check-files' takes no value" << 1;
    QTest::newRow("two folders") << QStringList{"--check-files", kInstallation, "."} << false << 2
                                 << "one folder at most, not 2" << 1;
}

void CommandLineTest::commandsAndOptionsComeInAnyOrder() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, fromInstallation);
    QFETCH(int, code);
    QFETCH(QString, says);
    QFETCH(int, songs);
    ADMIN_FIXTURE(fx);
    fx.addSong(QString(), QStringLiteral("没有文件"), 0, QStringLiteral("gone.dat"));
    fx.writeFile(QStringLiteral("new/刘德华-忘情水.dat"));
    arguments.replaceInStrings(kInstallation, fx.folder());

    QProcess songadmin;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    songadmin.setProcessEnvironment(environment);
    songadmin.setWorkingDirectory(fromInstallation ? fx.folder() : fx.dataFolder());
    songadmin.start(QStringLiteral(SONGADMIN_PROGRAM), arguments);
    QVERIFY(songadmin.waitForFinished(kWait));
    const QString out = QString::fromUtf8(songadmin.readAllStandardOutput());
    const QString err = QString::fromUtf8(songadmin.readAllStandardError());
    QCOMPARE(songadmin.exitStatus(), QProcess::NormalExit);
    QVERIFY2(songadmin.exitCode() == code, qPrintable(out + err));
    QVERIFY2((out + err).contains(says), qPrintable(out + err));
    if (code == 2) { // the error, then the usage, on stderr only
        QVERIFY2(err.startsWith(QStringLiteral("songadmin: ") + says), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("\nUsage: songadmin ")), qPrintable(err));
        QCOMPARE(out, QString());
    }
    QCOMPARE(fx.db().queryOne(QStringLiteral("select count(*) from song"))->value(0).toInt(), songs);
}

QTEST_MAIN(CommandLineTest)
#include "tst_command_line.moc"
