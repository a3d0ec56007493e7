// The vocal/accompaniment choice proven by ear: the engine's sound tap measures which tone
// is heard before and after a live switch, and after a switch from pause; then the song's
// end is reported. The volume and the key are measured the same way. Also run with QT_NO_GLIB=1, where the bus is polled instead of watched.

#include "media.h"

#include <QSignalSpy>

#include <cmath>
#include <QTest>

using playback::Engine;
using playback::EngineOptions;

namespace {
// The tone heard is `hz` within 1 %.
bool hearsFrequency(const Engine &engine, double hz) {
    const double heard = engine.tone_frequency(300);
    return std::abs(heard - hz) <= 0.01 * hz;
}
} // namespace

class SoundTest : public QObject {
    Q_OBJECT
private slots:
    void versionChoice_data();
    void versionChoice();
    void otherFormatPlaysItsSoundAsItIs();
    void volumeReachesTheOutput_data();
    void volumeReachesTheOutput();
    void keyChangesThePitch_data();
    void keyChangesThePitch();
    void keyKeepsTheTempo();
    void newSongStartsInItsOwnKey();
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

// Both versions of both kinds of file: the chosen version's tone moves by the key, live, and
// stays moved across a version switch.
void SoundTest::keyChangesThePitch_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("shiftedHz");
    QTest::addColumn<double>("otherVersionShiftedHz");
    QTest::newRow("VideoCD vocal side, 2 up") << "vcd.dat" << 0 << 2 << 493.9 << 987.8;
    QTest::newRow("VideoCD accompaniment side, 3 down") << "vcd.dat" << 1 << -3 << 740.0 << 370.0;
    QTest::newRow("MPEG-2 first stream, 3 down") << "dvd.vob" << 0 << -3 << 370.0 << 740.0;
    QTest::newRow("MPEG-2 second stream, 2 up") << "dvd.vob" << 1 << 2 << 987.8 << 493.9;
}

void SoundTest::keyChangesThePitch() {
    QFETCH(QString, file);
    QFETCH(int, channel);
    QFETCH(int, key);
    QFETCH(double, shiftedHz);
    QFETCH(double, otherVersionShiftedHz);
    Engine engine(testmedia::with_audio(EngineOptions::Audio::Tap));
    QVERIFY(testmedia::load(engine, file));
    engine.select_channel(channel);
    const double ownHz = channel == 0 ? 440.0 : 880.0;
    QTRY_VERIFY_WITH_TIMEOUT(hearsFrequency(engine, ownHz), 15000);
    QCOMPARE(engine.key(), 0);

    engine.set_key(key);
    QCOMPARE(engine.key(), key);
    QTRY_VERIFY_WITH_TIMEOUT(hearsFrequency(engine, shiftedHz), 15000);

    engine.select_channel(1 - channel); // the other version, in the same key
    QTRY_VERIFY_WITH_TIMEOUT(hearsFrequency(engine, otherVersionShiftedHz), 15000);
    QCOMPARE(engine.key(), key);

    engine.set_key(0); // back to the song's own key
    QTRY_VERIFY_WITH_TIMEOUT(hearsFrequency(engine, channel == 0 ? 880.0 : 440.0), 15000);
}

// A shifted song lasts as long as the song: the shift changes the pitch, not the tempo. The
// sound that reaches the output from start to end is the file's length of sound.
void SoundTest::keyKeepsTheTempo() {
    Engine engine(testmedia::with_audio(EngineOptions::Audio::Tap));
    QVERIFY(testmedia::load(engine, "dvd.vob"));
    engine.set_key(Engine::highest_key);
    engine.select_channel(0);
    QTRY_VERIFY_WITH_TIMEOUT(hearsFrequency(engine, 440.0 * std::sqrt(2.0)), 15000);
    QSignalSpy completed(&engine, &Engine::completed);
    QVERIFY(completed.wait(30000));
    QVERIFY2(std::abs(engine.sound_seconds() - engine.duration()) < 0.25,
             qPrintable(QStringLiteral("%1 s of sound for a song of %2 s").arg(engine.sound_seconds()).arg(engine.duration())));
}

// Each song starts in its own key; the key stops at its ends.
void SoundTest::newSongStartsInItsOwnKey() {
    Engine engine(testmedia::with_audio(EngineOptions::Audio::Tap));
    QVERIFY(testmedia::load(engine, "vcd.dat"));
    engine.select_channel(0);
    for (int i = 0; i < 10; ++i)
        engine.key_down();
    QCOMPARE(engine.key(), Engine::lowest_key);
    QTRY_VERIFY_WITH_TIMEOUT(hearsFrequency(engine, 440.0 / std::sqrt(2.0)), 15000);

    engine.stop_playback();
    QVERIFY(testmedia::load(engine, "vcd.dat"));
    QCOMPARE(engine.key(), 0);
    engine.select_channel(0);
    QTRY_VERIFY_WITH_TIMEOUT(hearsFrequency(engine, 440.0), 15000);
    for (int i = 0; i < 10; ++i)
        engine.key_up();
    QCOMPARE(engine.key(), Engine::highest_key);
}

QTEST_GUILESS_MAIN(SoundTest) // a QCoreApplication: the bus must be heard without widgets too
#include "tst_sound.moc"
