// songadmin prepares each song's melody once, on a small real catalogue: the command stores a
// melody for the VideoCD and the MPEG-2 song and marks the song without vocal difference with
// its reason; run again it does nothing; a song whose file changed is prepared again, a file
// that cannot be read is reported and tried again. The window, opened from the singer
// window, lists the song that is not scored and says how the run ended.
#include "admin_fixture.h"

#include "admin/melody_window.h"
#include "admin/singer_form.h"
#include "catalogue/melody_store.h"
#include "singing/melody.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

constexpr int kRunWait = 120000; // a loaded machine: the run checks what is stored, not how fast

struct Command {
    int exit = -1;
    QStringList lines; // standard output
    QString summary;   // standard error
};

Command prepareMelodies(const QString &folder) {
    QProcess songadmin;
    songadmin.start(QStringLiteral(SONGADMIN_PROGRAM), {QStringLiteral("--prepare-melodies"), folder});
    Command result;
    if (!songadmin.waitForFinished(kRunWait)) {
        qWarning("songadmin --prepare-melodies did not end");
        return result;
    }
    result.exit = songadmin.exitStatus() == QProcess::NormalExit ? songadmin.exitCode() : -1;
    result.lines = QString::fromUtf8(songadmin.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.summary = QString::fromUtf8(songadmin.readAllStandardError());
    return result;
}

bool copySinging(AdminFixture &fx, const QString &fixture, const QString &relative) {
    const QString to = fx.dataFolder() + QLatin1Char('/') + relative;
    QFile::remove(to);
    return QFile::copy(QDir(qEnvironmentVariable("SONGBOOTH_SINGING_FIXTURES")).filePath(fixture), to);
}

struct SmallCatalogue {
    qint64 videoCd = 0, mpeg2 = 0, noVoice = 0;
};

SmallCatalogue fill(AdminFixture &fx) {
    SmallCatalogue songs;
    const QString singer = QString::number(fx.addSinger(QStringLiteral("练习生")));
    if (!copySinging(fx, QStringLiteral("song.dat"), QStringLiteral("练习曲.dat"))
        || !copySinging(fx, QStringLiteral("song.vob"), QStringLiteral("练习曲.vob"))
        || !copySinging(fx, QStringLiteral("no_voice.dat"), QStringLiteral("伴奏.dat")))
        return songs;
    songs.videoCd = fx.addSong(singer, QStringLiteral("练习曲"), 0, QStringLiteral("练习曲.dat"));
    songs.mpeg2 = fx.addSong(singer, QStringLiteral("练习曲 DVD"), 0, QStringLiteral("练习曲.vob"));
    songs.noVoice = fx.addSong(singer, QStringLiteral("只有伴奏"), 0, QStringLiteral("伴奏.dat"));
    return songs;
}

// A stored melody that reads back as one, voiced on most of the tune (its notes fill about
// nine of its ten seconds).
bool isMelody(const std::optional<QByteArray> &blob) {
    if (!blob)
        return false;
    const std::optional<singing::Melody> melody = singing::Melody::fromBlob(*blob);
    return melody && melody->seconds() > 9.0 && melody->voicedFrames() > 600;
}

} // namespace

class MelodyPreparationTest : public QObject {
    Q_OBJECT
private slots:
    void theCommandPreparesEachSongOnce() {
        ADMIN_FIXTURE(fx);
        const SmallCatalogue songs = fill(fx);
        QVERIFY(songs.noVoice > 0);
        const qint64 missing = fx.addSong(QString::number(fx.addSinger(QStringLiteral("无名"))), QStringLiteral("不在"), 0,
                                          QStringLiteral("gone.dat"));

        const Command first = prepareMelodies(fx.folder());
        QCOMPARE(first.exit, 3); // one file could not be read
        QCOMPARE(first.lines.size(), 2);
        QVERIFY2(first.lines[0].startsWith(QStringLiteral("%1\t只有伴奏\t伴奏.dat\tno vocal").arg(songs.noVoice)),
                 qPrintable(first.lines[0]));
        QVERIFY2(first.lines[1].startsWith(QStringLiteral("%1\t不在\tgone.dat\tcannot be read").arg(missing)),
                 qPrintable(first.lines[1]));
        QVERIFY2(first.summary.contains(QStringLiteral("2 melodies, 1 not scored, 1 files could not be read")),
                 qPrintable(first.summary));
        catalogue::MelodyStore store(fx.db());
        QVERIFY(isMelody(store.melodyOf(songs.videoCd)));
        QVERIFY(isMelody(store.melodyOf(songs.mpeg2)));
        QCOMPARE(store.melodyOf(songs.noVoice), std::nullopt);
        QVERIFY(store.notScorableReason(songs.noVoice).value_or(QString()).startsWith(QStringLiteral("no vocal")));

        // Run again, the unreadable song gone: nothing to do.
        fx.db().execute(QStringLiteral("delete from song where s_id = ?"), {missing});
        const Command second = prepareMelodies(fx.folder());
        QCOMPARE(second.exit, 0);
        QCOMPARE(second.lines, QStringList());
        QVERIFY2(second.summary.contains(QStringLiteral("prepared 0 songs")), qPrintable(second.summary));

        // A song given another file is prepared again: the old melody is not the new file's.
        QVERIFY(copySinging(fx, QStringLiteral("no_voice.dat"), QStringLiteral("换了.dat")));
        fx.db().execute(QStringLiteral("update song set s_songfile = ? where s_id = ?"), {QStringLiteral("换了.dat"), songs.videoCd});
        QCOMPARE(store.melodyOf(songs.videoCd), std::nullopt);
        const Command third = prepareMelodies(fx.folder());
        QCOMPARE(third.exit, 0);
        QCOMPARE(third.lines.size(), 1);
        QVERIFY2(third.lines[0].startsWith(QStringLiteral("%1\t练习曲\t换了.dat\tno vocal").arg(songs.videoCd)),
                 qPrintable(third.lines[0]));
        QVERIFY2(third.summary.contains(QStringLiteral("prepared 1 songs")), qPrintable(third.summary));
        QVERIFY(isMelody(store.melodyOf(songs.mpeg2))); // untouched
    }

    void theWindowListsTheSongsNotScored() {
        ADMIN_FIXTURE(fx);
        const SmallCatalogue songs = fill(fx);
        QVERIFY(songs.noVoice > 0);
        admin::SingerForm main(fx.context());
        main.show();
        main.findChild<QPushButton *>(QStringLiteral("Command_melody"))->click();
        auto *window = main.findChild<admin::MelodyWindow *>(QStringLiteral("f_melody"));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QSignalSpy finished(&window->run(), &admin::MelodyRun::finished);
        window->findChild<QPushButton *>(QStringLiteral("Command_start"))->click();
        QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("Command_start"))->isEnabled());
        QVERIFY(finished.wait(kRunWait));
        QCOMPARE(finished.first().first().toBool(), false);
        auto *list = window->findChild<QTableWidget *>(QStringLiteral("Grid_failures"));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 0)->data(Qt::DisplayRole).toLongLong(), songs.noVoice);
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("原唱与伴唱相同, 没有人声"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Label_status"))->text(),
                 QStringLiteral("准备完毕: 2 首找到旋律, 1 首不评分, 无法读取 0 首"));
        QVERIFY(window->findChild<QPushButton *>(QStringLiteral("Command_start"))->isEnabled());
        QVERIFY(isMelody(catalogue::MelodyStore(fx.db()).melodyOf(songs.mpeg2)));
    }
};

QTEST_MAIN(MelodyPreparationTest)
#include "tst_melody_preparation.moc"
