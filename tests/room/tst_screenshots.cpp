// The screenshot tool pointed at a room's installation leaves it as it was: the catalogue's
// bytes and rows, and no file added to or changed in the folder.

#include "catalogue/database.h"
#include "catalogue/startup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every file below `folder` with a digest of its bytes, one line each, sorted.
QStringList contentsOf(const QString &folder) {
    QStringList lines;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray digest =
            file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                                           : QByteArray("unreadable");
        lines << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') + QString::fromLatin1(digest);
    }
    lines.sort();
    return lines;
}

} // namespace

class ScreenshotsTest : public QObject {
    Q_OBJECT
private slots:
    void installationIsOnlyRead() {
        // A room with songs on the test media and a queue: one song started, one waiting.
        QTemporaryDir installation;
        QDir folder(installation.path());
        QVERIFY(folder.mkpath(QStringLiteral("data")));
        QVERIFY(QFile::copy(QDir(qEnvironmentVariable("SONGBOOTH_FIXTURES")).filePath(QStringLiteral("vcd.dat")),
                            folder.filePath(QStringLiteral("data/vcd.dat"))));
        QFile setup(folder.filePath(QStringLiteral("setup.ini")));
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write("data|0|\n");
        setup.close();
        const QString catalogueFile = folder.filePath(QStringLiteral("ktv.db"));
        catalogue::createCatalogue(catalogueFile);
        {
            auto db = catalogue::Database::open(catalogueFile);
            db->insert(QStringLiteral("insert into singer(sg_name, sg_name_short, sg_kind, sg_picfile) values('歌手', 'gs', 1, '')"));
            for (const char *name : {"甲", "乙", "丙"})
                db->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_songfile) values(?, 'x', '1', 'vcd.dat')"),
                           {QString::fromUtf8(name)});
            db->insert(QStringLiteral("insert into vod(v_song, v_iscompleted) values(1, 1)"));
            db->insert(QStringLiteral("insert into vod(v_song) values(2)"));
        }
        const QStringList before = contentsOf(installation.path());
        QVERIFY2(!before.join(QLatin1Char('\n')).contains(QStringLiteral("ktv.db-")), qPrintable(before.join(QLatin1Char('\n'))));

        // The pictures go to a folder named relative to where the tool is started.
        QTemporaryDir elsewhere;
        QProcess tool;
        tool.setWorkingDirectory(elsewhere.path());
        tool.start(QStringLiteral(SONGBOOTH_SCREENSHOTS), {QStringLiteral("shots"), installation.path()});
        QVERIFY2(tool.waitForStarted(60000), qPrintable(tool.errorString()));
        QVERIFY(tool.waitForFinished(300000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QVERIFY(QFileInfo(QDir(elsewhere.path()).filePath(QStringLiteral("shots/f_playlist.png"))).size() > 0);

        QCOMPARE(contentsOf(installation.path()), before);
        auto db = catalogue::Database::open(catalogueFile);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from vod")).toInt(), 2);
        QCOMPARE(db->scalar(QStringLiteral("select v_song from vod where v_iscompleted = 0")).toInt(), 2);
        QCOMPARE(db->scalar(QStringLiteral("select sum(s_hit) from song")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(ScreenshotsTest)
#include "tst_screenshots.moc"
