// The room's microphone: which source the settings choose, and a real sound server's source
// heard along a song: a PulseAudio of the test's own whose null sink's monitor is the
// microphone, while the lead line of the song is played into that sink.

#include "private_pulse.h"
#include "singing_media.h"

#include "catalogue/house_settings.h"
#include "playback/engine.h"
#include "playback/live_singing.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>

using playback::LiveSinging;
using playback::MicrophoneSettings;

// Registers Kind with Qt's meta-type system so it can be a QTest data column and be compared by
// QTEST.
Q_DECLARE_METATYPE(MicrophoneSettings::Kind)

class MicrophoneTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text of house.ini's [microphone] section and the value of
    // SONGBOOTH_MICROPHONE, then the kind, source and latency expected. A readable environment
    // value wins: "none" gives Off, "file:" gives File with the path after the colon, and "pulse:"
    // gives Pulse with the name after it, where an empty name means the default. An unreadable
    // value such as "bogus" leaves house.ini's source in force. The latency is 45 only where
    // house.ini names it, and kDefaultLatencyMs otherwise.
    void theSourceComesFromHouseIniUnlessTheEnvironmentSaysOtherwise_data() {
        QTest::addColumn<QString>("house");       // house.ini's [microphone] section
        QTest::addColumn<QString>("environment"); // SONGBOOTH_MICROPHONE
        QTest::addColumn<MicrophoneSettings::Kind>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("latency");
        using Kind = MicrophoneSettings::Kind;
        const int standard = MicrophoneSettings::kDefaultLatencyMs;
        QTest::newRow("nothing: the default source") << "" << "" << Kind::Pulse << "" << standard;
        QTest::newRow("a source named") << "source=usb-mic\nlatency_ms=45\n" << "" << Kind::Pulse << "usb-mic" << 45;
        QTest::newRow("none") << "source=none\n" << "" << Kind::Off << "" << standard;
        QTest::newRow("environment off") << "source=usb-mic\n" << "none" << Kind::Off << "" << standard;
        QTest::newRow("environment file") << "source=none\n" << "file:/tmp/x.wav" << Kind::File << "/tmp/x.wav" << standard;
        QTest::newRow("environment source") << "source=none\n" << "pulse:other" << Kind::Pulse << "other" << standard;
        QTest::newRow("environment default") << "source=usb-mic\n" << "pulse:" << Kind::Pulse << "" << standard;
        QTest::newRow("environment unreadable") << "source=usb-mic\n" << "bogus" << Kind::Pulse << "usb-mic" << standard;
    }
    void theSourceComesFromHouseIniUnlessTheEnvironmentSaysOtherwise() {
        QFETCH(QString, house);
        QFETCH(QString, environment);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("house.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The [room] section is always written, and the [microphone] section is added only for
        // rows that have one.
        file.write("[room]\nname=A1\n");
        if (!house.isEmpty())
            file.write("[microphone]\n" + house.toUtf8());
        file.close();
        const catalogue::HouseSettings settings = catalogue::readHouseSettings(file.fileName());
        qputenv("SONGBOOTH_MICROPHONE", environment.toUtf8());
        const MicrophoneSettings microphone =
            MicrophoneSettings::from(settings.microphone_source, settings.microphone_latency_ms);
        // The variable is set back before the checks, because a failing QTEST returns at once and
        // would otherwise leave this row's value for the tests that follow.
        qputenv("SONGBOOTH_MICROPHONE", "none");
        QTEST(microphone.kind, "kind");
        QTEST(microphone.source, "source");
        QTEST(microphone.latency_ms, "latency");
    }

    void aLatencyThatIsNoTimeStopsTheStart() {
        QTemporaryDir dir;
        // Each value rewrites the same house.ini, since WriteOnly truncates it. Reading it must
        // throw a StartupError that names latency_ms, and QFAIL ends the test if no error is
        // thrown.
        for (const char *wrong : {"-1", "soon", "60000"}) {
            QFile file(dir.filePath(QStringLiteral("house.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("[microphone]\nlatency_ms=") + wrong + "\n");
            file.close();
            try {
                catalogue::readHouseSettings(file.fileName());
                QFAIL(wrong);
            } catch (const catalogue::StartupError &error) {
                QVERIFY2(error.message().contains(QStringLiteral("latency_ms")), qPrintable(error.message()));
            }
        }
    }

    void aSoundServersSourceIsHeardAndTheSongScored() {
        pulsetest::PrivatePulse pulse;
        QVERIFY2(pulse.start(), qPrintable(pulse.problem()));
        playback::EngineOptions options;
        // With Audio::Null the engine plays to no sound device, so only the private server's sink
        // carries sound.
        options.audio = playback::EngineOptions::Audio::Null;
        playback::Engine engine(options);
        MicrophoneSettings settings;
        // The kind keeps its default, and the source is the monitor of the private server's sink.
        settings.source = pulse.monitor();
        LiveSinging live(engine, settings);
        QVERIFY(live.listening());

        // The singer: the lead line played into the sink the microphone hears, from the song's start.
        const QString lead = singingmedia::path(QStringLiteral("mic_in_tune.wav"));
        GError *error = nullptr;
        // A GStreamer pipeline decodes the fixture's WAV and plays it into the private sink.
        // buffer-time and latency-time are in microseconds, so the buffer is 40 ms in 10 ms
        // segments, which keeps the voice close to the song's clock.
        GstElement *singer = gst_parse_launch(
            QStringLiteral("filesrc location=\"%1\" ! wavparse ! audioconvert ! audioresample ! "
                           "pulsesink device=%2 buffer-time=40000 latency-time=10000")
                .arg(lead, pulse.sink())
                .toUtf8()
                .constData(),
            &error);
        QVERIFY2(singer, error ? error->message : "no pipeline");
        // Going to PAUSED prerolls the pipeline, so the later switch to PLAYING starts sound with
        // little delay, at the moment the song is ready.
        gst_element_set_state(singer, GST_STATE_PAUSED);

        engine.set_play_state(0);
        engine.start_song(singingmedia::path(QStringLiteral("song.dat")));
        // The spy is made after start_song. wait() still catches the first rendered signal,
        // because it runs the event loop until the next emission.
        QSignalSpy rendered(&engine, &playback::Engine::rendered);
        QVERIFY(rendered.wait(60000));
        // The accompaniment channel is chosen, then the singer starts and the live scorer is given
        // the melody from the song's start, in that order, once the first frame has been rendered.
        engine.select_channel(1);
        gst_element_set_state(singer, GST_STATE_PLAYING);
        live.songStarted(singingmedia::melodyOfNotes(), 0);
        QSignalSpy completed(&engine, &playback::Engine::completed);
        QVERIFY(completed.wait(120000));
        const auto verdict = live.songEnded(false);
        // The singer is stopped and released before the verdict is checked, because a failing
        // QVERIFY returns at once and would leave the pipeline playing.
        gst_element_set_state(singer, GST_STATE_NULL);
        gst_object_unref(singer);
        QVERIFY(verdict);
        QVERIFY2(verdict->score, qPrintable(verdict->reason));
        qInfo("score through the sound server: %d %s", *verdict->score, qPrintable(verdict->word));
        // Passing needs a score of 80 or more after the voice has gone through the sound server's
        // sink and monitor.
        QVERIFY2(*verdict->score >= 80, qPrintable(QString::number(*verdict->score)));
    }
};

QTEST_MAIN(MicrophoneTest)
#include "tst_microphone.moc"
