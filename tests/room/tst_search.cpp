// The pinyin entry screen: letter pages, the hand-off to the song list, the installation's
// letter pictures and the shutdown word.

#include "room_fixture.h"

#include "room/power_off.h"
#include "room/search_screen.h"

#include <QImage>
#include <QTest>


class SearchTest : public QObject {
    Q_OBJECT

private:
    // From the welcome screen to the entry screen through the menus: main menu key 2 opens the
    // song search, singer-kind menu key 4 the singer search.
    static void openSearch(RoomFixture &rig, bool songSearch) {
        // Key 1 leaves the welcome screen for the main menu. The singer search is one menu deeper,
        // so key 3 opens the singer menu before key 4.
        rig.press({Qt::Key_1});
        if (songSearch)
            rig.press({Qt::Key_2});
        else
            rig.press({Qt::Key_3, Qt::Key_4});
        // A failing QCOMPARE here returns only from this helper. The calling test goes on with the
        // failure already recorded.
        QCOMPARE(rig.frontName(), QStringLiteral("f_search"));
    }

private slots:
    // Each page holds nine letters: page 1 is A to I, page 2 is J to R, and page 3 holds only S to
    // Z, so key 9 on page 3 is empty. Paging wraps both ways. The last row traces D (page 1, key
    // 4), then L (page 2, key 3), then V (page 3, key 4), then two PageUps back to page 1 and E
    // from key 5.
    void keysAddTheLettersOfTheirPage_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("entry");
        QTest::newRow("page 1: 3 then 1") << QList<int>{Qt::Key_3, Qt::Key_1} << "CA";
        QTest::newRow("page 1: 9 is I") << QList<int>{Qt::Key_9} << "I";
        QTest::newRow("page 2: 1 is J, 9 is R") << QList<int>{Qt::Key_PageDown, Qt::Key_1, Qt::Key_9} << "JR";
        QTest::newRow("page 3: 1 is S, 8 is Z") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_1, Qt::Key_8}
                                                << "SZ";
        QTest::newRow("page 3: 9 adds nothing") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_9} << "";
        QTest::newRow("PageUp on page 1 is page 3") << QList<int>{Qt::Key_PageUp, Qt::Key_8} << "Z";
        QTest::newRow("PageDown on page 3 is page 1")
            << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_2} << "B";
        QTest::newRow("letters from every page") << QList<int>{Qt::Key_4, Qt::Key_PageDown, Qt::Key_3, Qt::Key_PageDown,
                                                               Qt::Key_4, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_5}
                                                 << "DLVE";
    }
    // Every row starts on a fresh song search, so keys before the first PageDown land on page 1.
    // The last check shows that letter keys never leave the entry screen.
    void keysAddTheLettersOfTheirPage() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, entry);
        RoomFixture rig{QString()};
        rig.start();
        openSearch(rig, true);
        for (int key : keys)
            rig.press({key});
        QCOMPARE(rig.text(QStringLiteral("f_search"), QStringLiteral("Label_abc")), entry);
        QCOMPARE(rig.frontName(), QStringLiteral("f_search"));
    }

    void entryLabelIsAFixedBlueBox() {
        RoomFixture rig{QString()};
        rig.start();
        openSearch(rig, true);
        QLabel *entry = rig.label(QStringLiteral("f_search"), QStringLiteral("Label_abc"));
        QVERIFY(entry);
        // W has letter index 22, so each one is typed as key 5 on page 3. Sixteen of them give
        // more text than the box can show.
        rig.typeInitials(QStringLiteral("WWWWWWWWWWWWWWWW"));
        QCOMPARE(entry->geometry(), QRect(512, 80, 249, 65)); // long entries are cut, the box stays
        // The colour and the bold italic font are checked after typing, so they must survive
        // changes to the entry's text.
        QCOMPARE(entry->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(entry->font().bold() && entry->font().italic());
    }

    // list_mode records how the song list was reached: 2 after a song search, 4 after a singer
    // search. listed is the one title each search should find.
    void enterShowsTheSongListWithTheTypedLetters_data() {
        QTest::addColumn<bool>("songSearch");
        QTest::addColumn<int>("listMode");
        QTest::addColumn<QString>("listed");
        QTest::newRow("song search") << true << 2 << "月亮代表我的心";
        QTest::newRow("singer search") << false << 4 << "甜蜜蜜";
    }
    void enterShowsTheSongListWithTheTypedLetters() {
        QFETCH(bool, songSearch);
        QFETCH(int, listMode);
        QFETCH(QString, listed);
        RoomFixture rig{QString()};
        rig.start();
        const qint64 teresa = rig.addSinger(QStringLiteral("邓丽君"), 2);
        // The short names are overwritten with full initials, so the singer search for DL finds
        // only DLJ and not ZXY.
        rig.db->execute(QStringLiteral("update singer set sg_name_short = 'DLJ' where sg_id = ?"), {teresa});
        const qint64 other = rig.addSinger(QStringLiteral("张学友"), 1);
        rig.db->execute(QStringLiteral("update singer set sg_name_short = 'ZXY' where sg_id = ?"), {other});
        // s_singer holds the singer's id as text. The song search YLD matches this title's
        // initials YLDBWDX, while the singer search DL reaches the other title through its singer.
        rig.addSong(QStringLiteral("月亮代表我的心"), QStringLiteral("YLDBWDX"), QString::number(other));
        rig.addSong(QStringLiteral("甜蜜蜜"), QStringLiteral("TMM"), QString::number(teresa));

        openSearch(rig, songSearch);
        rig.typeInitials(songSearch ? QStringLiteral("YLD") : QStringLiteral("DL"));
        rig.press({Qt::Key_Return});

        QCOMPARE(rig.frontName(), QStringLiteral("f_song_list"));
        const auto &selection = rig.room->state().selection;
        QCOMPARE(selection.list_mode, listMode);
        QCOMPARE(songSearch ? selection.song_initials : selection.singer_initials,
                 songSearch ? QStringLiteral("YLD") : QStringLiteral("DL"));
        QCOMPARE(rig.text(QStringLiteral("f_song_list"), QStringLiteral("Label1_0")), listed);
        // An empty second slot proves that each search found exactly one song, not the whole
        // catalogue.
        QCOMPARE(rig.text(QStringLiteral("f_song_list"), QStringLiteral("Label1_1")), QString());

        // Back from the list: an empty entry on letter page 1.
        rig.press({Qt::Key_0});
        QCOMPARE(rig.frontName(), QStringLiteral("f_search"));
        // Key 2 giving B alone shows that the old letters were dropped and that page 1 is current.
        // A kept page 2 would give K, and a kept page 3 would give T.
        rig.press({Qt::Key_2});
        QCOMPARE(rig.text(QStringLiteral("f_search"), QStringLiteral("Label_abc")), QStringLiteral("B"));
        // Enter with ordinary letters never reaches the power switch, on either search.
        QCOMPARE(rig.powerOff.requests, 0);
    }

    // The song search returns to the main menu and resets list_mode to 0. The singer search
    // returns to the singer menu and keeps 4.
    void zeroGoesBackToTheMenuThatOpenedTheSearch_data() {
        QTest::addColumn<bool>("songSearch");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("listMode");
        QTest::newRow("song search") << true << "f_main" << 0;
        QTest::newRow("singer search") << false << "f_singer" << 4;
    }
    void zeroGoesBackToTheMenuThatOpenedTheSearch() {
        QFETCH(bool, songSearch);
        QFETCH(QString, menu);
        QFETCH(int, listMode);
        RoomFixture rig{QString()};
        rig.start();
        openSearch(rig, songSearch);
        rig.press({Qt::Key_0});
        QCOMPARE(rig.frontName(), menu);
        QCOMPARE(rig.room->state().selection.list_mode, listMode);
        // Leaving by 0 unloads the entry screen rather than only hiding it.
        QVERIFY(!rig.screen(QStringLiteral("f_search"))->isLoaded());
    }

    // 1.jpg is a readable picture, 2.jpg is missing, 3.jpg holds text: the drawn page stands in
    // for the two broken ones and typing goes on.
    void installedLetterPicturesWithDrawnPagesInPlaceOfBrokenOnes() {
        RoomFixture rig{QString()};
        rig.start();
        // A solid green 800x600 picture makes any pixel of page 1 easy to recognise.
        QImage green(800, 600, QImage::Format_RGB32);
        green.fill(QColor(0, 200, 0));
        QVERIFY(green.save(rig.folder() + QStringLiteral("/1.jpg")));
        QFile broken(rig.folder() + QStringLiteral("/3.jpg"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();

        openSearch(rig, true);
        auto *search = qobject_cast<room::SearchScreen *>(rig.front());
        // Each call grabs the screen afresh, so it reflects the page drawn after the latest key.
        // The point (400, 580) lies inside the picture, near its bottom edge.
        const auto cornerColour = [search] { return search->grab().toImage().pixelColor(400, 580); };
        QVERIFY(search->showsInstalledPicture());
        // The tolerance of 12 absorbs the colour drift that JPEG compression puts into the saved
        // picture.
        QVERIFY(qAbs(cornerColour().green() - 200) < 12 && cornerColour().red() < 12);
        for (int page : {2, 3}) {
            rig.press({Qt::Key_PageDown});
            QCOMPARE(search->letterPage(), page);
            QVERIFY(!search->showsInstalledPicture());
            // The drawn pages must be neither the green left from page 1 nor plain black, so
            // something was really painted for them.
            QVERIFY(cornerColour() != QColor(0, 200, 0) && cornerColour() != QColor(0, 0, 0));
        }
        // After the loop the screen is on page 3, where key 8 is Z, so typing still works over a
        // drawn page.
        rig.press({Qt::Key_8});
        QCOMPARE(rig.text(QStringLiteral("f_search"), QStringLiteral("Label_abc")), QStringLiteral("Z"));
    }

    // The staff's shutdown word typed on the song search switches the room off; an installation
    // without a word is never switched off from the room.
    void shutdownWord_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("songSearch");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("requests");
        // The stored word is lower case while the entry holds capitals, so this row expects the
        // match to ignore case.
        QTest::newRow("word typed on the song search") << "zzgj" << true << "ZZGJ" << 1;
        // A prefix of the word is not the word.
        QTest::newRow("other letters") << "zzgj" << true << "ZZG" << 0;
        QTest::newRow("word typed on the singer search") << "zzgj" << false << "ZZGJ" << 0;
        QTest::newRow("word set, nothing typed") << "zzgj" << true << "" << 0;
        QTest::newRow("no word, nothing typed on the song search") << "" << true << "" << 0;
        // The rows without a word also cover an empty entry, so pressing Enter on nothing never
        // matches an unset word.
        QTest::newRow("no word, singer search before any song search") << "" << false << "" << 0;
        QTest::newRow("no word, letters typed") << "" << true << "AB" << 0;
    }
    // One song is queued before the search, so the queue count after Enter shows whether switching
    // off ran. Enter ends on the song list whether or not power-off was asked for.
    void shutdownWord() {
        QFETCH(QString, word);
        QFETCH(bool, songSearch);
        QFETCH(QString, typed);
        QFETCH(int, requests);
        RoomFixture rig(word);
        rig.start();
        rig.addSong(QStringLiteral("歌"), QStringLiteral("G"), QString());
        rig.room->catalogue().orderSong(1);
        openSearch(rig, songSearch);
        rig.typeInitials(typed);
        rig.press({Qt::Key_Return});
        QCOMPARE(rig.powerOff.requests, requests);
        QCOMPARE(rig.queueRows(), requests ? 0 : 1); // switching off empties the queue
        QCOMPARE(rig.frontName(), QStringLiteral("f_song_list"));
    }

    // One typed word asks once: after a refusal, the singer search's Enter neither asks again
    // nor empties the queue the guests have filled since.
    void refusedShutdownIsNotAskedAgainByTheSingerSearch() {
        RoomFixture rig(QStringLiteral("zzgj"));
        rig.start();
        // The recorder refuses, so the room must report the failure through the notifier; the QTRY
        // waits for that report.
        rig.powerOff.succeed = false;
        const QString media = rig.media(QStringLiteral("vcd.dat"));
        rig.addSong(QStringLiteral("甲"), QStringLiteral("J"), QString(), media);
        rig.addSong(QStringLiteral("乙"), QStringLiteral("Y"), QString(), media);
        openSearch(rig, true);
        rig.typeInitials(QStringLiteral("ZZGJ"));
        rig.press({Qt::Key_Return});
        QCOMPARE(rig.powerOff.requests, 1);
        QTRY_COMPARE(rig.notifier.messages.size(), 1);

        rig.press({Qt::Key_0, Qt::Key_0, Qt::Key_6, Qt::Key_1, Qt::Key_2}); // the most played list: two orders
        QCOMPARE(rig.queueRows(), 2);
        // From the list, 0 returns to the main menu, and 3 then 4 open the singer search. The word
        // typed earlier must not count again there.
        rig.press({Qt::Key_0, Qt::Key_3, Qt::Key_4});
        QCOMPARE(rig.frontName(), QStringLiteral("f_search"));
        rig.typeInitials(QStringLiteral("Z"));
        rig.press({Qt::Key_Return});
        QCOMPARE(rig.frontName(), QStringLiteral("f_song_list"));
        // There is still one request and one message: the refused word is spent, and the two
        // orders placed since then survive.
        QCOMPARE(rig.powerOff.requests, 1);
        QCOMPARE(rig.queueRows(), 2);
        QCOMPARE(rig.notifier.messages.size(), 1);
    }

    // The real command: one that hangs is refused at its time limit, one that fails at once;
    // either way the room answers its keys meanwhile and says so once.
    void refusedShutdownIsSaidOnceWhileKeysAreAnswered_data() {
        // limitMs is how long the command may run before it counts as refused. reason is text that
        // the notifier message must contain for each outcome.
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no answer") << QStringList{"sleep", "60"} << 1000 << "no answer within 1 s";
        QTest::newRow("failing") << QStringList{"false"} << 30000 << "exit code 1";
    }
    void refusedShutdownIsSaidOnceWhileKeysAreAnswered() {
        QFETCH(QStringList, command);
        QFETCH(int, limitMs);
        QFETCH(QString, reason);
        // powerOff is declared before rig, so it is destroyed after it, as the rig requires of a
        // power switch passed in from outside.
        room::CommandPowerOff powerOff(command, std::chrono::milliseconds(limitMs));
        RoomFixture rig(QStringLiteral("zzgj"));
        rig.usePowerOff(&powerOff);
        rig.start();
        rig.addSong(QStringLiteral("歌"), QStringLiteral("G"), QString());
        rig.room->catalogue().orderSong(1);
        openSearch(rig, true);
        rig.typeInitials(QStringLiteral("ZZGJ"));
        rig.press({Qt::Key_Return});
        // Right after Enter the command is still running and nothing has been said, yet the queue
        // is already empty. The queue is cleared before the outcome is known.
        QVERIFY(powerOff.isRunning());
        QVERIFY(rig.notifier.messages.isEmpty());
        QCOMPARE(rig.queueRows(), 0);

        // Keys are answered while the command runs: 0 leaves the list for the search, then 0 and 6
        // reach the most played list through the main menu.
        rig.press({Qt::Key_0});
        QCOMPARE(rig.frontName(), QStringLiteral("f_search"));
        rig.press({Qt::Key_0, Qt::Key_6});
        QCOMPARE(rig.frontName(), QStringLiteral("f_song_list"));

        // Both waits allow 20 s, well above the 1 s limit of the hanging row.
        QTRY_COMPARE_WITH_TIMEOUT(rig.notifier.messages.size(), 1, 20000);
        const QString message = rig.notifier.messages.first();
        QVERIFY2(message.startsWith(QStringLiteral("无法关闭计算机")) && message.contains(reason), qPrintable(message));
        QTRY_VERIFY_WITH_TIMEOUT(!powerOff.isRunning(), 20000);
        // One more pass of the event loop after the command has ended gives any late duplicate
        // message a chance to show before the count is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(rig.notifier.messages.size(), 1);
        rig.press({Qt::Key_0});
        // This list was opened from the main menu, so its 0 goes back there rather than to the
        // search.
        QCOMPARE(rig.frontName(), QStringLiteral("f_main"));
    }

    // The menus that open a search unload the one left behind (here through the queue screen),
    // so every search starts empty on letter page 1; the singer menu's 0 drops it.
    void menusOpenTheSearchAfresh_data() {
        QTest::addColumn<bool>("songSearch"); // the search left behind
        QTest::addColumn<QList<int>>("reopen"); // keys on the main menu afterwards
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("listMode");
        QTest::newRow("main menu 2") << true << QList<int>{Qt::Key_2} << true << 2;
        QTest::newRow("singer menu 4") << false << QList<int>{Qt::Key_3, Qt::Key_4} << true << 4;
        QTest::newRow("singer menu 0") << false << QList<int>{Qt::Key_3, Qt::Key_0} << false << 4;
    }
    void menusOpenTheSearchAfresh() {
        QFETCH(bool, songSearch);
        QFETCH(QList<int>, reopen);
        QFETCH(bool, loaded);
        QFETCH(int, listMode);
        RoomFixture rig{QString()};
        rig.start();
        openSearch(rig, songSearch);
        rig.typeInitials(QStringLiteral("AB"));
        // PageDown leaves the search on page 2 with AB typed, and F4 opens the queue screen, whose
        // 0 returns to the main menu. A search that kept its state would show AB or page 2 when
        // reopened.
        rig.press({Qt::Key_PageDown, Qt::Key_F4});
        QCOMPARE(rig.frontName(), QStringLiteral("f_playlist"));
        rig.press({Qt::Key_0});
        QCOMPARE(rig.frontName(), QStringLiteral("f_main"));
        for (int key : reopen)
            rig.press({key});
        auto *search = qobject_cast<room::SearchScreen *>(rig.screen(QStringLiteral("f_search")));
        // The singer menu's 0 goes back without opening the search, so the search stays unloaded
        // while list_mode keeps its 4.
        QCOMPARE(search->isLoaded(), loaded);
        QCOMPARE(rig.room->state().selection.list_mode, listMode);
        if (!loaded)
            return;
        QCOMPARE(rig.frontName(), QStringLiteral("f_search"));
        QCOMPARE(rig.text(QStringLiteral("f_search"), QStringLiteral("Label_abc")), QString());
        QCOMPARE(search->letterPage(), 1);
    }
};

QTEST_MAIN(SearchTest)
#include "tst_search.moc"
