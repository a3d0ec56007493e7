// The score of a whole song as the room gives it: the real engine plays the singing fixture's
// VideoCD song in real time (sound discarded, its copy kept as the echo reference), the
// microphone is one of the fixture's recordings played on the song's clock, and the melody is
// the lead line's notes. One row per thing the microphone may hear.

#include "singing_media.h"

#include "playback/engine.h"
#include "playback/live_singing.h"

#include <QSignalSpy>
#include <QTest>

using playback::Engine;
using playback::LiveSinging;
using playback::MicrophoneSettings;

class SongScores : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(singingmedia::path(QStringLiteral("song.dat"))),
                 "the singing fixtures are missing: is SONGBOOTH_SINGING_FIXTURES set?");
    }

    void scoreOfASong_data() {
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("vocalOn");
        QTest::addColumn<int>("lowest");  // -1: no score expected
        QTest::addColumn<int>("highest");
        QTest::addColumn<QString>("reason"); // part of the reason when there is no score

        QTest::newRow("in_tune") << "mic_in_tune.wav" << 0 << false << 90 << 100 << "";
        QTest::newRow("octave_down") << "mic_octave_down.wav" << 0 << false << 85 << 100 << "";
        QTest::newRow("late_150ms") << "mic_late_150ms.wav" << 0 << false << 80 << 100 << "";
        QTest::newRow("flat_2") << "mic_flat_2.wav" << 0 << false << 0 << 40 << "";
        QTest::newRow("silence") << "mic_silence.wav" << 0 << false << -1 << 0 << "没有听到";
        // The speakers alone at the level the song plays them: no score, or a low one.
        QTest::newRow("band_only") << "mic_band.wav" << 0 << false << -1 << 20 << "";
        QTest::newRow("key_up_2") << "mic_up_2.wav" << 2 << false << 90 << 100 << "";
        QTest::newRow("vocal_on") << "mic_in_tune.wav" << 0 << true << -1 << 0 << "原唱";
    }

    void scoreOfASong() {
        QFETCH(QString, microphone);
        QFETCH(int, key);
        QFETCH(bool, vocalOn);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        QFETCH(QString, reason);

        playback::EngineOptions options;
        options.audio = playback::EngineOptions::Audio::Null;
        Engine engine(options);
        MicrophoneSettings settings;
        settings.kind = MicrophoneSettings::Kind::File;
        settings.source = singingmedia::path(microphone);
        LiveSinging live(engine, settings);
        QVERIFY(live.listening());
        QSignalSpy heard(&live, &LiveSinging::heard);
        QSignalSpy scored(&live, &LiveSinging::scored);

        const QString song = singingmedia::path(QStringLiteral("song.dat"));
        engine.set_play_state(0);
        engine.start_song(song);
        QSignalSpy rendered(&engine, &Engine::rendered);
        QVERIFY(rendered.wait(60000));
        engine.set_key(key);
        engine.select_channel(vocalOn ? 0 : 1); // the fixture's vocal is its left side (channel 0)
        const auto melody = singingmedia::melodyOfNotes();
        QVERIFY(melody);
        live.songStarted(melody, 0);
        QSignalSpy completed(&engine, &Engine::completed);
        QVERIFY(completed.wait(120000));
        const std::optional<singing::SongScore> verdict = live.songEnded(false);
        QVERIFY(verdict);
        QCOMPARE(scored.size(), 1);
        QVERIFY(heard.size() > 50); // about 20 batches a second
        // The pitch strip's frames: a singer on the melody is mostly shown on the note.
        int voiced = 0, onNote = 0;
        for (const QList<QVariant> &batch : heard) {
            for (const singing::HeardFrame &frame : batch[0].value<QVector<singing::HeardFrame>>()) {
                voiced += frame.cents != singing::Melody::kNoVoice;
                onNote += frame.on_note;
            }
        }
        qInfo("%s: score %s %s%s; %d frames heard, %d on the note, %d taken for the speakers",
              QTest::currentDataTag(), verdict->score ? qPrintable(QString::number(*verdict->score)) : "none",
              qPrintable(verdict->word), qPrintable(verdict->reason), voiced, onNote, live.echoFrames());
        if (lowest >= 80)
            QVERIFY2(onNote * 2 > voiced, qPrintable(QStringLiteral("%1 of %2").arg(onNote).arg(voiced)));
        if (verdict->score) {
            QVERIFY2(*verdict->score >= std::max(lowest, 0) && *verdict->score <= highest,
                     qPrintable(QString::number(*verdict->score)));
            QVERIFY(!verdict->word.isEmpty());
            QVERIFY(verdict->reason.isEmpty());
        } else {
            QVERIFY2(lowest == -1, "a score was expected");
            QVERIFY2(verdict->reason.contains(reason) && !verdict->reason.isEmpty(), qPrintable(verdict->reason));
        }
    }
};

QTEST_MAIN(SongScores)
#include "tst_song_scores.moc"
