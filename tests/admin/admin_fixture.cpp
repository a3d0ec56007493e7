/*
 * Builds a real installation in a QTemporaryDir for each fixture. The constructor creates the data
 * and picture folders, writes setup.ini, makes the catalogue with the program's own command and
 * starts the staff program. Any step that fails is reported through failSetUp and leaves context_
 * empty, so ready() is false. The file and catalogue helpers expect a ready fixture and put
 * everything under dataFolder(); failTest and fixtureMedia serve the tests directly.
 */
#include "admin_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTextStream>

// The steps run in order because each later one works on what the earlier ones left in the
// temporary folder. setup.ini names the data folder before the catalogue command and startAdmin
// run, and the first failure returns at once.
AdminFixture::AdminFixture(playback::EngineOptions engine) {
    QDir(dir_.path()).mkpath(QStringLiteral("data/pic"));
    QFile ini(dir_.filePath(QStringLiteral("setup.ini")));
    if (!dir_.isValid() || !ini.open(QIODevice::WriteOnly)) {
        failSetUp(QStringLiteral("cannot write setup.ini in %1").arg(dir_.path()));
        return;
    }
    ini.write((dataFolder() + QStringLiteral("|0|XYZ\n")).toUtf8());
    ini.close();
    QString errors;
    QTextStream err(&errors);
    if (admin::createCatalogueCommand(dir_.path(), err) != 0) {
        failSetUp(QStringLiteral("cannot make the catalogue: %1").arg(errors));
        return;
    }
    context_ = admin::startAdmin(dir_.path(), notifier_, files_, engine);
    if (!context_)
        failSetUp(QStringLiteral("start-up failed: %1").arg(notifier_.messages.join(QLatin1Char('\n'))));
}

// Always returns false, after failing the running test function with the problem prefixed by
// "set-up: ".
bool AdminFixture::failSetUp(const QString &problem) {
    failTest(QStringLiteral("set-up: ") + problem);
    return false;
}

// The failure is recorded at this file and line, so the message text is what tells the reader
// which step or control failed.
void failTest(const QString &problem) { QTest::qFail(qPrintable(problem), __FILE__, __LINE__); }

QString AdminFixture::writeFile(const QString &relative, const QByteArray &bytes) {
    const QString path = dataFolder() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        failTest(QStringLiteral("cannot write %1").arg(path));
    file.write(bytes);
    return path;
}

QString AdminFixture::copyMedia(const QString &fixture, const QString &relative) {
    const QString path = dataFolder() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite an existing file, so a copy left under the same name by an
    // earlier call is removed first.
    QFile::remove(path);
    if (!QFile::copy(fixtureMedia(fixture), path))
        failTest(QStringLiteral("cannot copy the test media %1").arg(fixture));
    return path;
}

qint64 AdminFixture::addSinger(const QString &name, int kind, const QString &picfile) {
    return catalogue().addSinger({name, QString(), kind, picfile});
}

qint64 AdminFixture::addSong(const QString &singerList, const QString &name, int type, const QString &file) {
    catalogue::SongRecord song;
    song.singer = singerList;
    song.name = name;
    song.type = type;
    song.songfile = file;
    return catalogue().addSong(song);
}

QString fixtureMedia(const QString &name) {
    return qEnvironmentVariable("SONGBOOTH_FIXTURES") + QLatin1Char('/') + name;
}
