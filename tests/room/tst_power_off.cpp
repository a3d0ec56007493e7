// The power-off request runs a real command without a shell and reports, later, whether it
// worked.

#include "room/power_off.h"

#include <QTest>

class PowerOffTest : public QObject {
    Q_OBJECT
private slots:
    void commandComesFromTheEnvironment_data();
    void commandComesFromTheEnvironment();
    void requestReportsTheCommandsOutcome_data();
    void requestReportsTheCommandsOutcome();
};

void PowerOffTest::commandComesFromTheEnvironment_data() {
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QStringList>("argv");
    QTest::newRow("unset") << QByteArray() << QStringList{"systemctl", "poweroff"};
    QTest::newRow("own command") << QByteArray("/usr/sbin/shutdown -h now") << QStringList{"/usr/sbin/shutdown", "-h", "now"};
    QTest::newRow("no shell meaning") << QByteArray("echo \"a;b\" $HOME") << QStringList{"echo", "a;b", "$HOME"};
}

void PowerOffTest::commandComesFromTheEnvironment() {
    QFETCH(QByteArray, setting);
    QFETCH(QStringList, argv);
    if (setting.isEmpty())
        qunsetenv("SONGBOOTH_POWEROFF_COMMAND");
    else
        qputenv("SONGBOOTH_POWEROFF_COMMAND", setting);
    QCOMPARE(room::CommandPowerOff::commandFromEnvironment(), argv);
    qunsetenv("SONGBOOTH_POWEROFF_COMMAND");
}

void PowerOffTest::requestReportsTheCommandsOutcome_data() {
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<int>("limitMs"); // the time the command is given to answer
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("reason"); // a part of the refusal's reason
    QTest::newRow("accepted") << QStringList{"true"} << 30000 << true << "";
    QTest::newRow("refused") << QStringList{"false"} << 30000 << false << "exit code 1";
    QTest::newRow("missing command") << QStringList{"/nonexistent/poweroff"} << 30000 << false << "";
    QTest::newRow("empty") << QStringList{} << 30000 << false << "no power-off command";
    QTest::newRow("no answer in time") << QStringList{"sleep", "60"} << 300 << false << "no answer within 0.3 s";
}

// The answer comes once, from the event loop; a command that hangs is refused at its time
// limit and killed, and its end does not answer a second time.
void PowerOffTest::requestReportsTheCommandsOutcome() {
    QFETCH(QStringList, argv);
    QFETCH(int, limitMs);
    QFETCH(bool, succeeds);
    QFETCH(QString, reason);
    room::CommandPowerOff powerOff(argv, std::chrono::milliseconds(limitMs));
    QList<std::pair<bool, QString>> answers;
    powerOff.request([&answers](bool accepted, const QString &error) { answers.append({accepted, error}); });
    QVERIFY(answers.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 20000);
    QCOMPARE(answers.first().first, succeeds);
    QCOMPARE(answers.first().second.isEmpty(), succeeds);
    QVERIFY2(answers.first().second.contains(reason), qPrintable(answers.first().second));
    QTRY_VERIFY_WITH_TIMEOUT(!powerOff.isRunning(), 20000);
    QCoreApplication::processEvents();
    QCOMPARE(answers.size(), 1);
}

QTEST_GUILESS_MAIN(PowerOffTest)
#include "tst_power_off.moc"
