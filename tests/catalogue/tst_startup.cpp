// setup.ini reading and the start-up of an installation: every failure names its file.

#include "catalogue_fixture.h"

#include "catalogue/settings.h"
#include "catalogue/startup.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QUuid>

#include <chrono>
#include <optional>

using namespace catalogue;

namespace {

// Overwrites any earlier file with the bytes. A failed open is recorded as a test failure and
// returns from this helper only, so the calling test goes on with the file missing.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The settings reader must turn these legacy Chinese bytes back into the same text, as the
// "GB18030 bytes" row checks.
QByteArray gb18030(const QString &text) {
    QStringEncoder encoder("GB18030");
    return encoder(text);
}

// A second connection to a catalogue that holds an exclusive transaction while it lives, as
// another program writing it would. In exclusive locking mode it keeps even a write-ahead-log
// catalogue's readers out.
class LockHolder {
public:
    LockHolder(const QString &file, bool exclusiveMode)
        : name_(QStringLiteral("holder-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        if (exclusiveMode)
            QVERIFY(q.exec(QStringLiteral("pragma locking_mode = exclusive")));
        QVERIFY(q.exec(QStringLiteral("begin exclusive")));
        QVERIFY2(q.exec(QStringLiteral("update singer set sg_hide = 0")), qPrintable(q.lastError().text()));
    }
    // The rollback leaves the catalogue as it was. The inner block drops the QSqlDatabase handle
    // before removeDatabase, which Qt expects to find no live handle to the connection. Passing
    // false fetches the connection without reopening it.
    ~LockHolder() {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            QSqlQuery(db).exec(QStringLiteral("rollback"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }

private:
    QString name_;
};

// Makes `folder` read-only while it lives (nothing when `folder` is empty).
class ReadOnlyFolder {
public:
    // With only owner read and execute, the folder's files can still be listed and opened, but no
    // new file, such as a journal or a write-ahead log, can be created beside the catalogue.
    explicit ReadOnlyFolder(const QString &folder) : folder_(folder) {
        if (!folder_.isEmpty())
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Write permission is given back so that QTemporaryDir can delete the folder and its files
    // afterwards.
    ~ReadOnlyFolder() {
        if (!folder_.isEmpty())
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // True when this user can write into the folder all the same.
    bool writesAnyway() const {
        if (folder_.isEmpty())
            return false;
        // Actually creating a file is the only sure check: a user such as root ignores the
        // permission bits, and then the read-only row has nothing to test. The probe is removed
        // again either way.
        QFile probe(folder_ + QStringLiteral("/probe"));
        const bool wrote = probe.open(QIODevice::WriteOnly);
        probe.remove();
        return wrote;
    }

private:
    QString folder_;
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Fields are split on '|' from the first line only and kept with their spaces. `required` is
    // how many fields the caller needs, and `error` is a fragment that the refusal message must
    // contain.
    void settingsFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("required");
        QTest::addColumn<QStringList>("fields"); // folder, channel, shutdown; empty when refused
        QTest::addColumn<QString>("error");
        QTest::newRow("four fields, the fourth ignored")
            << QByteArray("D:\\ktv\\data |0|abc|extra\nsecond|line|here") << 3
            << QStringList{"D:\\ktv\\data ", "0", "abc"} << "";
        // The "\r\n" ending must not stay on the last field: "guanji" comes back without a
        // trailing carriage return.
        QTest::newRow("lower-case shutdown word kept as written")
            << QByteArray("/srv/songs|1|guanji\r\n") << 3 << QStringList{"/srv/songs", "1", "guanji"} << "";
        QTest::newRow("GB18030 bytes") << gb18030(QStringLiteral("D:\\歌曲|2|gj")) << 3
                                       << QStringList{"D:\\歌曲", "2", "gj"} << "";
        QTest::newRow("UTF-8 with byte order mark") << QByteArray("\xEF\xBB\xBF/srv/歌曲|0|x") << 3
                                                    << QStringList{"/srv/歌曲", "0", "x"} << "";
        // With one field required, a file holding only the folder is accepted, and the channel and
        // shutdown fields come back empty.
        QTest::newRow("staff program needs the folder only") << QByteArray("/srv/songs") << 1
                                                             << QStringList{"/srv/songs", "", ""} << "";
        QTest::newRow("empty file") << QByteArray() << 1 << QStringList{} << "empty";
        QTest::newRow("empty first line") << QByteArray("\n/srv|0|x") << 1 << QStringList{} << "empty";
        // Two fields against three required: the message must give the count it found, "2 field".
        QTest::newRow("too few fields") << QByteArray("/srv/songs|0") << 3 << QStringList{} << "2 field";
    }
    // Each row takes one of two branches. An accepted file must have no expected error and exactly
    // the three fields. A StartupError must be expected, contain its fragment, and name setup.ini.
    void settingsFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, required);
        QFETCH(QStringList, fields);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("setup.ini"));
        writeFile(path, bytes);
        try {
            const Settings s = readSettings(path, required);
            QVERIFY2(error.isEmpty(), "a faulty file was accepted");
            QCOMPARE((QStringList{s.data_folder, s.channel_mode, s.shutdown_word}), fields);
        } catch (const StartupError &e) {
            QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(error) && e.message().contains(QStringLiteral("setup.ini")), qPrintable(e.message()));
        }
    }

    // From these rows, "0" reads as 0, both "1" and "2" read as 1, and a word that is not a number
    // reads as 0.
    void channelModeReadsAsNumber_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("mode");
        QTest::newRow("0 original vocal") << "0" << 0;
        QTest::newRow("1 accompaniment") << "1" << 1;
        QTest::newRow("2 accompaniment too") << "2" << 1;
        QTest::newRow("not a number") << "vocal" << 0;
    }
    void channelModeReadsAsNumber() {
        QFETCH(QString, field);
        QFETCH(int, mode);
        QCOMPARE(channelModeNumber(field), mode);
    }

    // Backslashes become slashes, and the name is joined to the folder with '/', so "\\01.dat"
    // gives "/srv/data//01.dat". "a/../01.dat" is kept as written because it never leaves the
    // folder. Names that climb above the folder give an empty path. Pictures resolve under pic, so
    // "..\\01.vob" is refused even though it would stay inside data.
    void storedNamesStayInsideTheirFolder_data() {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("path");
        QTest::newRow("song") << false << "songs\\01.vob" << "/srv/data/songs/01.vob";
        QTest::newRow("song with a leading backslash") << false << "\\01.dat" << "/srv/data//01.dat";
        QTest::newRow("song up and down again") << false << "a/../01.dat" << "/srv/data/a/../01.dat";
        QTest::newRow("song out of the folder") << false << "..\\..\\etc\\passwd" << "";
        QTest::newRow("song out behind a leading slash") << false << "/../x.dat" << "";
        QTest::newRow("picture") << true << "张三.jpg" << "/srv/data/pic/张三.jpg";
        QTest::newRow("picture out of pic") << true << "..\\01.vob" << "";
    }
    void storedNamesStayInsideTheirFolder() {
        QFETCH(bool, picture);
        QFETCH(QString, stored);
        QFETCH(QString, path);
        const QString folder = QStringLiteral("/srv/data");
        // ignoreMessage makes the row fail if the "refused the file name" warning never comes, and
        // keeps that warning out of the output.
        if (path.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused the file name")));
        QCOMPARE(picture ? picturePath(folder, stored) : dataPath(folder, stored), path);
    }

    void startUpFailuresNameTheFile_data() {
        QTest::addColumn<QString>("setup");    // empty: no setup.ini
        QTest::addColumn<QString>("catalogue"); // "none", "text", "empty", "plain", "version", "good"
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("problem");
        // With no setup.ini, the failure must name setup.ini even though the catalogue beside it
        // is good.
        QTest::newRow("setup.ini missing") << "" << "good" << "setup.ini" << "missing";
        QTest::newRow("ktv.db missing") << "/srv|0|x" << "none" << "ktv.db" << "missing";
        QTest::newRow("a text file named ktv.db") << "/srv|0|x" << "text" << "ktv.db" << "not a database";
        QTest::newRow("an empty ktv.db") << "/srv|0|x" << "empty" << "ktv.db" << "empty";
        QTest::newRow("a database of something else") << "/srv|0|x" << "plain" << "ktv.db" << "not a song catalogue";
        // "version 7" matches the user_version that the "version" setup writes below.
        QTest::newRow("another schema version") << "/srv|0|x" << "version" << "ktv.db" << "version 7";
        QTest::newRow("held by another connection") << "/srv|0|x" << "held" << "ktv.db" << "locked by another program";
        QTest::newRow("held in exclusive locking mode") << "/srv|0|x" << "held exclusive" << "ktv.db"
                                                        << "locked by another program";
        // A folder named ktv.db-wal stands where SQLite would put its log. The message must name
        // that file, not ktv.db.
        QTest::newRow("a folder where the write-ahead log goes") << "/srv|0|x" << "wal folder" << "ktv.db-wal"
                                                                 << "is a folder";
        QTest::newRow("a read-only folder") << "/srv|0|x" << "read-only folder" << "ktv.db" << "read-only";
    }
    // Each row writes setup.ini when given, builds ktv.db by its kind, and may then hold a lock or
    // make the folder read-only. Opening must then throw a StartupError whose message holds both
    // the file name and the problem.
    void startUpFailuresNameTheFile() {
        QFETCH(QString, setup);
        QFETCH(QString, catalogue);
        QFETCH(QString, named);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        if (!setup.isEmpty())
            writeFile(dir.filePath(QStringLiteral("setup.ini")), setup.toUtf8());
        const QString db = dir.filePath(QStringLiteral("ktv.db"));
        if (catalogue == QLatin1String("text"))
            writeFile(db, QByteArray("This is not a catalogue, only some text.\n").repeated(20));
        else if (catalogue == QLatin1String("empty"))
            writeFile(db, QByteArray());
        else if (catalogue == QLatin1String("plain"))
            Database::openForCreate(db)->execute(QStringLiteral("create table t(x)"));
        else if (catalogue != QLatin1String("none")) {
            // Every remaining kind starts from a full catalogue; the lock holders need its singer
            // table for their update.
            createCatalogue(db);
            if (catalogue == QLatin1String("version"))
                Database::openForCreate(db)->execute(QStringLiteral("pragma user_version = 7"));
        }
        // Held in an optional so that the lock lasts through openInstallation and is released when
        // the test function returns.
        std::optional<LockHolder> holder;
        if (catalogue == QLatin1String("held")) {
            // A catalogue in rollback-journal mode: an exclusive transaction keeps every reader out.
            Database::openForCreate(db)->query(QStringLiteral("pragma journal_mode = delete"));
            holder.emplace(db, false);
        } else if (catalogue == QLatin1String("held exclusive")) {
            holder.emplace(db, true); // write-ahead log, but the holder keeps the file to itself
        } else if (catalogue == QLatin1String("wal folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ktv.db-wal")));
        }
        // An empty path makes the guard do nothing for every other row. Being declared after the
        // holder, it restores permissions before the holder rolls back.
        ReadOnlyFolder readOnly(catalogue == QLatin1String("read-only folder") ? dir.path() : QString());
        if (readOnly.writesAnyway())
            QSKIP("Folder permissions do not stop this user's writes (root); the row with a folder in the "
                  "write-ahead log's place covers the same failure.");
        try {
            // Three fields are required here, and a 200 ms duration is given, where the call in
            // madeCatalogueOpensWithItsPinyinTable passes none.
            openInstallation(dir.path(), 3, std::chrono::milliseconds(200));
            QFAIL("a broken installation was opened");
        } catch (const StartupError &e) {
            QVERIFY2(e.message().contains(named) && e.message().contains(problem), qPrintable(e.message()));
            // A locked, empty or foreign catalogue must not be reported as corrupt. Only the text
            // row may use the words "not a database".
            if (catalogue != QLatin1String("text")) // only a file that is no database is called one
                QVERIFY2(!e.message().contains(QStringLiteral("not a database")), qPrintable(e.message()));
        }
    }

    // A newly made catalogue already holds the pinyin table: "张" reads "zhang", "绿" reads "lv"
    // with ü written v, and there are more than 40000 rows.
    void madeCatalogueOpensWithItsPinyinTable() {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("setup.ini")), "/srv/songs|0|gj");
        createCatalogue(dir.filePath(QStringLiteral("ktv.db")));
        const Installation installation = openInstallation(dir.path(), 3);
        QCOMPARE(installation.settings.data_folder, QStringLiteral("/srv/songs"));
        QCOMPARE(installation.db->scalar(QStringLiteral("select spell from spell where word = ?"), {QStringLiteral("张")}),
                 QVariant(QStringLiteral("zhang")));
        QCOMPARE(installation.db->scalar(QStringLiteral("select spell from spell where word = ?"), {QStringLiteral("绿")}),
                 QVariant(QStringLiteral("lv")));
        QVERIFY(installation.db->scalar(QStringLiteral("select count(*) from spell")).toInt() > 40000);
    }

    // createCatalogue must refuse a file that already exists, throw StartupError, and leave its
    // bytes untouched.
    void creatingOverAnExistingFileChangesNothing() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ktv.db"));
        writeFile(file, "keep me");
        QVERIFY_THROWS_EXCEPTION(StartupError, createCatalogue(file));
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
