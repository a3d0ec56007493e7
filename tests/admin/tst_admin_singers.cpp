// The staff program's start-up and its singer window: records, current row, hide rule,
// search, picture choice and the picture-folder scan, on a real catalogue file.
#include "admin_fixture.h"

#include "admin/picture_scan.h"
#include "admin/singer_form.h"
#include "admin/song_form.h"

#include <QAbstractItemModelTester>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTextStream>

// Qt Test case class for the singer window; each private slot runs as one test, and a slot ending
// in _data supplies the rows its same-named slot reads with QFETCH.
class SingerFormTest : public QObject {
    Q_OBJECT

    static QString gridName(admin::SingerForm &form, int row) {
        // Column 1 of the grid model holds the singer name. The tests compare it with names they
        // added or with the Text_name field after a search.
        auto *grid = child<QTableView>(&form, QStringLiteral("DataGrid1"));
        return grid->model()->index(row, 1).data().toString();
    }
    // Returns -1 when the grid has no current index, as a default QModelIndex reports row -1.
    static int currentRow(admin::SingerForm &form) {
        return child<QTableView>(&form, QStringLiteral("DataGrid1"))->currentIndex().row();
    }
    // Writes straight into the line edit with setText; the form reads these fields when a button
    // slot is called, so no key events are needed.
    static void type(admin::SingerForm &form, const QString &control, const QString &text) {
        child<QLineEdit>(&form, control)->setText(text);
    }
    // Reads names from the catalogue itself rather than the grid, so results are checked against
    // stored records; expected lists must follow this query's ordering.
    static QStringList singerNames(AdminFixture &fx) {
        QStringList names;
        for (const auto &row : fx.db().query(QStringLiteral("select sg_name from singer order by sg_name")))
            names << row.value(0).toString();
        return names;
    }

private slots:
    // The first two rows differ only in whether setup.ini exists or holds just a newline. The
    // third has a non-empty setup.ini but no catalogue, so the single message must name ktv.db
    // instead.
    void startupFailureIsOneMessageNamingTheFile_data() {
        QTest::addColumn<QByteArray>("setupIni"); // empty: no file at all
        QTest::addColumn<bool>("withCatalogue");
        QTest::addColumn<QString>("named");
        QTest::newRow("no setup.ini") << QByteArray() << true << "setup.ini";
        QTest::newRow("empty setup.ini") << QByteArray("\n") << true << "setup.ini";
        QTest::newRow("no catalogue") << QByteArray("data|0|x\n") << false << "ktv.db";
    }
    // Start-up must fail with exactly one user message, and that message has to name the file that
    // caused it.
    void startupFailureIsOneMessageNamingTheFile() {
        QFETCH(QByteArray, setupIni);
        QFETCH(bool, withCatalogue);
        QFETCH(QString, named);
        QTemporaryDir dir;
        // An empty byte array leaves setup.ini unwritten, so the "no setup.ini" row sees a missing
        // file rather than an empty one.
        if (!setupIni.isEmpty()) {
            QFile ini(dir.filePath(QStringLiteral("setup.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(setupIni);
        }
        // Output from catalogue creation goes into a string that is never checked, keeping it out
        // of the test log.
        QString ignored;
        QTextStream err(&ignored);
        if (withCatalogue)
            QCOMPARE(admin::createCatalogueCommand(dir.path(), err), 0);
        admin::RecordingNotifier notifier;
        admin::FixedFileChooser files;
        QVERIFY(!admin::startAdmin(dir.path(), notifier, files));
        QCOMPARE(notifier.messages.size(), 1);
        QVERIFY2(notifier.messages[0].contains(named), qPrintable(notifier.messages[0]));
    }

    // A second call on the same folder must return 1 and report ktv.db, not replace it. The first
    // call returns 0 and writes nothing to the error stream.
    void createCatalogueRefusesAnExistingFile() {
        QTemporaryDir dir;
        QString errors;
        QTextStream err(&errors);
        QCOMPARE(admin::createCatalogueCommand(dir.path(), err), 0);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("ktv.db"))));
        QVERIFY(errors.isEmpty());
        QCOMPARE(admin::createCatalogueCommand(dir.path(), err), 1);
        QVERIFY(errors.contains(QStringLiteral("ktv.db")));
    }

    // Runs add, correct and delete on one form over a two-singer catalogue and checks which grid
    // row is current after each step.
    void addCorrectDeleteKeepTheExpectedCurrentRow() {
        ADMIN_FIXTURE(fx);
        fx.addSinger(QStringLiteral("老歌手"));
        fx.addSinger(QStringLiteral("中歌手"));
        admin::SingerForm form(fx.context());
        // The model tester watches the grid model through every insert, update and removal below
        // and turns any inconsistency into a QtTest failure.
        QAbstractItemModelTester modelCheck(child<QTableView>(&form, QStringLiteral("DataGrid1"))->model(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(form.windowTitle(), QStringLiteral("歌星管理"));
        // The count label tracks the number of singer records: 2 here, and 3 after the add.
        QCOMPARE(child<QLabel>(&form, QStringLiteral("Label5"))->text(), QStringLiteral("共有歌星2个"));

        // The single quotes check that names and short names are stored exactly as typed.
        type(form, QStringLiteral("Text_name"), QStringLiteral("O'Neil"));
        type(form, QStringLiteral("Text_name_short"), QStringLiteral("O'N"));
        type(form, QStringLiteral("Text_picfile"), QStringLiteral("o.jpg"));
        // Radio button Option1_1 is stored as sg_kind 2 and Option1_2 as 3 below, so button index
        // i becomes kind i+1.
        child<QRadioButton>(&form, QStringLiteral("Option1_1"))->setChecked(true);
        form.Command_add_Click();
        // The new singer becomes current at row 0, because the grid lists newest records first.
        QCOMPARE(currentRow(form), 0);
        QCOMPARE(gridName(form, 0), QStringLiteral("O'Neil"));
        const auto added = fx.db().queryOne(QStringLiteral("select * from singer where sg_name=?"), {QStringLiteral("O'Neil")});
        QVERIFY(added);
        QCOMPARE(added->integer(QStringLiteral("sg_kind")), 2);
        QCOMPARE(added->text(QStringLiteral("sg_name_short")), QStringLiteral("O'N"));
        QCOMPARE(added->integer(QStringLiteral("sg_hide")), 0);
        QCOMPARE(child<QLabel>(&form, QStringLiteral("Label5"))->text(), QStringLiteral("共有歌星3个"));

        // Correct the middle row: it stays current.
        child<QTableView>(&form, QStringLiteral("DataGrid1"))->selectRow(1);
        // Selecting a row loads that record into the edit fields, which the correction below then
        // changes.
        QCOMPARE(child<QLineEdit>(&form, QStringLiteral("Text_name"))->text(), QStringLiteral("中歌手"));
        type(form, QStringLiteral("Text_name"), QStringLiteral("中'歌手"));
        child<QRadioButton>(&form, QStringLiteral("Option1_2"))->setChecked(true);
        form.Command_cor_Click();
        QCOMPARE(currentRow(form), 1);
        QCOMPARE(gridName(form, 1), QStringLiteral("中'歌手"));
        QCOMPARE(fx.db().scalar(QStringLiteral("select sg_kind from singer where sg_name=?"), {QStringLiteral("中'歌手")}).toInt(), 3);

        // Delete it: the first row is current, its songs stay.
        fx.addSong(QString::number(fx.catalogue().singerIdByName(QStringLiteral("中'歌手")).value()), QStringLiteral("歌"));
        // Deleting moves the current row to 0. The song whose list holds the deleted singer's id
        // remains, so the song count stays 1.
        form.Command_del_Click();
        QCOMPARE(currentRow(form), 0);
        QCOMPARE(singerNames(fx), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("老歌手")}));
        QCOMPARE(fx.db().scalar(QStringLiteral("select count(*) from song")).toInt(), 1);
    }

    // Kind 7 has no radio button, the short name is null and the picture file does not exist. The
    // form must still show the record, and a correction must not rewrite the kind.
    void oddRowsShowWithoutFailing() {
        ADMIN_FIXTURE(fx);
        const qint64 id = fx.addSinger(QStringLiteral("怪"), 7, QStringLiteral("missing.jpg"));
        fx.db().execute(QStringLiteral("update singer set sg_name_short=null where sg_id=?"), {id});
        admin::SingerForm form(fx.context());
        // The kind buttons are Option1_0 to Option1_2, and none may be checked for kind 7.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!child<QRadioButton>(&form, QStringLiteral("Option1_%1").arg(i))->isChecked());
        QVERIFY(child<QLineEdit>(&form, QStringLiteral("Text_name_short"))->text().isEmpty());
        QVERIFY(child<QLabel>(&form, QStringLiteral("Image1"))->pixmap().isNull());
        QCOMPARE(child<QLineEdit>(&form, QStringLiteral("Text_picfile"))->text(), QStringLiteral("missing.jpg"));
        form.Command_cor_Click(); // a correction keeps the kind it cannot show
        QCOMPARE(fx.db().scalar(QStringLiteral("select sg_kind from singer where sg_id=?"), {id}).toInt(), 7);
    }

    // Checks the hide rule against a solo singer, a duet listed as "a,b", an empty singer list and
    // a non-numeric list "abc,". The two odd lists must not raise a message.
    void hideRuleSurvivesOddSingerLists() {
        ADMIN_FIXTURE(fx);
        const qint64 solo = fx.addSinger(QStringLiteral("solo"));
        const qint64 a = fx.addSinger(QStringLiteral("a"));
        const qint64 b = fx.addSinger(QStringLiteral("b"));
        const qint64 idle = fx.addSinger(QStringLiteral("idle"));
        fx.addSong(QString::number(solo), QStringLiteral("1"));
        fx.addSong(QStringLiteral("%1,%2").arg(a).arg(b), QStringLiteral("2"), 1);
        fx.addSong(QString(), QStringLiteral("3"));
        fx.addSong(QStringLiteral("abc,"), QStringLiteral("4"));
        fx.db().execute(QStringLiteral("update singer set sg_hide=1 where sg_id=?"), {solo});
        admin::SingerForm form(fx.context());
        auto *check = child<QCheckBox>(&form, QStringLiteral("Check_hide"));
        // The checkbox starts checked because one singer already has sg_hide set to 1.
        QVERIFY(check->isChecked()); // some singer is hidden already
        form.Command_hide_Click();
        QVERIFY(fx.messages().isEmpty());
        auto hidden = [&](qint64 id) {
            return fx.db().scalar(QStringLiteral("select sg_hide from singer where sg_id=?"), {id}).toInt();
        };
        // Idle has no songs, so it is hidden. Singers a and b appear only inside the duet list and
        // stay visible.
        QCOMPARE(hidden(idle), 1);
        QCOMPARE(hidden(a), 0);
        QCOMPARE(hidden(b), 0);
        QCOMPARE(hidden(solo), 1); // a singer with songs keeps the flag it had
        // With the box unchecked, the same button clears the flag on every singer, including solo.
        check->setChecked(false);
        form.Command_hide_Click();
        QCOMPARE(fx.db().scalar(QStringLiteral("select sum(sg_hide) from singer")).toInt(), 0);
    }

    // Singers are added Bob, Ann, bob, Anna, giving the row order in the comment below. For
    // example, from row 0 with "Ann", the search starts at row 1 (bob) and matches row 2; Anna at
    // row 0 is never tested. From row 2, "bob" fails on row 3 (Bob) and lands on row 0 without
    // wrapping round to row 1.
    void searchStartsAfterTheCurrentRow_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        // Grid rows, newest first: 0 Anna, 1 bob, 2 Ann, 3 Bob
        QTest::newRow("next match") << 0 << "Ann" << 2;
        QTest::newRow("case-sensitive") << 0 << "Bob" << 3;
        QTest::newRow("no wrap: first row") << 2 << "bob" << 0;
        QTest::newRow("empty text: next row") << 1 << "" << 2;
        QTest::newRow("from the last row: first row") << 3 << "" << 0;
        QTest::newRow("nothing: first row") << 1 << "Zed" << 0;
    }
    // Besides the current row, the test checks that Text_name was reloaded from the row the search
    // landed on.
    void searchStartsAfterTheCurrentRow() {
        QFETCH(int, current);
        QFETCH(QString, text);
        QFETCH(int, found);
        ADMIN_FIXTURE(fx);
        for (const char *name : {"Bob", "Ann", "bob", "Anna"})
            fx.addSinger(QString::fromUtf8(name));
        admin::SingerForm form(fx.context());
        child<QTableView>(&form, QStringLiteral("DataGrid1"))->selectRow(current);
        type(form, QStringLiteral("Text_search"), text);
        form.Command_search_Click();
        QCOMPARE(currentRow(form), found);
        QCOMPARE(child<QLineEdit>(&form, QStringLiteral("Text_name"))->text(), gridName(form, found));
    }

    // On an empty catalogue, search and the song button together produce exactly one message, and
    // no song window is created.
    void searchAndSongButtonOnAnEmptyList() {
        ADMIN_FIXTURE(fx);
        admin::SingerForm form(fx.context());
        form.Command_search_Click();
        form.Command_song_Click();
        QVERIFY(!form.songForm());
        QCOMPARE(fx.messages().size(), 1);
    }

    // The two Chinese characters become the letters "zs". The space and "A.b" are kept as typed.
    void convertBuildsTheSingerKey() {
        ADMIN_FIXTURE(fx);
        admin::SingerForm form(fx.context());
        type(form, QStringLiteral("Text_name"), QStringLiteral("张三 A.b"));
        form.Command_convert_Click();
        QCOMPARE(child<QLineEdit>(&form, QStringLiteral("Text_name_short"))->text(), QStringLiteral("zs A.b"));
    }

    void folderScan_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("singers"); // every singer afterwards, by name
        // "name=key" of each scanned singer: pinyin initials of Chinese characters, others as they are
        QTest::addColumn<QStringList>("keys");
        // The .jpg extension matches in any letter case, and the name is the file name without it.
        QTest::newRow("new names, any case of .jpg")
            << QStringList{"张三.jpg", "X.JPG", "y.Jpg"} << QStringList{} << QStringList{"X", "y", "张三"}
            << QStringList{"张三=zs", "X=X", "y=y"};
        // Only names ending in .jpg are scanned, so .jpeg, .png, .gif and "c.jpg.txt" add nothing.
        QTest::newRow("other kinds ignored") << QStringList{"a.gif", "b.jpeg", "c.jpg.txt", "d.png"} << QStringList{}
                                             << QStringList{} << QStringList{};
        // The singer name stops at the first dot, so "A.B.jpg" yields "A".
        QTest::newRow("name before the first dot") << QStringList{"A.B.jpg"} << QStringList{} << QStringList{"A"}
                                                   << QStringList{"A=A"};
        // An existing name blocks a file even when only the case differs: Ann.jpg against "ann",
        // bob.jpg against "Bob".
        QTest::newRow("existing names skipped") << QStringList{"Ann.jpg", "bob.jpg"} << QStringList{"ann", "Bob"}
                                                << QStringList{"ann", "Bob"} << QStringList{};
        QTest::newRow("quote kept") << QStringList{"O'Neil.jpg"} << QStringList{} << QStringList{"O'Neil"}
                                    << QStringList{"O'Neil=O'Neil"};
    }
    // Scans a picture folder filled from the data row, then checks every stored field of each
    // added singer. A second scan must change nothing.
    void folderScan() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, singers);
        QFETCH(QStringList, keys);
        ADMIN_FIXTURE(fx);
        for (const QString &name : existing)
            fx.addSinger(name);
        for (const QString &file : files)
            fx.writeFile(QStringLiteral("pic/") + file);
        admin::SingerForm form(fx.context());
        form.Command_autoadd_Click();
        QCOMPARE(singerNames(fx), singers);
        // The scan button must be usable again once the scan ends.
        QVERIFY(child<QPushButton>(&form, QStringLiteral("Command_autoadd"))->isEnabled());
        QCOMPARE(child<QLabel>(&form, QStringLiteral("Label5"))->text(), QStringLiteral("共有歌星%1个").arg(singers.size()));
        QStringList scannedKeys;
        // Singers added through the fixture here carry no picture file, so this query returns only
        // scanned rows. Each stores its file name as found, kind 1 and not hidden.
        for (const auto &row : fx.db().query(QStringLiteral("select * from singer where sg_picfile is not null"))) {
            QVERIFY(files.contains(row.text(QStringLiteral("sg_picfile"))));
            QCOMPARE(row.integer(QStringLiteral("sg_kind")), 1);
            QCOMPARE(row.integer(QStringLiteral("sg_hide")), 0);
            scannedKeys << row.text(QStringLiteral("sg_name")) + QLatin1Char('=') + row.text(QStringLiteral("sg_name_short"));
        }
        // Both lists are sorted because the query above sets no order.
        scannedKeys.sort();
        keys.sort();
        QCOMPARE(scannedKeys, keys);
        form.Command_autoadd_Click(); // a second scan adds nothing
        QCOMPARE(singerNames(fx), singers);
        QVERIFY(fx.messages().isEmpty());
    }

    // With the picture folder removed, a scan adds no singer and shows no message.
    void folderScanWithoutPictureFolderChangesNothing() {
        ADMIN_FIXTURE(fx);
        QVERIFY(QDir(fx.pictureFolder()).removeRecursively());
        admin::SingerForm form(fx.context());
        form.Command_autoadd_Click();
        QVERIFY(singerNames(fx).isEmpty());
        QVERIFY(fx.messages().isEmpty());
    }

    // The progress callback receives the count done, and returning false stops the scan. Here it
    // stops once two files are done, yet no singer at all may be written.
    void cancelledScanWritesNothing() {
        ADMIN_FIXTURE(fx);
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            fx.writeFile(QStringLiteral("pic/") + QString::fromUtf8(name));
        admin::PictureScan scan(fx.catalogue(), fx.context().pinyin);
        const auto outcome = scan.run(fx.pictureFolder(), [](int done, int) { return done < 2; });
        QVERIFY(outcome.cancelled);
        QVERIFY(singerNames(fx).isEmpty());
    }

    // Files inside data/pic are stored relative to it, with ".." resolved. Files outside are
    // copied in, and a taken name gets " (2)" before the extension.
    void browseStoresANameInsideThePictureFolder_data() {
        QTest::addColumn<QString>("chosen"); // relative to the installation folder
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("copiedTo"); // empty: nothing copied
        QTest::newRow("in the folder") << "data/pic/a.jpg" << "a.jpg" << "";
        QTest::newRow("in a subfolder") << "data/pic/sub/b.jpg" << "sub/b.jpg" << "";
        QTest::newRow("through ..") << "data/pic/sub/../a.jpg" << "a.jpg" << "";
        QTest::newRow("outside: copied") << "elsewhere/c.jpg" << "c.jpg" << "data/pic/c.jpg";
        QTest::newRow("outside, name taken") << "elsewhere/a.jpg" << "a (2).jpg" << "data/pic/a (2).jpg";
    }
    // Real 4x4 JPG files are written so that Image1 can load a pixmap. The file chooser returns
    // the path from the data row.
    void browseStoresANameInsideThePictureFolder() {
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        QFETCH(QString, copiedTo);
        ADMIN_FIXTURE(fx);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QDir(fx.folder()).mkpath(QStringLiteral("elsewhere"));
        QDir(fx.folder()).mkpath(QStringLiteral("data/pic/sub"));
        for (const char *file : {"data/pic/a.jpg", "data/pic/sub/b.jpg", "elsewhere/c.jpg", "elsewhere/a.jpg"})
            QVERIFY(image.save(fx.folder() + QLatin1Char('/') + QString::fromUtf8(file), "JPG"));
        admin::SingerForm form(fx.context());
        fx.files_.answer = fx.folder() + QLatin1Char('/') + chosen;
        form.Command_open_Click();
        // The chooser must be opened at the picture folder.
        QCOMPARE(fx.files_.asked_folder, fx.pictureFolder());
        QCOMPARE(child<QLineEdit>(&form, QStringLiteral("Text_picfile"))->text(), stored);
        QVERIFY(!child<QLabel>(&form, QStringLiteral("Image1"))->pixmap().isNull());
        if (!copiedTo.isEmpty())
            QVERIFY(QFile::exists(fx.folder() + QLatin1Char('/') + copiedTo));
        QVERIFY(fx.messages().isEmpty());

        // An empty answer stands for a cancelled dialog, and the stored name from the first choice
        // must stay.
        fx.files_.answer.reset(); // cancelling changes nothing
        form.Command_open_Click();
        QCOMPARE(child<QLineEdit>(&form, QStringLiteral("Text_picfile"))->text(), stored);
    }
};

// QTEST_MAIN creates the application object that the widgets need, then runs every private slot in
// order.
QTEST_MAIN(SingerFormTest)
#include "tst_admin_singers.moc"
