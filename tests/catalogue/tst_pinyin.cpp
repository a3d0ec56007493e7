// Pinyin-initial keys of singer names and song titles, from the catalogue's spell table.

#include "catalogue_fixture.h"

#include "catalogue/pinyin.h"

using namespace catalogue;

// Checks that PinyinAbbreviator builds initial keys for singer names and song titles from the
// spell table of a catalogue fixture. One fixture and one abbreviator serve the whole object, so
// the rows initTestCase adds are there for every keys row. emptyNameNeedsNoSpellTable builds its
// own fixture because it drops the table.
class PinyinTest : public QObject {
    Q_OBJECT

private slots:
    // A character whose row holds an empty or null spelling is dropped from a key ("张☆三" gives
    // "zs"), while one with no row at all is kept as typed ("★张" gives "★z").
    void initTestCase() {
        // Rows a real table does not hold: a spelling left empty and one left null.
        fixture_.db->execute(QStringLiteral("insert into spell(word, spell) values(?, ?), (?, ?)"),
                             {QStringLiteral("☆"), QString(""), QStringLiteral("♪"), QVariant()});
    }

    void keys_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("singer, Chinese") << "singer" << "张三" << "zs";
        QTest::newRow("singer, a character twice") << "singer" << "张张" << "zz";
        QTest::newRow("singer, Latin kept as typed") << "singer" << "Blue Sky 2" << "Blue Sky 2";
        QTest::newRow("singer, dots") << "singer" << "A.B.C" << "A.B.C";
        QTest::newRow("singer, quote") << "singer" << "O'Neil 张" << "O'Neil z";
        // The first character takes two UTF-16 units, yet it yields a single initial, "h", not one
        // per unit.
        QTest::newRow("singer, surrogate pair") << "singer" << "𠀀三" << "hs";
        QTest::newRow("singer, no pinyin") << "singer" << "★张" << "★z";
        QTest::newRow("singer, empty spelling") << "singer" << "张☆三" << "zs";
        QTest::newRow("singer, null spelling") << "singer" << "张♪三" << "zs";
        QTest::newRow("singer, empty") << "singer" << "" << "";
        QTest::newRow("song, Latin words") << "song" << "Hello World Again" << "hwa";
        // Song keys keep one lowercased letter per Latin word ("ABC" gives "a"), but a word
        // opening with a digit stays whole before its characters' initials ("3D电影" gives "3Ddy").
        QTest::newRow("song, one word") << "song" << "ABC" << "a";
        QTest::newRow("song, same text as a singer") << "song" << "Blue Sky 2" << "bs2";
        QTest::newRow("song, mixed") << "song" << "我的 Love" << "wdl";
        QTest::newRow("song, digit first") << "song" << "3D电影" << "3Ddy";
        QTest::newRow("song, double and outer spaces") << "song" << " two  spaces " << "ts";
        QTest::newRow("song, ideographic space does not split") << "song" << "我　的" << "w　d";
        QTest::newRow("song, full-width letter") << "song" << "Ａb" << "Ａb";
        QTest::newRow("song, quote") << "song" << "It's 我' s" << "iw's";
        QTest::newRow("song, no pinyin") << "song" << "★ Star" << "★s";
        QTest::newRow("song, empty") << "song" << "" << "";
    }
    void keys() {
        QFETCH(QString, rule);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(rule == QLatin1String("singer") ? abbreviator_.singerKey(name) : abbreviator_.songKey(name), key);
    }

    void emptyNameNeedsNoSpellTable() {
        CatalogueFixture f;
        f.db->execute(QStringLiteral("drop table spell"));
        PinyinAbbreviator abbreviator(*f.db);
        QCOMPARE(abbreviator.singerKey(QString()), QString());
        QCOMPARE(abbreviator.songKey(QStringLiteral("  ")), QString());
        QVERIFY_THROWS_EXCEPTION(DbError, abbreviator.singerKey(QStringLiteral("张")));
    }

private:
    CatalogueFixture fixture_;
    // Declared after fixture_, so members are built in that order and *fixture_.db exists when the
    // abbreviator is bound to it.
    PinyinAbbreviator abbreviator_{*fixture_.db};
};

QTEST_GUILESS_MAIN(PinyinTest)
#include "tst_pinyin.moc"
