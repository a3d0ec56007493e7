// songadmin and the room on one catalogue at once. While songadmin makes a long write (the
// import of 10,000 song files, run as the songadmin program; the picture-folder scan of 10,000
// pictures, run on a connection of its own as the staff window runs it) the room's guest keeps
// ordering songs with the keys and skipping to the next one, so the room writes all the while.
// No database error reaches the guest, every order is in the queue, and the long write
// completes.

#include "../room/room_fixture.h"

#include "admin/picture_scan.h"
#include "catalogue/admin_catalogue.h"
#include "catalogue/house_settings.h"
#include "catalogue/pinyin.h"
#include "room/play_screen.h"

#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

constexpr int kFiles = 10000;
constexpr int kWait = 180000; // the whole long write on a slow, shared machine

// Empty song files (an import reads names, not contents) in folders of a thousand.
bool makeSongFiles(const QString &folder) {
    for (int i = 0; i < kFiles; ++i) {
        const QString sub = QStringLiteral("%1/%2").arg(folder).arg(i / 1000);
        if (i % 1000 == 0 && !QDir().mkpath(sub))
            return false;
        QFile file(QStringLiteral("%1/歌手%2-歌曲%3.dat").arg(sub).arg(i % 700).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

bool makePictures(const QString &folder) {
    for (int i = 0; i < kFiles; ++i) {
        QFile file(QStringLiteral("%1/歌星%2.jpg").arg(folder).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// The long write, going on beside the room until done() holds.
class LongWrite {
public:
    virtual ~LongWrite() = default;
    virtual bool done() const = 0;
    virtual QString outcome() const = 0; // what it says when done; empty when all went well
};

// songadmin --import-songs FOLDER, in the installation folder.
class ImportProcess : public LongWrite {
public:
    ImportProcess(const QString &installation, const QString &folder) {
        process_.setWorkingDirectory(installation);
        process_.start(QStringLiteral(SONGADMIN_PROGRAM), {QStringLiteral("--import-songs"), folder});
    }
    ~ImportProcess() override {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool done() const override { return process_.state() == QProcess::NotRunning; }
    QString outcome() const override {
        auto &p = const_cast<QProcess &>(process_);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
            !out.contains(QStringLiteral("added %1 songs").arg(kFiles)))
            return out + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }

private:
    QProcess process_;
};

// The picture-folder scan on a thread and a connection of its own.
class PictureScanThread : public LongWrite {
public:
    PictureScanThread(const QString &catalogueFile, const QString &pictures) {
        thread_.reset(QThread::create([this, catalogueFile, pictures] {
            try {
                auto db = catalogue::Database::open(catalogueFile);
                catalogue::AdminCatalogue catalogue(*db);
                catalogue::PinyinAbbreviator pinyin(*db);
                admin::PictureScan scan(catalogue, pinyin);
                added_ = scan.run(pictures).added;
            } catch (const std::exception &error) {
                error_ = QString::fromUtf8(error.what());
            }
        }));
        thread_->start();
    }
    ~PictureScanThread() override { thread_->wait(); }
    bool done() const override { return thread_->isFinished(); }
    QString outcome() const override {
        if (!error_.isEmpty() || added_ != kFiles)
            return QStringLiteral("added %1 singers; %2").arg(added_.load()).arg(error_);
        return {};
    }

private:
    std::unique_ptr<QThread> thread_;
    std::atomic<int> added_{0};
    QString error_;
};

} // namespace

class SharedCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void roomOrdersWhileSongadminWrites_data();
    void roomOrdersWhileSongadminWrites();
};

void SharedCatalogueTest::roomOrdersWhileSongadminWrites_data() {
    QTest::addColumn<bool>("import");
    QTest::newRow("songadmin imports 10,000 song files") << true;
    QTest::newRow("the picture-folder scan adds 10,000 singers") << false;
}

void SharedCatalogueTest::roomOrdersWhileSongadminWrites() {
    QFETCH(bool, import);
    RoomFixture room;
    QFile setup(QDir(room.folder()).filePath(QStringLiteral("setup.ini")));
    QVERIFY(setup.open(QIODevice::WriteOnly));
    setup.write((room.dataFolder + QStringLiteral("|0|\n")).toUtf8());
    setup.close();
    for (int i = 0; i < 8; ++i) { // played often: the list of the most played shows them, not the imported ones
        RoomFixture::SongRecord song;
        song.name = QStringLiteral("短歌%1").arg(i);
        song.file = room.media(i % 2 ? QStringLiteral("short.vob") : QStringLiteral("short.dat"));
        song.hit = 1000;
        room.addSong(song);
    }
    const QString songFolder = QDir(room.dataFolder).filePath(QStringLiteral("import"));
    const QString pictures = QDir(room.dataFolder).filePath(QStringLiteral("pic"));
    QVERIFY(import ? makeSongFiles(songFolder) : makePictures(pictures));
    // The guest below orders faster than songs end: the room's queue may hold as many as it can.
    room.settings.queue_limit = catalogue::kMaxQueueLimit;
    room.start();
    room.press({Qt::Key_Return, Qt::Key_6}); // the most played songs
    QCOMPARE(room.focusedName(), QStringLiteral("f_song_list"));

    int orders = 0, ordersDuring = 0, startsDuring = 0;
    std::unique_ptr<LongWrite> write;
    if (import)
        write = std::make_unique<ImportProcess>(room.folder(), songFolder);
    else
        write = std::make_unique<PictureScanThread>(room.db->fileName(), pictures);
    QObject watch; // ends the connection before the locals it reads (the room outlives them)
    QObject::connect(room.engine.get(), &playback::Engine::rendered, &watch, [&] {
        if (!write->done())
            ++startsDuring;
    });
    // The guest: a song ordered every 50 ms, and every fourth time the next song skipped to.
    QTimer guest;
    guest.setInterval(50);
    QObject::connect(&guest, &QTimer::timeout, [&] {
        if (room.focusedName() != QLatin1String("f_song_list"))
            return; // a message box or another screen: the check below names it
        room.press(Qt::Key(Qt::Key_1 + orders % 8));
        ++orders;
        if (!write->done())
            ++ordersDuring;
        if (orders % 4 == 0)
            room.press(Qt::Key_F3);
    });
    guest.start();
    QTRY_VERIFY_WITH_TIMEOUT(write->done(), kWait);
    guest.stop();

    QVERIFY2(write->outcome().isEmpty(), qPrintable(write->outcome()));
    QVERIFY2(room.notifier.messages.isEmpty(), qPrintable(room.notifier.messages.join(QLatin1Char('\n'))));
    QCOMPARE(room.queueRows(), qint64(orders));
    // The room did write while the long write went on.
    QVERIFY2(ordersDuring >= 10, qPrintable(QString::number(ordersDuring)));
    QVERIFY2(startsDuring >= 1, qPrintable(QString::number(startsDuring)));
}

QTEST_MAIN(SharedCatalogueTest)
#include "tst_shared_catalogue.moc"
