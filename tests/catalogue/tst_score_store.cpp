// The room's kept scores: every field of a sung song kept, the tables made once on a catalogue
// that lacks them, and the rules of a group (since the room last emptied its queue, kept across
// a restart) and of the best of the night (06:00 to 06:00, this room only, the first of equal
// scores), as a table of evenings; on a catalogue file and on a real PostgreSQL catalogue.

#include "catalogue_fixture.h"
#include "catalogue/score_store.h"

#include <QTest>

using catalogue::ScoreStore;
using catalogue::SungSong;

namespace {

const QDate kEvening(2026, 12, 12);

// "DAY HH:MM" with DAY -1 (yesterday), 0 (the evening) or 1 (after midnight).
QDateTime at(const QString &day, const QString &time) {
    return QDateTime(kEvening.addDays(day.toInt()), QTime::fromString(time, QStringLiteral("HH:mm")));
}

// The room of "TITLE@ROOM" ("" without one).
QString roomOf(const QString &word) { return word.contains(QLatin1Char('@')) ? word.section(QLatin1Char('@'), 1) : QString(); }

} // namespace

class ScoreStoreTest : public QObject {
    Q_OBJECT
public:
    explicit ScoreStoreTest(Backend backend) : backend_(backend) {}

private:
    Backend backend_;
    std::unique_ptr<pgtest::Server> server_; // for Backend::Server

    std::unique_ptr<CatalogueFixture> catalogue() {
        return CatalogueFixture::without(server_.get(), {"room_score", "room_group"});
    }

private slots:
    void initTestCase() { CATALOGUE_START_SERVER(backend_, server_); }
    void tablesAreMadeOnceAndKeepEveryField();
    void groupAndBestOfTheNight_data();
    void groupAndBestOfTheNight();
};

void ScoreStoreTest::tablesAreMadeOnceAndKeepEveryField() {
    const auto owner = catalogue();
    CatalogueFixture &fx = *owner;
    const auto tables = [&] { return fx.tablesPresent({"room_score", "room_group"}); };
    QCOMPARE(tables(), 0);
    const QDateTime sung = at(QStringLiteral("0"), QStringLiteral("21:15")).addMSecs(250);
    const qint64 bigId = qint64(1) << 40; // ids are 64-bit
    ScoreStore(*fx.db).record(QStringLiteral("3号房"), {bigId, QStringLiteral("月亮代表我的心 'x'"), sung, 87, QStringLiteral("很棒"), {}});
    ScoreStore(*fx.db).record(QStringLiteral("3号房"), {7, QStringLiteral("甜蜜蜜"), sung.addSecs(200), std::nullopt, {},
                                                        QStringLiteral("原唱开着，不评分")});
    QCOMPARE(tables(), 2);
    ScoreStore again(*fx.db); // the next start finds the tables and their rows
    const auto group = again.groupScores(QStringLiteral("3号房"), sung.addSecs(600));
    QCOMPARE(group.size(), size_t(2));
    QCOMPARE(group[0].title, QStringLiteral("甜蜜蜜"));
    QCOMPARE(group[0].score, std::nullopt);
    QCOMPARE(group[0].reason, QStringLiteral("原唱开着，不评分"));
    QCOMPARE(group[1].song_id, bigId);
    QCOMPARE(group[1].title, QStringLiteral("月亮代表我的心 'x'"));
    QCOMPARE(group[1].sung_at, sung);
    QCOMPARE(group[1].score, std::optional<int>(87));
    QCOMPARE(group[1].word, QStringLiteral("很棒"));
    QCOMPARE(fx.db->schemaVersion(), catalogue::Database::kSchemaVersion);
}

void ScoreStoreTest::groupAndBestOfTheNight_data() {
    // Events, in order: "sing TITLE[@ROOM] DAY HH:MM SCORE|-" or "empty [@ROOM] DAY HH:MM" (the
    // room emptied its queue). The group and the best are asked of the room "" at `now`, by a
    // store made afresh (a room restarted).
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("group"); // latest first
    QTest::addColumn<QString>("best");      // "" = none
    QTest::newRow("a room that never emptied its queue: the night's songs")
        << QStringList{"sing A 0 20:00 80", "sing B 0 21:00 -"} << "0 23:00" << QStringList{"B", "A"} << "A";
    QTest::newRow("an emptied queue starts a new group; the best spans the night")
        << QStringList{"sing A 0 20:00 80", "empty 0 21:00", "sing B 0 21:30 60"} << "0 23:00" << QStringList{"B"}
        << "A";
    QTest::newRow("the group is kept past midnight and across a restart")
        << QStringList{"sing A 0 20:00 95", "empty 0 22:00", "sing B 0 23:00 70", "sing C 1 01:00 75"} << "1 02:00"
        << QStringList{"C", "B"} << "A";
    QTest::newRow("yesterday's score is not tonight's best")
        << QStringList{"sing A -1 23:00 99", "sing B 0 20:00 70"} << "0 23:00" << QStringList{"B"} << "B";
    QTest::newRow("06:00 begins a new night")
        << QStringList{"sing A 0 22:00 90", "empty 0 22:30"} << "1 06:30" << QStringList{} << "";
    QTest::newRow("05:59 is still the night")
        << QStringList{"sing A 0 22:00 90"} << "1 05:59" << QStringList{"A"} << "A";
    QTest::newRow("another room's songs and groups are its own")
        << QStringList{"sing A 0 20:00 80", "sing B@2号房 0 20:30 99", "empty @2号房 0 21:00"} << "0 23:00"
        << QStringList{"A"} << "A";
    QTest::newRow("of equal scores the first sung is the best")
        << QStringList{"sing A 0 20:00 90", "sing B 0 21:00 90", "sing C 0 21:30 89"} << "0 23:00"
        << QStringList{"C", "B", "A"} << "A";
    QTest::newRow("songs without a score are listed, never the best")
        << QStringList{"sing A 0 20:00 -", "sing B 0 20:05 0"} << "0 23:00" << QStringList{"B", "A"} << "B";
    QTest::newRow("nothing sung") << QStringList{"empty 0 20:00"} << "0 23:00" << QStringList{} << "";
}

void ScoreStoreTest::groupAndBestOfTheNight() {
    QFETCH(QStringList, events);
    QFETCH(QString, now);
    QFETCH(QStringList, group);
    QFETCH(QString, best);
    const auto owner = catalogue();
    CatalogueFixture &fx = *owner;
    {
        ScoreStore store(*fx.db);
        qint64 song = 0;
        for (const QString &event : events) {
            const QStringList word = event.split(QLatin1Char(' '));
            if (word[0] == QLatin1String("sing")) {
                const QString title = word[1].section(QLatin1Char('@'), 0, 0);
                const std::optional<int> score = word[4] == QLatin1String("-") ? std::nullopt : std::optional<int>(word[4].toInt());
                store.record(roomOf(word[1]), {++song, title, at(word[2], word[3]), score, QString(), QString()});
            } else if (word.size() == 4) {
                store.startGroup(roomOf(word[1]), at(word[2], word[3]));
            } else {
                store.startGroup(QString(), at(word[1], word[2]));
            }
        }
    }
    ScoreStore restarted(*fx.db);
    const QDateTime when = at(now.section(QLatin1Char(' '), 0, 0), now.section(QLatin1Char(' '), 1));
    QStringList listed;
    for (const SungSong &sung : restarted.groupScores(QString(), when))
        listed << sung.title;
    QCOMPARE(listed, group);
    const auto found = restarted.bestOfTheNight(QString(), when);
    QCOMPARE(found ? found->title : QString(), best);
}

CATALOGUE_TEST_MAIN(ScoreStoreTest)
#include "tst_score_store.moc"
