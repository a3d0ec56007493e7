// The song window: the singer's grid with duets both ways, the count line, the duet picker,
// the missing-file check, and add / correct / delete / search of song records.
#include "admin_fixture.h"

#include "admin/preview_player.h"
#include "admin/singer_form.h"
#include "admin/song_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace {

// The singer window with `singer` current, and its song window.
struct Windows {
    // Builds the singer window, makes the row whose column 0 equals the given id current, and
    // clicks the song button. songs is whatever window that click produced, and it stays null if
    // none was made.
    Windows(AdminFixture &fx, qint64 singer) : singers(fx.context()) {
        auto *grid = child<QTableView>(&singers, QStringLiteral("DataGrid1"));
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toLongLong() == singer)
                grid->selectRow(row);
        singers.Command_song_Click();
        songs = singers.songForm();
    }
    // Looks up a named child of the song window, so songs must be non-null before any lookup.
    template <typename W>
    W *control(const QString &name) { return child<W>(songs, name); }
    void type(const QString &name, const QString &text) { control<QLineEdit>(name)->setText(text); }
    QTableView *grid() { return control<QTableView>(QStringLiteral("DataGrid1")); }
    // Returns -1 when the song grid has no current index, as on an empty list.
    int currentRow() { return grid()->currentIndex().row(); }
    QString cell(int row, int column) { return grid()->model()->index(row, column).data().toString(); }

    // The singer form creates and replaces the song window; the tests below show it closes the
    // window with itself, so this struct only keeps a pointer to it.
    admin::SingerForm singers;
    admin::SongForm *songs = nullptr;
};

// Returns the comma-separated id list stored for the song with this title, for example "3,7" for a
// duet.
QString singerListOf(AdminFixture &fx, const QString &title) {
    return fx.db().scalar(QStringLiteral("select s_singer from song where s_name=?"), {title}).toString();
}

} // namespace

class SongFormTest : public QObject {
    Q_OBJECT
private slots:
    // The singer has a solo song, duets with each id order, and a duet-typed song listing only
    // their own id. The other singer's solo is excluded, giving 4 of 5 songs. Newest first, the
    // rows are: 0 single duet, 1 you first, 2 me first, 3 solo.
    void gridShowsSoloSongsAndDuetsBothWays() {
        ADMIN_FIXTURE(fx);
        const qint64 me = fx.addSinger(QStringLiteral("我"));
        const qint64 you = fx.addSinger(QStringLiteral("你"));
        fx.addSong(QString::number(me), QStringLiteral("solo"));
        fx.addSong(QStringLiteral("%1,%2").arg(me).arg(you), QStringLiteral("me first"), 1);
        fx.addSong(QStringLiteral("%1,%2").arg(you).arg(me), QStringLiteral("you first"), 1);
        fx.addSong(QString::number(you), QStringLiteral("not mine"));
        fx.addSong(QString::number(me), QStringLiteral("single duet"), 1);
        Windows w(fx, me);
        QCOMPARE(w.songs->windowTitle(), QStringLiteral("歌曲管理"));
        QCOMPARE(w.control<QLabel>(QStringLiteral("Label5"))->text(),
                 QStringLiteral("我共有歌曲4首    歌库中共有歌曲5首"));
        const QStringList headers{"编号", "歌曲名", "歌名简称", "歌曲语言", "歌曲类型", "原唱声道", "伴唱声道", "相对音量", "歌曲文件"};
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(w.grid()->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
        QCOMPARE(w.cell(0, 1), QStringLiteral("single duet")); // newest first
        QCOMPARE(w.cell(3, 1), QStringLiteral("solo"));

        // Type 1 marks a duet and turns the partner picker on. It shows the other id's singer
        // whichever position that id holds, and stays empty when the list has only one id.
        auto *picker = w.control<QComboBox>(QStringLiteral("DataCombo1"));
        QCOMPARE(w.currentRow(), 0); // a duet type with one id: picker on, empty
        QVERIFY(picker->isEnabled());
        QCOMPARE(picker->currentText(), QString());
        for (int row : {1, 2}) {
            w.grid()->selectRow(row);
            QVERIFY(picker->isEnabled());
            QCOMPARE(picker->currentText(), QStringLiteral("你"));
        }
        w.grid()->selectRow(3);
        QVERIFY(!picker->isEnabled());
        QCOMPARE(picker->count(), 2); // every singer, in name order
        // Checking the duet type button enables the picker even on a solo row, so the radio
        // button, not only the row, decides its state.
        w.control<QRadioButton>(QStringLiteral("Option3_1"))->setChecked(true);
        QVERIFY(picker->isEnabled());
    }

    // A song listed under id 99 belongs to no shown singer, so the grid is empty while the
    // catalogue total is 1.
    void singerWithoutSongsShowsAnEmptyGrid() {
        ADMIN_FIXTURE(fx);
        const qint64 me = fx.addSinger(QStringLiteral("Solo"));
        fx.addSong(QStringLiteral("99"), QStringLiteral("other"));
        Windows w(fx, me);
        QCOMPARE(w.grid()->model()->rowCount(), 0);
        QCOMPARE(w.control<QLabel>(QStringLiteral("Label5"))->text(),
                 QStringLiteral("Solo共有歌曲0首    歌库中共有歌曲1首"));
        w.songs->Command_search_Click(); // searching an empty list does nothing
        QCOMPARE(w.currentRow(), -1);
    }

    // The raw row has language 9, type 7, a null volume and no channels, none of which the buttons
    // can show.
    void oddRowsShowWithoutFailing() {
        ADMIN_FIXTURE(fx);
        const qint64 me = fx.addSinger(QStringLiteral("s"));
        fx.db().execute(QStringLiteral("insert into song(s_singer,s_name,s_language,s_type,s_volume) values(?,?,?,?,?)"),
                        {QString::number(me), QStringLiteral("odd"), 9, 7, QVariant()});
        Windows w(fx, me);
        for (const char *group : {"Option2", "Option3"})
            for (int i = 0; i < 6; ++i)
                QVERIFY(!w.control<QRadioButton>(QStringLiteral("%1_%2").arg(QLatin1String(group)).arg(i))->isChecked());
        QCOMPARE(w.control<QLineEdit>(QStringLiteral("Text_name"))->text(), QStringLiteral("odd"));
        QCOMPARE(w.control<QLineEdit>(QStringLiteral("Text_sing"))->text(), QString());
        // A null volume is shown as 80.
        QCOMPARE(w.control<QLineEdit>(QStringLiteral("Text_volume"))->text(), QStringLiteral("80"));
        QVERIFY(!w.control<QComboBox>(QStringLiteral("DataCombo1"))->isEnabled());
        w.type(QStringLiteral("Text_sing"), QStringLiteral("0"));
        w.type(QStringLiteral("Text_music"), QStringLiteral("1"));
        // The channels are filled in so the correction passes the number check. Language 9 and
        // type 7 must come back unchanged.
        w.songs->Command_cor_Click(); // a correction keeps the codes it cannot show
        const auto row = fx.db().queryOne(QStringLiteral("select s_language, s_type from song"));
        QCOMPARE(row->integer(QStringLiteral("s_language")), 9);
        QCOMPARE(row->integer(QStringLiteral("s_type")), 7);
        QVERIFY(fx.messages().isEmpty());
    }

    // Paths in Text_file are relative to the data folder, where here.dat is written.
    void leavingTheFileFieldChecksTheFile() {
        ADMIN_FIXTURE(fx);
        Windows w(fx, fx.addSinger(QStringLiteral("s")));
        fx.writeFile(QStringLiteral("here.dat"));
        auto *file = w.control<QLineEdit>(QStringLiteral("Text_file"));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);

        file->setText(QStringLiteral("here.dat"));
        QCoreApplication::sendEvent(file, &out);
        // Pending events run before the check, so a queued complaint about an existing file would
        // show up here.
        QCoreApplication::processEvents();
        QVERIFY(fx.messages().isEmpty());

        file->setText(QStringLiteral("gone.dat"));
        QCoreApplication::sendEvent(file, &out);
        // QTRY_COMPARE waits because the two messages may arrive later through the event loop. The
        // second message quotes the full path under the data folder.
        QTRY_COMPARE(fx.messages().size(), 2);
        QCOMPARE(fx.messages()[0], QStringLiteral("文件错误，该文件不存在，请重新输入"));
        QCOMPARE(fx.messages()[1], QStringLiteral("错误,无法打开文件!可能是文件'") + fx.dataFolder() +
                                       QStringLiteral("/gone.dat'不存在或已损坏!请输入正确的文件名!"));
        // After the failed open, the preview player reports state -1.
        QCOMPARE(w.songs->preview().play_state(), -1);
    }

    // Only type 1 with a partner name that matches a singer yields "me,partner". An unknown or
    // empty name, or any other type, stores only the current singer's id.
    void addFormsTheSingerList_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<bool>("duet");
        QTest::newRow("duet with a known partner") << 1 << "Partner" << true;
        QTest::newRow("duet, unknown name") << 1 << "Nobody" << false;
        QTest::newRow("duet, empty picker") << 1 << "" << false;
        QTest::newRow("festive type drops the partner") << 2 << "Partner" << false;
        QTest::newRow("award type, quote in partner") << 5 << "O'Neil" << false;
    }
    // The title, short name and file path contain single and double quotes that must be stored
    // exactly as typed.
    void addFormsTheSingerList() {
        QFETCH(int, type);
        QFETCH(QString, partner);
        QFETCH(bool, duet);
        ADMIN_FIXTURE(fx);
        const qint64 me = fx.addSinger(QStringLiteral("Me"));
        const qint64 other = fx.addSinger(QStringLiteral("Partner"));
        fx.addSinger(QStringLiteral("O'Neil"));
        Windows w(fx, me);
        w.type(QStringLiteral("Text_name"), QStringLiteral("It's \"new\""));
        w.type(QStringLiteral("Text_name_short"), QStringLiteral("in"));
        w.type(QStringLiteral("Text_file"), QStringLiteral("songs/o'clock.vob"));
        w.type(QStringLiteral("Text_sing"), QStringLiteral("1"));
        w.type(QStringLiteral("Text_music"), QStringLiteral("0"));
        w.type(QStringLiteral("Text_volume"), QStringLiteral("55"));
        w.control<QRadioButton>(QStringLiteral("Option2_5"))->setChecked(true);
        w.control<QRadioButton>(QStringLiteral("Option3_%1").arg(type))->setChecked(true);
        w.control<QComboBox>(QStringLiteral("DataCombo1"))->setEditText(partner);
        w.songs->Command_add_Click();
        QVERIFY(fx.messages().isEmpty());
        const auto row = fx.db().queryOne(QStringLiteral("select * from song"));
        QVERIFY(row);
        QCOMPARE(row->text(QStringLiteral("s_singer")), duet ? QStringLiteral("%1,%2").arg(me).arg(other) : QString::number(me));
        QCOMPARE(row->text(QStringLiteral("s_name")), QStringLiteral("It's \"new\""));
        QCOMPARE(row->text(QStringLiteral("s_songfile")), QStringLiteral("songs/o'clock.vob"));
        // Option2_5 is stored as language 6, while Option3_n is stored as type n below: the two
        // button groups map to their codes differently.
        QCOMPARE(row->integer(QStringLiteral("s_language")), 6);
        QCOMPARE(row->integer(QStringLiteral("s_type")), type);
        QCOMPARE(row->integer(QStringLiteral("s_sing_channel")), 1);
        QCOMPARE(row->integer(QStringLiteral("s_music_channel")), 0);
        QCOMPARE(row->integer(QStringLiteral("s_volume")), 55);
        QCOMPARE(row->integer(QStringLiteral("s_hit")), 0);
        QCOMPARE(w.currentRow(), 0);
        QCOMPARE(w.cell(0, 1), QStringLiteral("It's \"new\""));
    }

    // Text that is not a number in a channel field is refused with one message, and no row is
    // written.
    void numberFieldsThatAreNotNumbersAreRefused() {
        ADMIN_FIXTURE(fx);
        Windows w(fx, fx.addSinger(QStringLiteral("s")));
        w.type(QStringLiteral("Text_name"), QStringLiteral("x"));
        w.type(QStringLiteral("Text_sing"), QStringLiteral("left"));
        w.songs->Command_add_Click();
        QCOMPARE(fx.messages().size(), 1);
        QCOMPARE(fx.db().scalar(QStringLiteral("select count(*) from song")).toInt(), 0);
    }

    // The duet is stored as "three,seven" and viewed from seven, at row 1 because "newer" is at
    // row 0. After the correction the list reads "seven,three", with the current singer's id
    // first.
    void correctFromThePartnerSwapsTheDuetIds() {
        ADMIN_FIXTURE(fx);
        const qint64 three = fx.addSinger(QStringLiteral("Three"));
        const qint64 seven = fx.addSinger(QStringLiteral("Seven"));
        fx.addSong(QStringLiteral("%1,%2").arg(three).arg(seven), QStringLiteral("duet"), 1);
        fx.addSong(QString::number(seven), QStringLiteral("newer"));
        Windows w(fx, seven);
        w.grid()->selectRow(1);
        QCOMPARE(w.control<QComboBox>(QStringLiteral("DataCombo1"))->currentText(), QStringLiteral("Three"));
        w.type(QStringLiteral("Text_name"), QStringLiteral("duet again"));
        w.songs->Command_cor_Click();
        QCOMPARE(w.currentRow(), 1);
        QCOMPARE(singerListOf(fx, QStringLiteral("duet again")), QStringLiteral("%1,%2").arg(seven).arg(three));
    }

    // Check1 asks for the song file to be deleted as well. The file goes only when its path
    // resolves inside the data folder. A ".." path or a link pointing outside gives one message
    // and leaves the file, but the record is still removed.
    void deleteRemovesTheFileOnlyInsideTheDataFolder_data() {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("songfile");
        QTest::addColumn<bool>("fileGone");
        QTest::addColumn<int>("messages");
        QTest::newRow("file kept when not asked") << false << "a.dat" << false << 0;
        QTest::newRow("file deleted") << true << "a.dat" << true << 0;
        QTest::newRow("missing file, record still goes") << true << "none.dat" << true << 0;
        QTest::newRow("path escaping the folder") << true << "../outside.dat" << false << 1;
        QTest::newRow("link leading outside") << true << "link.dat" << false << 1;
    }
    void deleteRemovesTheFileOnlyInsideTheDataFolder() {
        QFETCH(bool, withFile);
        QFETCH(QString, songfile);
        QFETCH(bool, fileGone);
        QFETCH(int, messages);
        ADMIN_FIXTURE(fx);
        const qint64 me = fx.addSinger(QStringLiteral("s"));
        fx.writeFile(QStringLiteral("a.dat"));
        fx.writeFile(QStringLiteral("../outside.dat"));
        // link.dat sits in the data folder but points to outside.dat in the parent folder.
        QVERIFY(QFile::link(fx.folder() + QStringLiteral("/outside.dat"), fx.dataFolder() + QStringLiteral("/link.dat")));
        fx.addSong(QString::number(me), QStringLiteral("older"));
        fx.addSong(QString::number(me), QStringLiteral("doomed"), 0, songfile);
        Windows w(fx, me);
        QCOMPARE(w.control<QLineEdit>(QStringLiteral("Text_file"))->text(), songfile);
        w.control<QCheckBox>(QStringLiteral("Check1"))->setChecked(withFile);
        w.songs->Command_del_Click();
        QCOMPARE(fx.messages().size(), messages);
        QCOMPARE(fx.db().scalar(QStringLiteral("select group_concat(s_name) from song")).toString(), QStringLiteral("older"));
        QCOMPARE(w.currentRow(), 0);
        // For the link row the file that must survive is the link's target, not the link itself.
        const QString target = songfile == QLatin1String("link.dat") ? fx.folder() + QStringLiteral("/outside.dat")
                                                                      : fx.dataFolder() + QLatin1Char('/') + songfile;
        QCOMPARE(!QFile::exists(target), fileGone);
    }

    // Titles are added oldest first, so the grid shows them in reverse. From row 0, "Moon" skips
    // "moon river" by case and Sun, then matches row 3. Searching again from the last row finds
    // nothing and lands on row 0.
    void searchWalksFromTheRowAfterTheCurrentOne() {
        ADMIN_FIXTURE(fx);
        const qint64 me = fx.addSinger(QStringLiteral("s"));
        for (const char *title : {"Moon", "Sun", "moon river", "Moonlight"})
            fx.addSong(QString::number(me), QString::fromUtf8(title));
        Windows w(fx, me); // rows: Moonlight, moon river, Sun, Moon
        w.type(QStringLiteral("Text_search"), QStringLiteral("Moon"));
        w.songs->Command_search_Click();
        QCOMPARE(w.currentRow(), 3);
        QCOMPARE(w.control<QLineEdit>(QStringLiteral("Text_name"))->text(), QStringLiteral("Moon"));
        w.songs->Command_search_Click(); // past the last match: the first row
        QCOMPARE(w.currentRow(), 0);
        w.type(QStringLiteral("Text_search"), QString());
        // Empty search text moves to the next row: from 0 to 1.
        w.songs->Command_search_Click();
        QCOMPARE(w.currentRow(), 1);
    }

    // Changing the singer grid's current row while the song window is open must redirect new songs
    // and the count label to that singer.
    void songWindowFollowsTheSingerGrid() {
        ADMIN_FIXTURE(fx);
        const qint64 first = fx.addSinger(QStringLiteral("first"));
        const qint64 second = fx.addSinger(QStringLiteral("second"));
        Windows w(fx, first);
        // Row 0 holds "second" because the singer grid lists newest first.
        w.singers.findChild<QTableView *>(QStringLiteral("DataGrid1"))->selectRow(0); // "second"
        w.type(QStringLiteral("Text_name"), QStringLiteral("late"));
        w.songs->Command_add_Click();
        QCOMPARE(singerListOf(fx, QStringLiteral("late")), QString::number(second));
        QVERIFY(w.control<QLabel>(QStringLiteral("Label5"))->text().startsWith(QStringLiteral("second")));

        // The song button always gives a fresh window; the old one goes.
        QPointer<admin::SongForm> old = w.songs;
        w.singers.Command_song_Click();
        QVERIFY(w.singers.songForm() && w.singers.songForm() != old);
        // QTRY_VERIFY waits because the old window may be deleted later through the event loop.
        QTRY_VERIFY(!old);
        w.singers.close(); // the song window closes with the singer window
        QTRY_VERIFY(!w.singers.songForm());
    }
};

// QTEST_MAIN sets up the application object for the widgets and runs each private slot.
QTEST_MAIN(SongFormTest)
#include "tst_admin_songs.moc"
