// The singer wall: pages per singer kind without hidden singers, photos and the silhouette,
// the hand-off to the song list and the page kept across unloading.

#include "room_fixture.h"

#include "room/singer_list_screen.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>


namespace {
// This is the object name of the singer wall screen, used for every label lookup and front-screen
// check below.
const QString kWall = QStringLiteral("f_singer_list");

// Eleven visible female singers (ids 1..11), a hidden one (12), three visible men (13..15).
void fillWall(RoomFixture &rig) {
    // Each kind is filled in id order. The page data below expects the wall to show the highest id
    // first.
    for (int i = 1; i <= 11; ++i)
        rig.addSinger(QStringLiteral("女%1").arg(i), 2);
    // This singer has kind 2 like the women, no picture and hide flag 1, so it must appear on no
    // page.
    rig.addSinger(QStringLiteral("隐藏"), 2, QString(), 1);
    for (int i = 1; i <= 3; ++i)
        rig.addSinger(QStringLiteral("男%1").arg(i), 1);
}

// Collects the texts of the eight name slots of the shown page, in slot order. Unused slots give
// empty strings.
QStringList names(RoomFixture &rig) {
    QStringList out;
    for (int i = 0; i < 8; ++i)
        out << rig.text(kWall, QStringLiteral("Label1_%1").arg(i));
    return out;
}

void savePicture(const QString &path, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 60));
    // A failed save returns only from this helper. The calling test continues with the failure
    // recorded.
    QVERIFY(image.save(path));
}
} // namespace

class SingerListTest : public QObject {
    Q_OBJECT

private slots:
    // Eight singers fit on a page, so 11 visible women make pages of 8 and 3, and the page text
    // reads 1/2 or 2/2. Paging wraps both ways. If it were shown, the hidden woman (id 12) would
    // be the first name on page 1.
    void pagesOfOneKindWithoutHiddenSingers_data() {
        QTest::addColumn<int>("kindKey");
        QTest::addColumn<QList<int>>("pageKeys");
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<QStringList>("shown");
        const QStringList newestWomen{"女11", "女10", "女9", "女8", "女7", "女6", "女5", "女4"};
        const QStringList lastWomen{"女3", "女2", "女1", "", "", "", "", ""};
        QTest::newRow("women, page 1") << int(Qt::Key_2) << QList<int>{} << "1/2" << newestWomen;
        QTest::newRow("women, page 2") << int(Qt::Key_2) << QList<int>{Qt::Key_PageDown} << "2/2" << lastWomen;
        QTest::newRow("women, PageUp on page 1") << int(Qt::Key_2) << QList<int>{Qt::Key_PageUp} << "2/2" << lastWomen;
        QTest::newRow("women, PageDown on the last page")
            << int(Qt::Key_2) << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << "1/2" << newestWomen;
        QTest::newRow("men") << int(Qt::Key_1) << QList<int>{} << "1/1"
                             << QStringList{"男3", "男2", "男1", "", "", "", "", ""};
    }
    void pagesOfOneKindWithoutHiddenSingers() {
        QFETCH(int, kindKey);
        QFETCH(QList<int>, pageKeys);
        QFETCH(QString, pageText);
        QFETCH(QStringList, shown);
        RoomFixture rig{QString()};
        rig.start();
        fillWall(rig);
        // Keys 1 and 3 go from the welcome screen through the main menu to the singer menu, and
        // the kind key then opens the wall of that kind.
        rig.press({Qt::Key_1, Qt::Key_3, kindKey});
        QCOMPARE(rig.frontName(), kWall);
        for (int key : pageKeys)
            rig.press({key});
        QCOMPARE(rig.text(kWall, QStringLiteral("label_page")), pageText);
        QCOMPARE(names(rig), shown);
        // An empty slot's key does nothing.
        rig.press({Qt::Key_8});
        // Key 8 opens the song list only when slot 8 holds a name, which on these rows happens
        // only on page 1 of the women.
        QCOMPARE(rig.frontName(), shown.last().isEmpty() ? kWall : QStringLiteral("f_song_list"));
    }

    void emptyKindKeepsThePageText() {
        RoomFixture rig{QString()};
        rig.start();
        fillWall(rig);
        rig.press({Qt::Key_1, Qt::Key_3, Qt::Key_2});
        rig.press({Qt::Key_0, Qt::Key_3}); // bands: none
        QCOMPARE(rig.frontName(), kWall);
        QCOMPARE(names(rig), QStringList(8, QString()));
        // The page text is left over from the women's wall, because a kind with no singers does
        // not rewrite it.
        QCOMPARE(rig.text(kWall, QStringLiteral("label_page")), QStringLiteral("1/2"));
    }

    // A picture within the slot is shown at its own size. A 1000x1000 picture is scaled to
    // 201x201, keeping its square shape, and a backslash path still finds the subfolder. A
    // missing, empty, unreadable or out-of-folder name gives the 180x220 silhouette, marked by the
    // label's silhouette property. outside.png exists, so only its place makes it refused.
    void photoOrSilhouette_data() {
        QTest::addColumn<QString>("picfile");
        QTest::addColumn<bool>("silhouette");
        QTest::addColumn<QSize>("shownSize");
        QTest::newRow("small picture at its own size") << "small.png" << false << QSize(120, 150);
        QTest::newRow("large picture scaled to the slot") << "large.png" << false << QSize(201, 201);
        QTest::newRow("picture in a subfolder, written with backslash") << "sub\\small.png" << false << QSize(120, 150);
        QTest::newRow("missing file") << "gone.jpg" << true << QSize(180, 220);
        QTest::newRow("no picture named") << "" << true << QSize(180, 220);
        QTest::newRow("not a picture") << "text.jpg" << true << QSize(180, 220);
        QTest::newRow("outside the picture folder") << "../outside.png" << true << QSize(180, 220);
    }
    void photoOrSilhouette() {
        QFETCH(QString, picfile);
        QFETCH(bool, silhouette);
        QFETCH(QSize, shownSize);
        RoomFixture rig{QString()};
        rig.start();
        // Pictures are read from pic inside the data folder. outside.png sits beside that folder,
        // one level up, for the ../ row.
        const QDir pic(rig.dataFolder + QStringLiteral("/pic"));
        savePicture(pic.filePath(QStringLiteral("small.png")), QSize(120, 150));
        savePicture(pic.filePath(QStringLiteral("large.png")), QSize(1000, 1000));
        pic.mkpath(QStringLiteral("sub"));
        savePicture(pic.filePath(QStringLiteral("sub/small.png")), QSize(120, 150));
        savePicture(rig.dataFolder + QStringLiteral("/outside.png"), QSize(120, 150));
        QFile text(pic.filePath(QStringLiteral("text.jpg")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("hello");
        text.close();
        rig.addSinger(QStringLiteral("歌手"), 1, picfile);

        rig.press({Qt::Key_1, Qt::Key_3, Qt::Key_1});
        QLabel *photo = rig.label(kWall, QStringLiteral("Image1_0"));
        QVERIFY(photo);
        QCOMPARE(photo->property("silhouette").toBool(), silhouette);
        QCOMPARE(photo->pixmap().deviceIndependentSize().toSize(), shownSize);
        QCOMPARE(rig.text(kWall, QStringLiteral("Label1_0")), QStringLiteral("歌手"));
        // Only one singer exists, so the second photo slot holds no picture.
        QVERIFY(rig.label(kWall, QStringLiteral("Image1_1"))->pixmap().isNull());
    }

    // Two reads of an unchanged file leave one cached entry. After the file is rewritten with a
    // new size and a later time, the next read gives the new picture.
    void photosAreReadAgainOnlyWhenTheFileChanges() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.png"));
        savePicture(path, QSize(50, 60));
        room::SingerPhotos photos;
        QCOMPARE(photos.photo(path, QSize(201, 232)).size(), QSize(50, 60));
        QCOMPARE(photos.photo(path, QSize(201, 232)).size(), QSize(50, 60));
        QCOMPARE(photos.cached(), 1);
        QFile file(path);
        savePicture(path, QSize(70, 80));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The rewrite may keep the same modification time at the file system's resolution, so the
        // time is set 5 s ahead. setFileTime needs the file open, hence the ReadWrite open.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(photos.photo(path, QSize(201, 232)).size(), QSize(70, 80));
    }

    void digitShowsTheSingersSongsAndZeroThereComesBack() {
        RoomFixture rig{QString()};
        rig.start();
        fillWall(rig);
        rig.addSong(QStringLiteral("独唱"), QStringLiteral("DC"), QStringLiteral("3"));
        // s_singer lists several singer ids separated by commas. This duet names singer 3 second,
        // after 14.
        rig.addSong(QStringLiteral("对唱"), QStringLiteral("DC"), QStringLiteral("14,3"), QStringLiteral("x.dat"), 1);
        rig.addSong(QStringLiteral("别人的歌"), QStringLiteral("BR"), QStringLiteral("4"));
        // PageDown shows page 2 of the women, whose first slot holds 女3, singer id 3.
        rig.press({Qt::Key_1, Qt::Key_3, Qt::Key_2, Qt::Key_PageDown});
        QCOMPARE(rig.text(kWall, QStringLiteral("Label1_0")), QStringLiteral("女3"));
        rig.press({Qt::Key_1});
        QCOMPARE(rig.frontName(), QStringLiteral("f_song_list"));
        QCOMPARE(rig.room->state().selection.list_mode, 3);
        QCOMPARE(rig.room->state().selection.chosen_singer_id, 3);
        QStringList titles{rig.text(QStringLiteral("f_song_list"), QStringLiteral("Label1_0")),
                           rig.text(QStringLiteral("f_song_list"), QStringLiteral("Label1_1")),
                           rig.text(QStringLiteral("f_song_list"), QStringLiteral("Label1_2"))};
        // The test does not fix the list order, so the titles are sorted. The empty third slot
        // shows that the other singer's song is left out.
        titles.sort();
        QCOMPARE(titles, (QStringList{"", "对唱", "独唱"}));
        rig.press({Qt::Key_0});
        QCOMPARE(rig.frontName(), kWall);
        QCOMPARE(rig.text(kWall, QStringLiteral("label_page")), QStringLiteral("2/2"));
    }

    // Left on page 2 through the queue screen and the welcome screen, which unloads the wall:
    // the same kind opens on page 2 again. Key 0 on the wall starts the next visit on page 1.
    void pageSurvivesUnloadingUntilKeyZero() {
        RoomFixture rig{QString()};
        rig.start();
        fillWall(rig);
        // F4 opens the queue screen from the wall on page 2. Then 0, 0 and 1 pass through the
        // welcome screen back to the main menu.
        rig.press({Qt::Key_1, Qt::Key_3, Qt::Key_2, Qt::Key_PageDown, Qt::Key_F4});
        QCOMPARE(rig.frontName(), QStringLiteral("f_playlist"));
        rig.press({Qt::Key_0, Qt::Key_0, Qt::Key_1});
        QVERIFY(!rig.screen(kWall)->isLoaded());
        rig.press({Qt::Key_3, Qt::Key_2});
        QCOMPARE(rig.text(kWall, QStringLiteral("label_page")), QStringLiteral("2/2"));
        // 0 on the wall returns to the singer menu and forgets the page, so 2 reopens the women on
        // page 1.
        rig.press({Qt::Key_0, Qt::Key_2});
        QCOMPARE(rig.text(kWall, QStringLiteral("label_page")), QStringLiteral("1/2"));
    }
};

QTEST_MAIN(SingerListTest)
#include "tst_singer_list.moc"
