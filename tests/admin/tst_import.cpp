// Filling the catalogue from a folder of song files: what a file name says, the rows an
// import writes, a second import, cancel, a room writing meanwhile, the command and the window.
#include "admin_fixture.h"

#include "admin/commands.h"
#include "admin/import_window.h"
#include "admin/singer_form.h"
#include "admin/picture_scan.h"
#include "catalogue/loudness_store.h"
#include "catalogue/room_catalogue.h"
#include "catalogue/song_import.h"
#include "catalogue/song_names.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QSemaphore>
#include <QStringEncoder>
#include <QDeadlineTimer>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <atomic>

#include <cerrno>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The room's side of the catalogue on a connection of its own, in a thread of its own, on a
// clock of its own: a guest orders a song every 50 ms, and every fourth order the room skips
// to the next song (the queue's head is taken off and its play count raised), until told to
// stop. Each write waits for the catalogue as the room's do (the busy timeout).
class RoomWriter : public QThread {
public:
    // Keeps the path of the catalogue file and the song to order; run opens that file itself, so
    // the room writes through a connection separate from the fixture's.
    RoomWriter(QString file, qint64 songId) : file_(std::move(file)), song_(songId) {}
    // Set by the test thread and read once per loop turn, so run ends after the write under way
    // finishes.
    std::atomic<bool> stop{false};
    // Raised only after orderSong returns; an order that throws is not counted, so every fourth
    // counts successful orders only.
    std::atomic<int> orders{0};
    // Raised only when a queue head existed and both its removal and the play-count raise
    // succeeded.
    std::atomic<int> skips{0};
    // Each DbError from any of the three writes counts here; the loop goes on after a failure.
    std::atomic<int> failures{0};
    // Written only by run, and only for the first failure; the test reads it after wait() has
    // returned.
    QString firstError;

protected:
    // Each loop turn sleeps until the deadline, restarts a 50 ms deadline, then writes. A turn's
    // write time is therefore taken out of the next sleep: a 30 ms write leaves a 20 ms sleep, and
    // a write over 50 ms leaves none.
    void run() override {
        auto db = catalogue::Database::open(file_);
        catalogue::RoomCatalogue room(*db);
        // Starts already expired, so the first order goes out without waiting.
        QDeadlineTimer next(0);
        while (!stop) {
            // remainingTime gives 0 for an expired deadline; the max keeps the sleep from going
            // negative.
            QThread::msleep(quint64(std::max<qint64>(next.remainingTime(), 0)));
            next = QDeadlineTimer(50);
            try {
                room.orderSong(song_);
                // Order counts 4, 8, 12 … lead to a skip; the queue head then leaves the queue, so
                // the vod table ends with orders minus skips rows.
                if (++orders % 4 == 0) {
                    // An empty queue gives no head, and then nothing is skipped.
                    if (const auto head = room.queueHead()) {
                        room.removeFromQueue(head->queue_id);
                        room.raiseHit(head->song.id);
                        ++skips;
                    }
                }
            } catch (const catalogue::DbError &e) {
                // The post-increment compares the old value, so only the first failure stores its
                // message.
                if (failures++ == 0)
                    firstError = e.message();
            }
        }
    }

private:
    QString file_;
    qint64 song_;
};

// Channels and volume default to -1 so a row that was never found differs from stored zeros;
// songWithFile returns this default row when no song has the file.
struct ImportRow {
    QString singer, name, name_short;
    int language = 0, type = 0, sing = -1, music = -1, volume = -1;
};

// Matches s_songfile exactly, so the path must be given as stored: relative to the data folder
// with forward slashes.
ImportRow songWithFile(AdminFixture &fx, const QString &file) {
    const auto row = fx.db().queryOne(QStringLiteral("select * from song where s_songfile=?"), {file});
    if (!row)
        return {};
    // The singer column is read as text because it holds singer ids, comma-joined for a duet.
    return ImportRow{row->text(QStringLiteral("s_singer")),          row->text(QStringLiteral("s_name")),
                     row->text(QStringLiteral("s_name_short")),      int(row->integer(QStringLiteral("s_language"))),
                     int(row->integer(QStringLiteral("s_type"))),    int(row->integer(QStringLiteral("s_sing_channel"))),
                     int(row->integer(QStringLiteral("s_music_channel"))), int(row->integer(QStringLiteral("s_volume")))};
}

// Gives the id as text, to compare with a song's singer column; an unknown singer gives "-1",
// which no stored id matches.
QString idOf(AdminFixture &fx, const QString &singer) {
    return QString::number(fx.catalogue().singerIdByName(singer).value_or(-1));
}

// The bytes come from the GB18030 encoder, so a name made from them is not valid UTF-8 and QFile
// cannot be used on it.
QByteArray gbk(const QString &text) {
    QStringEncoder encoder("GB18030");
    return encoder(text);
}

// Writes a file under the data folder by the bytes of its name (which QFile cannot open when
// they are no UTF-8), its own name as its content; the folders on the way are made too.
bool writeRawFile(AdminFixture &fx, const QByteArray &relative) {
    // Works on bytes throughout, so a name that is no UTF-8 reaches the system calls unchanged.
    QByteArray path = QFile::encodeName(fx.dataFolder());
    const QList<QByteArray> names = relative.split('/');
    // Every part but the last is a folder; EEXIST is accepted so two files in one folder (the "GBK
    // folder name" row) can both be written.
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        path += '/' + names[i];
        if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    path += '/' + names.last();
    // O_TRUNC empties a file already there, so writing a name twice leaves only the second
    // content.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // The content is the relative path as given, "new/" included; the test drops those four bytes
    // with mid(4) to get back the name it listed. A short write makes the result false.
    const bool written = ::write(fd, relative.constData(), size_t(relative.size())) == relative.size();
    // The descriptor is closed even after a short write; both the write and the close must
    // succeed.
    return ::close(fd) == 0 && written;
}

// Removes the files writeRawFile made under data/new: QTemporaryDir cannot remove a name that is no UTF-8.
void removeRawFiles(AdminFixture &fx) {
    // FTW_DEPTH visits a folder's entries before the folder, so each folder is empty when remove
    // reaches it; FTW_PHYS removes links without following them, and data/new itself goes last.
    const QByteArray top = QFile::encodeName(fx.dataFolder() + QStringLiteral("/new"));
    ::nftw(top.constData(), [](const char *path, const struct stat *, int, FTW *) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
}

// The content of a file named by its bytes; empty when there is no such file.
QByteArray rawFileContent(AdminFixture &fx, const QByteArray &relative) {
    // Joined as bytes, with no decoding of the relative name.
    const QByteArray path = QFile::encodeName(fx.dataFolder()) + '/' + relative;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return {};
    // One read of at most 512 bytes; the names written here as content are shorter.
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    // A read error or an empty file gives an empty array, the same as a missing file.
    return got > 0 ? QByteArray(buffer, got) : QByteArray();
}

// The table name is pasted into the SQL; it is only called with fixed table names.
int count(AdminFixture &fx, const QString &table) {
    return fx.db().scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

} // namespace

class ImportTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a file's base name, the names the lookup reports as known singers, and the
    // expected title and singers; no singers means the name has no layout.
    void fileNamesGiveTitleAndSingers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("singers");
        const QStringList none;
        const QStringList ldh{QStringLiteral("刘德华")};
        QTest::newRow("singer-title") << "刘德华-忘情水" << none << "忘情水" << ldh;
        QTest::newRow("singer - title") << "刘德华 - 忘情水" << none << "忘情水" << ldh;
        QTest::newRow("title(singer)") << "忘情水(刘德华)" << none << "忘情水" << ldh;
        QTest::newRow("full-width brackets") << "忘情水（刘德华）" << none << "忘情水" << ldh;
        // A leading number is dropped whether followed by a space, a dot or a dash.
        QTest::newRow("number space") << "0123 刘德华-忘情水" << none << "忘情水" << ldh;
        QTest::newRow("number dot") << "0123.刘德华 - 忘情水" << none << "忘情水" << ldh;
        QTest::newRow("number dash") << "0123-刘德华-忘情水" << none << "忘情水" << ldh;
        // Same name as the next row: a known singer on the second side decides which side is the
        // title.
        QTest::newRow("known singer second") << "忘情水-刘德华" << ldh << "忘情水" << ldh;
        // With nothing known, the first side is taken as the singer even when the words suggest
        // otherwise.
        QTest::newRow("unknown: first side") << "忘情水-刘德华" << none << "刘德华" << QStringList{"忘情水"};
        // A known singer outside the brackets outweighs the title(singer) layout.
        QTest::newRow("known singer outside brackets") << "刘德华(忘情水)" << ldh << "忘情水" << ldh;
        // Digits running into the title are kept, unlike the separate number prefix of the earlier
        // rows.
        QTest::newRow("digits in a title") << "2002年的第一场雪-刀郎" << QStringList{"刀郎"} << "2002年的第一场雪"
                                           << QStringList{"刀郎"};
        // The spaced dash splits singer from title; the later unspaced dash stays in the title.
        QTest::newRow("title after a dash in it") << "刘德华 - 忘情水-live" << none << "忘情水-live" << ldh;
        QTest::newRow("duet &") << "刘德华&陈慧琳-笨小孩" << none << "笨小孩" << QStringList{"刘德华", "陈慧琳"};
        QTest::newRow("duet 、") << "笨小孩(刘德华、陈慧琳)" << none << "笨小孩" << QStringList{"刘德华", "陈慧琳"};
        QTest::newRow("duet ,") << "刘德华,陈慧琳 - 笨小孩" << none << "笨小孩" << QStringList{"刘德华", "陈慧琳"};
        // The full-width slash also splits names.
        QTest::newRow("duet known second") << "笨小孩-刘德华／陈慧琳" << ldh << "笨小孩" << QStringList{"刘德华", "陈慧琳"};
        // A name the lookup knows is kept whole even though it contains the & separator.
        QTest::newRow("a known name with &") << "Simon & Garfunkel - The Boxer" << QStringList{"Simon & Garfunkel"}
                                             << "The Boxer" << QStringList{"Simon & Garfunkel"};
        // Three names joined by & stay one singer: only two names make a duet.
        QTest::newRow("three names: one singer") << "A&B&C-Song" << none << "Song" << QStringList{"A&B&C"};
        QTest::newRow("no layout") << "月亮代表我的心" << none << "月亮代表我的心" << none;
        QTest::newRow("number and title only") << "0123-月亮代表我的心" << none << "月亮代表我的心" << none;
        // Bracketed digits are not taken as a singer, so the name has no layout.
        QTest::newRow("digits are no singer") << "月亮代表我的心(1977)" << none << "月亮代表我的心" << none;
    }
    void fileNamesGiveTitleAndSingers() {
        QFETCH(QString, name);
        QFETCH(QStringList, known);
        QFETCH(QString, title);
        QFETCH(QStringList, singers);
        const catalogue::SongName parsed =
            catalogue::parseSongFileName(name, [&](const QString &n) { return known.contains(n); });
        QCOMPARE(parsed.title, title);
        QCOMPARE(parsed.singers, singers);
        // fits is true exactly when singers were found.
        QCOMPARE(parsed.fits, !singers.isEmpty());
    }

    // The expected language codes by script: 1 for Han, 4 for Latin, 6 for Hangul, 5 for kana.
    void titleScriptGivesTheLanguage_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("language");
        QTest::newRow("Han") << "忘情水" << 1;
        QTest::newRow("Latin") << "Yesterday Once More" << 4;
        // Han wins over Latin in a mixed title.
        QTest::newRow("Han and Latin") << "我的 Love" << 1;
        QTest::newRow("Hangul") << "사랑해요" << 6;
        // Kana wins over Han, so a Japanese title with Han characters still gives 5.
        QTest::newRow("kana with Han") << "桜の花" << 5;
        QTest::newRow("katakana") << "カラオケ" << 5;
        // A title with no letters falls back to 1.
        QTest::newRow("digits") << "1999" << 1;
    }
    void titleScriptGivesTheLanguage() {
        QFETCH(QString, title);
        QFETCH(int, language);
        QCOMPARE(catalogue::languageOfTitle(title), language);
    }

    // One import over data/new, then checks of the summary, the song and singer rows written, and
    // a second import.
    void importWritesSongsSingersDuetsAndKeys() {
        AdminFixture fx;
        // Already in the catalogue, so it is matched rather than added and is not counted in
        // singers_added.
        fx.addSinger(QStringLiteral("刀郎"), 1);
        // A picture named after a singer gets its file name stored on that singer; a singer with
        // no picture keeps an empty one.
        fx.writeFile(QStringLiteral("pic/刘德华.jpg"));
        // Seven song files in all: extensions match whatever their case (.VOB, .mpeg), the sub
        // folder is searched too, and .txt and .jpg are not songs.
        const QStringList files{
            QStringLiteral("new/刘德华-忘情水.dat"),       QStringLiteral("new/sub/0123 刘德华 - 冰雨.VOB"),
            QStringLiteral("new/月亮代表我的心(邓丽君).mpg"), QStringLiteral("new/2002年的第一场雪-刀郎.mpeg"),
            QStringLiteral("new/刘德华&陈慧琳-笨小孩.vob"),  QStringLiteral("new/Hello World.dat"),
            QStringLiteral("new/Korean Star-사랑해.vob"),    QStringLiteral("new/readme.txt"),
            QStringLiteral("new/cover.jpg")};
        for (const QString &file : files)
            fx.writeFile(file, QByteArray()); // no decoding: empty files do
        catalogue::SongImport import(fx.db(), fx.context().pinyin);
        // The first argument is the data folder: stored file names are relative to it, such as
        // "new/sub/…".
        const catalogue::ImportSummary summary = import.run(fx.dataFolder(), fx.dataFolder() + QStringLiteral("/new"));

        // files counts song files only: the nine written minus readme.txt and cover.jpg.
        QCOMPARE(summary.files, 7);
        QCOMPARE(summary.added, 7);
        QCOMPARE(summary.skipped, 0);
        QCOMPARE(summary.singers_added, 4); // 刘德华, 邓丽君, 陈慧琳, Korean Star; 刀郎 was there
        QCOMPARE(summary.duets, 1);
        // Only the file whose name has no layout is listed as having no singer.
        QCOMPARE(summary.without_singer, QStringList{QStringLiteral("new/Hello World.dat")});
        QVERIFY(!summary.cancelled);

        const QString ldh = idOf(fx, QStringLiteral("刘德华"));
        const auto song = songWithFile(fx, QStringLiteral("new/刘德华-忘情水.dat"));
        QCOMPARE(song.singer, ldh);
        QCOMPARE(song.name, QStringLiteral("忘情水"));
        // name_short holds the initials of the title's syllables: three characters give "wqs",
        // "Hello World" gives "hw".
        QCOMPARE(song.name_short, QStringLiteral("wqs"));
        QCOMPARE(song.language, 1);
        QCOMPARE(song.type, 0);
        // A new song starts with sing channel 0, music channel 1 and volume 100.
        QCOMPARE(song.sing, 0);
        QCOMPARE(song.music, 1);
        QCOMPARE(song.volume, 100);
        QCOMPARE(songWithFile(fx, QStringLiteral("new/sub/0123 刘德华 - 冰雨.VOB")).name, QStringLiteral("冰雨"));
        QCOMPARE(songWithFile(fx, QStringLiteral("new/sub/0123 刘德华 - 冰雨.VOB")).singer, ldh);
        QCOMPARE(songWithFile(fx, QStringLiteral("new/月亮代表我的心(邓丽君).mpg")).singer, idOf(fx, QStringLiteral("邓丽君")));
        QCOMPARE(songWithFile(fx, QStringLiteral("new/2002年的第一场雪-刀郎.mpeg")).singer, idOf(fx, QStringLiteral("刀郎")));
        // Digits pass into name_short as they are, followed by the initials of the six characters:
        // "2002nddycx".
        QCOMPARE(songWithFile(fx, QStringLiteral("new/2002年的第一场雪-刀郎.mpeg")).name_short, QStringLiteral("2002nddycx"));
        const auto duet = songWithFile(fx, QStringLiteral("new/刘德华&陈慧琳-笨小孩.vob"));
        // A duet stores both ids comma-joined, in the order the file name gives them, and its type
        // is 1.
        QCOMPARE(duet.singer, ldh + QLatin1Char(',') + idOf(fx, QStringLiteral("陈慧琳")));
        QCOMPARE(duet.type, 1);
        const auto latin = songWithFile(fx, QStringLiteral("new/Hello World.dat"));
        QCOMPARE(latin.singer, QString());
        QCOMPARE(latin.name, QStringLiteral("Hello World"));
        QCOMPARE(latin.name_short, QStringLiteral("hw"));
        QCOMPARE(latin.language, 4);
        QCOMPARE(songWithFile(fx, QStringLiteral("new/Korean Star-사랑해.vob")).language, 6);

        const auto singer = fx.db().queryOne(QStringLiteral("select * from singer where sg_name=?"), {QStringLiteral("刘德华")});
        QVERIFY(singer);
        QCOMPARE(singer->text(QStringLiteral("sg_name_short")), QStringLiteral("ldh"));
        // A singer the import adds gets kind 1.
        QCOMPARE(singer->integer(QStringLiteral("sg_kind")), 1);
        QCOMPARE(singer->text(QStringLiteral("sg_picfile")), QStringLiteral("刘德华.jpg"));
        QCOMPARE(fx.db().scalar(QStringLiteral("select sg_picfile from singer where sg_name=?"), {QStringLiteral("邓丽君")})
                     .toString(),
                 QString());

        // A second import finds every file in the catalogue already.
        const catalogue::ImportSummary again = import.run(fx.dataFolder(), fx.dataFolder());
        // This run covers the whole data folder, yet still finds the same 7 song files: the
        // pictures under pic are not songs.
        QCOMPARE(again.files, 7);
        QCOMPARE(again.added, 0);
        QCOMPARE(again.skipped, 7);
        QCOMPARE(again.singers_added, 0);
        QCOMPARE(count(fx, QStringLiteral("song")), 7);
        // Five singers: the four added and the one set up beforehand.
        QCOMPARE(count(fx, QStringLiteral("singer")), 5);
    }

    void aFileTheCatalogueNamesIsSkipped() {
        AdminFixture fx;
        // Stored as the forms or an older installation wrote it: backslashes, other case.
        fx.addSong(QStringLiteral("1"), QStringLiteral("老歌"), 0, QStringLiteral("\\New\\刘德华-忘情水.DAT"));
        // Same file as the stored one but for case and separators, so the import treats it as in
        // the catalogue.
        fx.writeFile(QStringLiteral("new/刘德华-忘情水.dat"), QByteArray());
        fx.writeFile(QStringLiteral("new/刘德华-冰雨.dat"), QByteArray());
        catalogue::SongImport import(fx.db(), fx.context().pinyin);
        const auto summary = import.run(fx.dataFolder(), fx.dataFolder() + QStringLiteral("/new"));
        // Only the other file is added; the song count of 2 is it plus the stored one.
        QCOMPARE(summary.added, 1);
        QCOMPARE(summary.skipped, 1);
        QCOMPARE(count(fx, QStringLiteral("song")), 2);
    }

    // Each row gives a folder to import and the problem checkFolder must report for it.
    void aFolderOutsideTheDataFolderIsRefused_data() {
        QTest::addColumn<QString>("folder"); // relative to the installation folder
        QTest::addColumn<int>("problem");
        QTest::newRow("outside") << "elsewhere" << int(catalogue::ImportFolderProblem::OutsideDataFolder);
        // The path starts inside data but resolves outside it.
        QTest::newRow("climbing out") << "data/../elsewhere" << int(catalogue::ImportFolderProblem::OutsideDataFolder);
        // A link inside data that leads out is judged by where it leads.
        QTest::newRow("link out") << "data/link" << int(catalogue::ImportFolderProblem::OutsideDataFolder);
        QTest::newRow("missing") << "data/nothing" << int(catalogue::ImportFolderProblem::Missing);
        QTest::newRow("a file") << "data/a.dat" << int(catalogue::ImportFolderProblem::NotAFolder);
    }
    void aFolderOutsideTheDataFolderIsRefused() {
        QFETCH(QString, folder);
        QFETCH(int, problem);
        AdminFixture fx;
        // The outside folder gets a song file, so a song count of 0 at the end shows nothing was
        // imported from it.
        QDir(fx.folder()).mkpath(QStringLiteral("elsewhere"));
        QFile(fx.folder() + QStringLiteral("/elsewhere/x-y.dat")).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(fx.folder() + QStringLiteral("/elsewhere"), fx.dataFolder() + QStringLiteral("/link")));
        fx.writeFile(QStringLiteral("a.dat"));
        const QString path = fx.folder() + QLatin1Char('/') + folder;
        // The enum is compared as int because the data column holds an int.
        QCOMPARE(int(catalogue::SongImport::checkFolder(fx.dataFolder(), path)), problem);

        catalogue::SongImport import(fx.db(), fx.context().pinyin);
        // run throws for each refused folder; the window below instead shows one message and
        // imports nothing.
        QVERIFY_THROWS_EXCEPTION(catalogue::ImportError, import.run(fx.dataFolder(), path));

        admin::ImportWindow window(fx.context());
        child<QLineEdit>(&window, QStringLiteral("Text_folder"))->setText(path);
        window.Command_import_Click();
        QCOMPARE(fx.messages().size(), 1);
        QCOMPARE(count(fx, QStringLiteral("song")), 0);
    }

    // A linked file that leads outside the data folder is not imported; it is listed in left_out
    // under its relative name while the ordinary file is still added.
    void aLinkLeadingOutOfTheDataFolderIsLeftOut() {
        AdminFixture fx;
        QDir(fx.folder()).mkpath(QStringLiteral("elsewhere"));
        QFile(fx.folder() + QStringLiteral("/elsewhere/a-b.dat")).open(QIODevice::WriteOnly);
        fx.writeFile(QStringLiteral("new/c-d.dat"), QByteArray());
        QVERIFY(QFile::link(fx.folder() + QStringLiteral("/elsewhere/a-b.dat"), fx.dataFolder() + QStringLiteral("/new/a-b.dat")));
        catalogue::SongImport import(fx.db(), fx.context().pinyin);
        const auto summary = import.run(fx.dataFolder(), fx.dataFolder() + QStringLiteral("/new"));
        QCOMPARE(summary.added, 1);
        QCOMPARE(summary.left_out, QStringList{QStringLiteral("new/a-b.dat")});
    }

    // Each row writes files by raw bytes, runs or dry-runs the import, then checks the stored
    // songs, the renames, the unusable names and what is left on disk.
    void namesThatAreNotUtf8AreRenamedOrListed_data() {
        QTest::addColumn<QList<QByteArray>>("files"); // under data/new, by their bytes
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<QStringList>("songs");       // the song files in the catalogue afterwards
        QTest::addColumn<QStringList>("renamed");     // to what, relative to the data folder
        QTest::addColumn<QStringList>("unusable");    // as listed
        QTest::addColumn<QList<QByteArray>>("onDisk"); // afterwards, with their first content
        // GB18030 bytes plus ".dat": not valid UTF-8.
        const QByteArray song = gbk(QStringLiteral("刘德华-忘情水")) + ".dat";
        const QByteArray folder = gbk(QStringLiteral("老歌"));
        // The name is read as GB18030, the file is renamed on disk to its UTF-8 name, and it is
        // imported under that name.
        QTest::newRow("GBK file name") << QList<QByteArray>{song} << false << QStringList{"new/刘德华-忘情水.dat"}
                                       << QStringList{"new/刘德华-忘情水.dat"} << QStringList{}
                                       << QList<QByteArray>{"刘德华-忘情水.dat"};
        // A dry run stores nothing and leaves the disk as it was, but reports the rename and one
        // song added.
        QTest::newRow("dry run") << QList<QByteArray>{song} << true << QStringList{} << QStringList{"new/刘德华-忘情水.dat"}
                                 << QStringList{} << QList<QByteArray>{song};
        // The folder is renamed once (listed with a trailing slash); of the two files under it,
        // only the one with a GB18030 name is renamed too.
        QTest::newRow("GBK folder name, renamed once")
            << QList<QByteArray>{folder + "/张学友-吻别.vob", folder + "/" + song} << false
            << QStringList{"new/老歌/刘德华-忘情水.dat", "new/老歌/张学友-吻别.vob"}
            << QStringList{"new/老歌/", "new/老歌/刘德华-忘情水.dat"} << QStringList{}
            << QList<QByteArray>{"老歌/张学友-吻别.vob", "老歌/刘德华-忘情水.dat"};
        // Bytes that are neither encoding are listed with each byte written as an escape, and the
        // file stays on disk unimported.
        QTest::newRow("neither UTF-8 nor GB18030") << QList<QByteArray>{"\xff\xfe-\x80.mpg"} << false << QStringList{}
                                                   << QStringList{} << QStringList{"new/\\xff\\xfe-\\x80.mpg"}
                                                   << QList<QByteArray>{"\xff\xfe-\x80.mpg"};
        // The UTF-8 name is another file's: that one is imported and keeps its content.
        QTest::newRow("UTF-8 name taken") << QList<QByteArray>{song, "刘德华-忘情水.dat"} << false
                                          << QStringList{"new/刘德华-忘情水.dat"} << QStringList{}
                                          << QStringList{"new/\\xc1\\xf5\\xb5\\xc2\\xbb\\xaa-\\xcd\\xfc\\xc7\\xe9\\xcb\\xae.dat"}
                                          << QList<QByteArray>{song, "刘德华-忘情水.dat"};
    }

    // The test half of the data rows above.
    void namesThatAreNotUtf8AreRenamedOrListed() {
        QFETCH(QList<QByteArray>, files);
        QFETCH(bool, dryRun);
        QFETCH(QStringList, songs);
        QFETCH(QStringList, renamed);
        QFETCH(QStringList, unusable);
        QFETCH(QList<QByteArray>, onDisk);
        ADMIN_FIXTURE(fx);
        // The guard runs on every return, including the early return of a failed QVERIFY, so the
        // raw names never outlive the test.
        const auto removeAtTheEnd = qScopeGuard([&] { removeRawFiles(fx); });
        for (const QByteArray &file : files)
            QVERIFY(writeRawFile(fx, "new/" + file));
        catalogue::SongImport import(fx.db(), fx.context().pinyin);
        const QString folder = fx.dataFolder() + QStringLiteral("/new");
        // Both calls take the same arguments and return the same summary type.
        const auto summary = dryRun ? import.dryRun(fx.dataFolder(), folder) : import.run(fx.dataFolder(), folder);

        QStringList stored;
        for (const auto &row : fx.db().query(QStringLiteral("select s_songfile from song order by s_songfile")))
            stored << row.text(QStringLiteral("s_songfile"));
        QCOMPARE(stored, songs);
        // A dry run adds nothing, yet its summary counts the one song it would add.
        QCOMPARE(summary.added, dryRun ? 1 : songs.size());
        QStringList renamedTo;
        for (const auto &name : summary.renamed)
            renamedTo << name.to;
        QCOMPARE(renamedTo, renamed);
        QStringList listed;
        for (const auto &name : summary.unusable)
            listed << name.name;
        QCOMPARE(listed, unusable);
        // A file written with content "new/" + name gives that name back after mid(4). So a
        // renamed file must still hold the content it was made with, which shows it was moved and
        // not made anew. A missing file gives empty content, which no listed name matches.
        for (const QByteArray &file : onDisk) // each file under its name, with the content it was made with
            QVERIFY2(files.contains(rawFileContent(fx, "new/" + file).mid(4)), file.constData());
    }

    // A cancelled long write (an import, the picture-folder scan) takes out what it added and
    // nothing else: a loudness measurement the staff program stores while the write shows its
    // progress (the progress dialog lets the loudness run's results in) is kept.
    void cancelLeavesTheCatalogueAsItWas_data() {
        QTest::addColumn<bool>("import");
        QTest::newRow("song import") << true;
        QTest::newRow("picture-folder scan") << false;
    }
    void cancelLeavesTheCatalogueAsItWas() {
        QFETCH(bool, import);
        AdminFixture fx;
        // A song stored before the write, so a loudness result for it can be recorded during the
        // cancelled write.
        const qint64 measured = fx.addSong(QString::number(fx.addSinger(QStringLiteral("刀郎"))), QStringLiteral("测过的歌"), 0,
                                           QStringLiteral("测过的歌.dat"));
        // 40 song files and 40 pictures, enough for several chunks of five in either write.
        for (int i = 0; i < 40; ++i) {
            fx.writeFile(QStringLiteral("new/歌手%1-歌%1.dat").arg(i), QByteArray());
            fx.writeFile(QStringLiteral("pic/歌星%1.jpg").arg(i), QByteArray());
        }
        catalogue::LoudnessStore loudness(fx.db());
        // Songs, singers and song-singer links: a cancel must bring all three back to these
        // counts.
        const QList<int> before{count(fx, QStringLiteral("song")), count(fx, QStringLiteral("singer")),
                                count(fx, QStringLiteral("song_singer"))};
        // Returning false from the progress callback cancels the write; it is first false at the
        // first report with done of 13 or more.
        const auto progress = [&](int done, int) {
            if (done < 13)
                return true; // two chunks committed, the third begun
            // The dialog lets a loudness result in, and the staff presses Cancel.
            loudness.record(measured, QStringLiteral("测过的歌.dat"), -20.5);
            return false;
        };
        // Five items to a chunk, so commits happen well before the cancel.
        const catalogue::ChunkLimits chunksOfFive{5, 60000};
        bool cancelled = false;
        if (import) {
            catalogue::SongImport songImport(fx.db(), fx.context().pinyin);
            songImport.setChunkLimits(chunksOfFive);
            // The import runs over the whole data folder, pictures included; only the song files
            // count.
            cancelled = songImport.run(fx.dataFolder(), fx.dataFolder(), progress).cancelled;
        } else {
            admin::PictureScan scan(fx.catalogue(), fx.context().pinyin);
            scan.setChunkLimits(chunksOfFive);
            cancelled = scan.run(fx.pictureFolder(), progress).cancelled;
        }
        QVERIFY(cancelled);
        const QList<int> after{count(fx, QStringLiteral("song")), count(fx, QStringLiteral("singer")),
                               count(fx, QStringLiteral("song_singer"))};
        // Equal counts mean that chunks already committed were taken out too, not only the open
        // one.
        QCOMPARE(after, before);
        // The outer optional is set because the song was measured; the inner one holds the level
        // recorded during the write.
        QCOMPARE(loudness.measurement(measured), std::optional<std::optional<double>>(-20.5));
    }

    // The room orders a song every 50 ms on its own clock, and every fourth time skips to the
    // next one, on a connection and a thread of its own, while an import of 1,200 files runs:
    // the room's writes go through between the import's chunks, not after the whole import.
    void theRoomOrdersSongsWhileAnImportRuns() {
        // A room writer on its own connection orders songs while a 1,200-file import runs; the
        // checks count its orders between the import's chunks.
        AdminFixture fx;
        const qint64 song = fx.addSong(QStringLiteral("1"), QStringLiteral("点播的歌"));
        // Twelve folders of 100 files; singer names repeat every 50, while the song number keeps
        // each file name unique.
        for (int i = 0; i < 1200; ++i)
            fx.writeFile(QStringLiteral("new/%1/歌手%2-歌%3.vob").arg(i / 100).arg(i % 50).arg(i), QByteArray());
        // The same catalogue file the fixture uses, opened anew by the room's thread.
        RoomWriter room(fx.folder() + QStringLiteral("/ktv.db"), song);
        room.start();
        const auto stopRoomAnyway = qScopeGuard([&] { // also when a check fails or the import throws
            room.stop = true;
            room.wait();
        });
        // The import starts only once the room has written at least once.
        QTRY_VERIFY_WITH_TIMEOUT(room.orders > 0, 10000); // the room is writing
        catalogue::SongImport import(fx.db(), fx.context().pinyin);
        import.setChunkLimits({50, 100});
        int reports = 0, ordersBefore = 0, ordersDuring = 0;
        const auto summary = import.run(fx.dataFolder(), fx.dataFolder(), [&](int done, int) {
            if (done == 0) // the files are found: the writing begins
                ordersBefore = room.orders;
            // Updated at each report, so after the run it holds the orders made from the first
            // report to the last.
            ordersDuring = room.orders - ordersBefore;
            ++reports; // one after each chunk
            return true;
        });
        // Stops the room before counting, so orders, skips and the vod rows stay in step.
        room.stop = true;
        room.wait();
        // Any DbError the room hit during the import fails the test, with the first message shown.
        QVERIFY2(room.failures == 0, qPrintable(room.firstError));
        QVERIFY(reports > 20);
        // About one order goes through in each pause between two chunks (31-35 in 24 chunks
        // measured); without the pauses the room got 0 or 1 in before the import ended.
        QVERIFY2(ordersDuring >= reports / 2,
                 qPrintable(QStringLiteral("%1 orders while %2 chunks were written").arg(ordersDuring).arg(reports)));
        QCOMPARE(summary.added, 1200);
        QCOMPARE(count(fx, QStringLiteral("song")), 1201);
        // Each order adds one vod row and each skip takes one off, so the table holds orders minus
        // skips.
        QCOMPARE(count(fx, QStringLiteral("vod")), room.orders - room.skips);
    }

    // Runs the command-line program three times: an import, the same import again, and a folder
    // outside the data folder.
    void commandImportsAndSaysWhatItDid() {
        AdminFixture fx;
        fx.writeFile(QStringLiteral("new/刘德华-忘情水.dat"), QByteArray());
        fx.writeFile(QStringLiteral("new/无名.dat"), QByteArray());
        const auto removeAtTheEnd = qScopeGuard([&] { removeRawFiles(fx); });
        // Two raw names: one in GB18030, renamed and imported, and one byte that is neither
        // encoding, only listed.
        QVERIFY(writeRawFile(fx, "new/" + gbk(QStringLiteral("张学友-吻别")) + ".dat"));
        QVERIFY(writeRawFile(fx, "new/\xff.dat"));
        QProcess songadmin;
        // The folder argument "data/new" is relative to this working directory.
        songadmin.setWorkingDirectory(fx.folder());
        songadmin.start(QStringLiteral(SONGADMIN_PROGRAM), {QStringLiteral("--import-songs"), QStringLiteral("data/new")});
        QVERIFY(songadmin.waitForFinished(60000));
        const QString out = QString::fromUtf8(songadmin.readAllStandardOutput());
        QCOMPARE(songadmin.exitCode(), 0);
        // Three songs: the two UTF-8 files and the renamed one; the two names with a singer give
        // the two new singers.
        QVERIFY2(out.contains(QStringLiteral("added 3 songs (0 duets) and 2 new singers")), qPrintable(out));
        // The name with no singer is listed in the output.
        QVERIFY2(out.contains(QStringLiteral("new/无名.dat")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("1 names were not UTF-8; read as GB18030 and renamed:\n"
                                             "  new/\\xd5\\xc5\\xd1\\xa7\\xd3\\xd1-\\xce\\xc7\\xb1\\xf0.dat -> new/张学友-吻别.dat\n")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("  new/\\xff.dat: the name is neither UTF-8 nor GB18030")), qPrintable(out));
        QCOMPARE(count(fx, QStringLiteral("song")), 3);

        // The same folder again: all three song files are now in the catalogue and are skipped.
        songadmin.start(QStringLiteral(SONGADMIN_PROGRAM), {QStringLiteral("--import-songs"), QStringLiteral("data/new")});
        QVERIFY(songadmin.waitForFinished(60000));
        QCOMPARE(songadmin.exitCode(), 0);
        QVERIFY(QString::fromUtf8(songadmin.readAllStandardOutput()).contains(QStringLiteral("skipped 3 files")));

        // A folder outside the data folder gives exit code 1, an error on standard error, and no
        // new songs.
        songadmin.start(QStringLiteral(SONGADMIN_PROGRAM), {QStringLiteral("--import-songs"), QStringLiteral("/")});
        QVERIFY(songadmin.waitForFinished(60000));
        QCOMPARE(songadmin.exitCode(), 1);
        QVERIFY(QString::fromUtf8(songadmin.readAllStandardError()).contains(QStringLiteral("not inside the data folder")));
        QCOMPARE(count(fx, QStringLiteral("song")), 3);
    }

    // Opens the import window from the singer form, refuses a folder outside the data folder,
    // imports data/new and checks the summary text and the singer count.
    void importWindowShowsTheSummaryAndTheGridReloads() {
        AdminFixture fx;
        fx.writeFile(QStringLiteral("new/刘德华-忘情水.dat"), QByteArray());
        fx.writeFile(QStringLiteral("new/刘德华&陈慧琳-笨小孩.vob"), QByteArray());
        const auto removeAtTheEnd = qScopeGuard([&] { removeRawFiles(fx); });
        QVERIFY(writeRawFile(fx, "new/\xff.dat"));
        admin::SingerForm form(fx.context());
        // The form's label counts singers; it starts at none.
        QCOMPARE(child<QLabel>(&form, QStringLiteral("Label5"))->text(), QStringLiteral("共有歌星0个"));
        child<QPushButton>(&form, QStringLiteral("Command_import_songs"))->click();
        auto *window = child<admin::ImportWindow>(&form, QStringLiteral("f_import_songs"));
        QVERIFY(window->isVisible());
        // The folder field starts at the data folder.
        QCOMPARE(child<QLineEdit>(window, QStringLiteral("Text_folder"))->text(), fx.dataFolder());

        // The folder dialog is replaced by this function, so the test chooses the folder.
        window->chooseFolder = [&](QWidget *, const QString &) { return std::optional<QString>(QStringLiteral("/")); };
        window->Command_browse_Click(); // outside the data folder: refused, the field keeps its folder
        QCOMPARE(fx.messages().size(), 1);
        QCOMPARE(child<QLineEdit>(window, QStringLiteral("Text_folder"))->text(), fx.dataFolder());

        window->chooseFolder = [&](QWidget *, const QString &) { return std::optional<QString>(fx.dataFolder() + "/new"); };
        window->Command_browse_Click();
        child<QPushButton>(window, QStringLiteral("Command_import"))->click();
        // Still only the refusal's message: a successful import writes its summary into the text
        // field instead.
        QCOMPARE(fx.messages().size(), 1);
        const QString summary = child<QPlainTextEdit>(window, QStringLiteral("Text_summary"))->toPlainText();
        // Two songs, one of them a duet, and the two duet singers as new singers.
        QVERIFY2(summary.contains(QStringLiteral("新增歌曲 2 首 (其中对唱 1 首), 新增歌星 2 位")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("\n    new/\\xff.dat: 名字既不是 UTF-8 也不是 GB18030 编码")), qPrintable(summary));
        // The singer form reloads after the import, so its label shows the two singers added.
        QCOMPARE(child<QLabel>(&form, QStringLiteral("Label5"))->text(), QStringLiteral("共有歌星2个"));
    }
};

QTEST_MAIN(ImportTest)
#include "tst_import.moc"
