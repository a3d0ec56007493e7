// The power-off request runs a real command without a shell and reports whether it worked.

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
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("accepted") << QStringList{"true"} << true;
    QTest::newRow("refused") << QStringList{"false"} << false;
    QTest::newRow("missing command") << QStringList{"/nonexistent/poweroff"} << false;
    QTest::newRow("empty") << QStringList{} << false;
}

void PowerOffTest::requestReportsTheCommandsOutcome() {
    QFETCH(QStringList, argv);
    QFETCH(bool, succeeds);
    room::CommandPowerOff powerOff(argv);
    QString error;
    QCOMPARE(powerOff.request(&error), succeeds);
    QCOMPARE(error.isEmpty(), succeeds);
}

QTEST_GUILESS_MAIN(PowerOffTest)
#include "tst_power_off.moc"
