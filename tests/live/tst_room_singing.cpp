// The room hears its singers: a whole room (real catalogue, engine and screens) plays the
// singing fixture's song, the microphone is a fixture recording on the song's clock, and the
// melody comes from the room's melody source. Each song sung ends in one verdict and one log
// line; a microphone that cannot be opened costs one log line and nothing else.

#include "singing_media.h"

#include "../room/room_fixture.h"

#include "catalogue/melody_store.h"
#include "catalogue/score_store.h"
#include "playback/live_singing.h"
#include "playback/song_versions.h"
#include "room/key_codes.h"
#include "room/pitch_strip.h"
#include "room/score_banner.h"
#include "singing/pitch_tracker.h"
#include "singing/voice_difference.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The messages logged while a test runs, as "category: text".
QStringList logged;
QtMessageHandler passOn = nullptr;

void keep(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    logged << QStringLiteral("%1: %2").arg(QLatin1String(context.category ? context.category : ""), text);
    if (passOn)
        passOn(type, context, text);
}

QStringList linesWith(const QString &part) { return logged.filter(part); }

} // namespace

class RoomSinging : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { passOn = qInstallMessageHandler(keep); }
    void cleanupTestCase() { qInstallMessageHandler(passOn); }
    void init() { logged.clear(); }
    void cleanup() {
        qputenv("SONGBOOTH_MICROPHONE", "none");
        qunsetenv("PULSE_SERVER");
    }

    void eachSongSungEndsInOneVerdictAndOneLogLine_data() {
        QTest::addColumn<int>("key");     // pressed once the singer is heard (0: none)
        QTest::addColumn<int>("lowest");  // -1: no score
        QTest::addColumn<QString>("reason");
        QTest::newRow("sung to its end") << 0 << 90 << "";
        QTest::newRow("skipped at its start") << room::key::F3 << -1 << "切歌";
        QTest::newRow("original vocal on") << room::key::F1 << -1 << "原唱";
    }
    void eachSongSungEndsInOneVerdictAndOneLogLine() {
        QFETCH(int, key);
        QFETCH(int, lowest);
        QFETCH(QString, reason);
        qputenv("SONGBOOTH_MICROPHONE", ("file:" + singingmedia::path(QStringLiteral("mic_in_tune.wav"))).toUtf8());
        RoomFixture fx;
        fx.settings.channel_mode = QStringLiteral("1"); // songs start on their accompaniment
        QVERIFY(QFile::link(singingmedia::path(QStringLiteral("song.dat")), QDir(fx.dataFolder).filePath("practice.dat")));
        RoomFixture::SongRecord record;
        record.name = QStringLiteral("练习曲");
        record.file = QStringLiteral("practice.dat");
        const qint64 song = fx.addSong(record);
        fx.start();
        int asked = 0;
        fx.room->setMelodySource([&](qint64 id) {
            ++asked;
            return id == song ? singingmedia::melodyOfNotes() : std::nullopt;
        });
        playback::LiveSinging &live = fx.room->liveSinging();
        QVERIFY(live.listening());
        QSignalSpy heard(&live, &playback::LiveSinging::heard);
        QSignalSpy scored(&live, &playback::LiveSinging::scored);
        fx.room->orderSong(song);
        QVERIFY(heard.wait(60000));
        QCOMPARE(asked, 1);
        if (key)
            fx.room->default_keys(key);
        QTRY_COMPARE_WITH_TIMEOUT(scored.size(), 1, 60000);
        const auto verdict = scored.first().first().value<singing::SongScore>();
        const QStringList lines = linesWith(QStringLiteral("sung \"练习曲\""));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QLatin1String("songbooth.room: ")), qPrintable(lines.first()));
        if (lowest >= 0) {
            QVERIFY2(verdict.score && *verdict.score >= lowest, qPrintable(lines.first()));
            QVERIFY2(lines.first().contains(QStringLiteral("score %1 %2").arg(*verdict.score).arg(verdict.word)),
                     qPrintable(lines.first()));
        } else {
            QVERIFY2(!verdict.score && verdict.reason.contains(reason), qPrintable(verdict.reason));
            QVERIFY2(lines.first().contains(verdict.reason), qPrintable(lines.first()));
        }
    }

    // The whole path as a room meets it: the melody songadmin prepared into the catalogue is
    // found by the room itself, the strip draws it while the guest sings, and the score shows
    // over the screen and is kept for the phone page.
    void aPreparedSongIsScoredShownAndKept() {
        qputenv("SONGBOOTH_MICROPHONE", ("file:" + singingmedia::path(QStringLiteral("mic_in_tune.wav"))).toUtf8());
        RoomFixture fx;
        fx.settings.channel_mode = QStringLiteral("1");
        QVERIFY(QFile::link(singingmedia::path(QStringLiteral("song.dat")), QDir(fx.dataFolder).filePath("practice.dat")));
        RoomFixture::SongRecord record;
        record.name = QStringLiteral("练习曲");
        record.file = QStringLiteral("practice.dat");
        const qint64 song = fx.addSong(record);
        const playback::SongVersions versions = playback::decode_song_versions(
            singingmedia::path(QStringLiteral("song.dat")), 0, 1, singing::PitchTracker::kRate);
        QVERIFY2(versions.outcome == playback::SongVersions::Outcome::Decoded, qPrintable(versions.error));
        const singing::VoiceDifference voice = singing::findVoice(versions.vocal, versions.accompaniment);
        QVERIFY2(voice.scorable(), qPrintable(voice.reason()));
        catalogue::MelodyStore(*fx.db).recordMelody(song, record.file, voice.melody.toBlob());

        fx.start();
        QSignalSpy heard(&fx.room->liveSinging(), &playback::LiveSinging::heard);
        fx.room->orderSong(song);
        QVERIFY(heard.wait(60000));
        QTRY_VERIFY_WITH_TIMEOUT(fx.room->pitchStrip()->wanted(), 10000);
        room::ScoreBanner *banner = fx.room->scoreBanner();
        QTRY_VERIFY_WITH_TIMEOUT(banner->isShowing(), 60000);
        QVERIFY2(banner->scoreText().toInt() >= 90, qPrintable(banner->scoreText()));
        QCOMPARE(banner->titleText(), QStringLiteral("练习曲"));
        QVERIFY(!fx.room->pitchStrip()->wanted()); // the song is over: no melody left to draw
        const auto kept = fx.room->scores().groupScores(fx.room->catalogue().room());
        QCOMPARE(kept.size(), size_t(1));
        QCOMPARE(kept.front().song_id, song);
        QCOMPARE(kept.front().score, std::optional<int>(banner->scoreText().toInt()));
    }

    void aMicrophoneThatCannotOpenIsOneLogLineAndTheSongPlays() {
        QTemporaryDir nowhere;
        qputenv("SONGBOOTH_MICROPHONE", "pulse:room.monitor");
        qputenv("PULSE_SERVER", ("unix:" + nowhere.filePath(QStringLiteral("no-server"))).toUtf8());
        RoomFixture fx;
        fx.start();
        playback::LiveSinging &live = fx.room->liveSinging();
        QVERIFY(!live.listening());
        const QStringList said = linesWith(QStringLiteral("microphone"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("No microphone")), qPrintable(said.first()));
        QSignalSpy heard(&live, &playback::LiveSinging::heard);
        QSignalSpy completed(fx.engine.get(), &playback::Engine::completed);
        fx.room->orderSong(fx.addSong(QStringLiteral("短歌"), fx.media(QStringLiteral("vcd.dat"))));
        QVERIFY(completed.wait(60000));
        QCOMPARE(heard.size(), 0);
        QCOMPARE(linesWith(QStringLiteral("microphone")).size(), 1);
        QVERIFY(linesWith(QStringLiteral("sung \"")).isEmpty());
    }
};

QTEST_MAIN(RoomSinging)
#include "tst_room_singing.moc"
