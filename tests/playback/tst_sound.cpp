// The vocal/accompaniment choice proven by ear: the engine's sound tap measures which tone
// is heard before and after a live switch, and after a switch from pause; then the song's
// end is reported. Also run with QT_NO_GLIB=1, where the bus is polled instead of watched.

#include "media.h"

#include <QSignalSpy>
#include <QTest>

using playback::Engine;
using playback::EngineOptions;

class SoundTest : public QObject {
    Q_OBJECT
private slots:
    void versionChoice_data();
    void versionChoice();
    void otherFormatPlaysItsSoundAsItIs();
    void volumeReachesTheOutput_data();
    void volumeReachesTheOutput();
};

void SoundTest::versionChoice_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("toneOfChannel0");
    QTest::addColumn<double>("toneOfChannel1");
    QTest::newRow("VideoCD: sides") << "vcd.dat" << 440.0 << 880.0;
    QTest::newRow("VideoCD in CDXA sectors: sides") << "vcd_cdxa.dat" << 440.0 << 880.0;
    QTest::newRow("MPEG-2: streams") << "dvd.vob" << 440.0 << 880.0;
    QTest::newRow("MPEG-2 with one stream: sides") << "one_audio.vob" << 440.0 << 880.0;
}

void SoundTest::versionChoice() {
    QFETCH(QString, file);
    QFETCH(double, toneOfChannel0);
    QFETCH(double, toneOfChannel1);
    Engine engine(testmedia::with_audio(EngineOptions::Audio::Tap));
    QVERIFY(testmedia::load(engine, file));
    const auto hears = [&engine](double tone, double other) {
        return engine.tone_power(tone) > 0.8 && engine.tone_power(other) < 0.05;
    };

    engine.select_channel(1);
    QTRY_VERIFY_WITH_TIMEOUT(hears(toneOfChannel1, toneOfChannel0), 15000);

    const double before = engine.position();
    engine.select_channel(0); // live: the song goes on
    QTRY_VERIFY_WITH_TIMEOUT(hears(toneOfChannel0, toneOfChannel1), 15000);
    QVERIFY(engine.position() >= before);

    engine.pause_resume();
    QCOMPARE(engine.play_state(), 1);
    engine.select_channel(1);
    QCOMPARE(engine.read_state(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(hears(toneOfChannel1, toneOfChannel0), 15000);
    QCOMPARE(engine.completion_code(), 0);

    QSignalSpy completed(&engine, &Engine::completed); // the end comes through the bus
    engine.seek(engine.duration() - 1.0);
    QVERIFY(completed.wait(15000));
    QCOMPARE(engine.completion_code(), 1);
}

// Not a karaoke file: both sides stay audible whichever channel is chosen.
void SoundTest::otherFormatPlaysItsSoundAsItIs() {
    Engine engine(testmedia::with_audio(EngineOptions::Audio::Tap));
    QVERIFY(testmedia::load(engine, "other_format.mkv"));
    const auto bothSides = [&engine] { return engine.tone_power(440) > 0.3 && engine.tone_power(880) > 0.3; };
    engine.select_channel(1);
    QTRY_VERIFY_WITH_TIMEOUT(bothSides(), 15000);
    engine.select_channel(0);
    QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 1.5, 15000);
    QVERIFY(bothSides());
}

// Hundredths of a decibel become the same number of decibels less at the output; the
// lowest step ends in digital silence.
void SoundTest::volumeReachesTheOutput_data() {
    QTest::addColumn<int>("volume");
    QTest::addColumn<double>("leastDrop");
    QTest::addColumn<double>("mostDrop");
    QTest::newRow("-6 dB") << -600 << 5.5 << 6.5;
    QTest::newRow("-20 dB") << -2000 << 19.5 << 20.5;
    QTest::newRow("a step up from -20 dB") << -1900 << 18.5 << 19.5;
    QTest::newRow("the lowest step") << -9999 << 60.0 << 1000.0;
}

void SoundTest::volumeReachesTheOutput() {
    QFETCH(int, volume);
    QFETCH(double, leastDrop);
    QFETCH(double, mostDrop);
    Engine engine(testmedia::with_audio(EngineOptions::Audio::Tap));
    QVERIFY(testmedia::load(engine, "dvd.vob"));
    engine.select_channel(0);
    QTRY_VERIFY_WITH_TIMEOUT(engine.tone_power(440) > 0.8, 15000);
    const double full = engine.sound_level();
    if (volume == -1900) {
        engine.set_volume(-2000);
        engine.volume_up();
    } else {
        engine.set_volume(volume);
    }
    QCOMPARE(engine.volume(), volume);
    const auto drop = [&] { return full - engine.sound_level(); };
    QTRY_VERIFY_WITH_TIMEOUT(drop() >= leastDrop && drop() <= mostDrop, 15000);
}

QTEST_GUILESS_MAIN(SoundTest) // a QCoreApplication: the bus must be heard without widgets too
#include "tst_sound.moc"
