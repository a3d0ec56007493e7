// songbooth refuses to start on a broken installation: one message naming the file, exit 1.

#include "catalogue/startup.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class RoomStartupTest : public QObject {
    Q_OBJECT
private slots:
    void brokenInstallationStopsBeforeAnyScreen_data();
    void brokenInstallationStopsBeforeAnyScreen();
};

// Each row breaks one thing: setup.ini missing, setup.ini with only two "|"-separated fields, or a
// three-field setup.ini with no ktv.db; the last column names the file the message must mention.
void RoomStartupTest::brokenInstallationStopsBeforeAnyScreen_data() {
    QTest::addColumn<QByteArray>("setup"); // contents of setup.ini; empty = no file
    QTest::addColumn<bool>("catalogue");   // whether ktv.db exists
    QTest::addColumn<QString>("named");    // the file the message names
    QTest::newRow("no setup.ini") << QByteArray() << true << "setup.ini";
    QTest::newRow("two fields") << QByteArray("data|0\n") << true << "setup.ini";
    QTest::newRow("no catalogue") << QByteArray("data|0|gj\n") << false << "ktv.db";
}

void RoomStartupTest::brokenInstallationStopsBeforeAnyScreen() {
    QFETCH(QByteArray, setup);
    QFETCH(bool, catalogue);
    QFETCH(QString, named);
    QTemporaryDir dir;
    // An empty setup array leaves setup.ini absent rather than empty, which is how the first row
    // gets no file.
    if (!setup.isEmpty()) {
        QFile file(dir.filePath(QStringLiteral("setup.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(setup);
    }
    if (catalogue)
        catalogue::createCatalogue(dir.filePath(QStringLiteral("ktv.db")));
    QProcess songbooth;
    // The program runs in the temporary folder, so it is given that folder's setup.ini and ktv.db
    // as its working directory.
    songbooth.setWorkingDirectory(dir.path());
    songbooth.start(QStringLiteral(SONGBOOTH_PROGRAM), {});
    QVERIFY2(songbooth.waitForStarted(60000), qPrintable(songbooth.errorString()));
    QVERIFY(songbooth.waitForFinished(60000));
    // A normal exit with code 1 tells a deliberate refusal apart from a crash.
    QCOMPARE(songbooth.exitStatus(), QProcess::NormalExit);
    QCOMPARE(songbooth.exitCode(), 1);
    // Only standard error is searched, for the file's name as UTF-8 bytes.
    QVERIFY2(songbooth.readAllStandardError().contains(named.toUtf8()), qPrintable(named));
}

QTEST_GUILESS_MAIN(RoomStartupTest)
#include "tst_room_startup.moc"
