// The atmosphere sounds on their own output (a tap): each of the program's own sounds has the
// character of its name, a press is heard, at the volume given, at most three at once with the
// oldest giving way, and an installation's file replaces a sound (a broken one does not).

#include "playback/atmosphere.h"
#include "playback/sound_clip.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using playback::Atmosphere;
using Sound = Atmosphere::Sound;
Q_DECLARE_METATYPE(Atmosphere::Sound)

namespace {
constexpr int kHeardTimeout = 10000;

// A 16-bit mono WAV file of a sine at `hz` lasting `seconds`.
QByteArray wavTone(double hz, double seconds, int rate = 44100) {
    const quint32 frames = quint32(seconds * rate);
    QByteArray data;
    for (quint32 i = 0; i < frames; ++i) {
        const qint16 value = qint16(12000 * std::sin(2 * M_PI * hz * i / rate));
        data.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
    }
    auto le32 = [](quint32 v) {
        const char bytes[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(bytes, 4);
    };
    auto le16 = [](quint16 v) {
        const char bytes[] = {char(v), char(v >> 8)};
        return QByteArray(bytes, 2);
    };
    return "RIFF" + le32(36 + quint32(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(quint32(rate)) +
           le32(quint32(rate) * 2) + le16(2) + le16(16) + "data" + le32(quint32(data.size())) + data;
}

// The typical frequency of a sound's loud parts: the median zero-crossing rate of its 20 ms
// frames within 10 dB of the loudest (a tone's crossings give its pitch; noise's its band).
double typicalFrequency(const playback::SoundClip &clip) {
    const long frame = playback::SoundClip::kRate / 50;
    std::vector<std::pair<double, double>> frames; // level, crossing rate
    for (long start = 0; start + frame <= clip.frames(); start += frame) {
        double energy = 0;
        int crossings = 0;
        float previous = 0;
        for (long i = start; i < start + frame; ++i) {
            const float mono = clip.samples[size_t(i) * 2] + clip.samples[size_t(i) * 2 + 1];
            energy += double(mono) * mono;
            if ((mono >= 0) != (previous >= 0))
                ++crossings;
            previous = mono;
        }
        frames.emplace_back(energy, crossings / 2.0 * 50);
    }
    const double loudest = std::max_element(frames.begin(), frames.end())->first;
    std::vector<double> rates;
    for (const auto &[energy, rate] : frames)
        if (energy > loudest / 10)
            rates.push_back(rate);
    std::nth_element(rates.begin(), rates.begin() + long(rates.size() / 2), rates.end());
    return rates[rates.size() / 2];
}

// How much the loudness of 20 ms frames jumps from frame to frame while the sound is loud
// (within 20 dB of its loudest frame), in dB: claps a lot, voices and a tone little.
double flutter(const playback::SoundClip &clip) {
    const long frame = playback::SoundClip::kRate / 50;
    std::vector<double> levels;
    for (long start = 0; start + frame <= clip.frames() * 2 / 3; start += frame) {
        double energy = 1e-12;
        for (long i = start; i < start + frame; ++i)
            energy += double(clip.samples[size_t(i) * 2]) * clip.samples[size_t(i) * 2];
        levels.push_back(10 * std::log10(energy / frame));
    }
    const double loud = *std::max_element(levels.begin(), levels.end()) - 20;
    double sum = 0;
    int pairs = 0;
    for (size_t i = 1; i < levels.size(); ++i) {
        if (levels[i] > loud && levels[i - 1] > loud) {
            sum += std::fabs(levels[i] - levels[i - 1]);
            ++pairs;
        }
    }
    return pairs ? sum / pairs : 0.0;
}
} // namespace

class AtmosphereTest : public QObject {
    Q_OBJECT
private slots:
    void ownSoundsHaveTheCharacterOfTheirNames_data();
    void ownSoundsHaveTheCharacterOfTheirNames();
    void aPressIsHeardAtTheVolumeGiven();
    void atMostThreePlayAndTheOldestGivesWay();
    void anInstallationsFileReplacesASound_data();
    void anInstallationsFileReplacesASound();
    void namesOnThePhoneMapToSounds();
};

void AtmosphereTest::ownSoundsHaveTheCharacterOfTheirNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("lowestHz");  // typical frequency of the loud parts
    QTest::addColumn<double>("highestHz");
    QTest::addColumn<double>("leastFlutter"); // dB from one 20 ms frame to the next
    QTest::addColumn<double>("mostFlutter");
    QTest::newRow("applause: bright noise, claps") << "applause" << 1500.0 << 6000.0 << 3.0 << 100.0;
    QTest::newRow("cheering: voices in the middle") << "cheering" << 250.0 << 1500.0 << 0.0 << 2.5;
    QTest::newRow("whistle: a tone of 1-3 kHz") << "whistle" << 1000.0 << 3000.0 << 0.0 << 2.5;
    QTest::newRow("boos: low voices") << "boos" << 80.0 << 400.0 << 0.0 << 2.5;
}

void AtmosphereTest::ownSoundsHaveTheCharacterOfTheirNames() {
    QFETCH(QString, name);
    QFETCH(double, lowestHz);
    QFETCH(double, highestHz);
    QFETCH(double, leastFlutter);
    QFETCH(double, mostFlutter);
    QFile file(QStringLiteral(":/sounds/%1.ogg").arg(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.size() < 64 * 1024, "the program's own sounds are small files");
    QString error;
    const auto clip = playback::decode_sound_clip(file.readAll(), 10, &error);
    QVERIFY2(clip, qPrintable(error));
    QVERIFY2(clip->seconds() > 1.0 && clip->seconds() < 4.0, qPrintable(QString::number(clip->seconds())));
    const double hz = typicalFrequency(*clip), jumps = flutter(*clip);
    qInfo("%s: typical frequency %.0f Hz, flutter %.2f dB", qPrintable(name), hz, jumps);
    QVERIFY(hz >= lowestHz && hz <= highestHz);
    QVERIFY(jumps >= leastFlutter && jumps <= mostFlutter);
}

void AtmosphereTest::aPressIsHeardAtTheVolumeGiven() {
    QTemporaryDir installation;
    Atmosphere atmosphere(playback::EngineOptions::Audio::Tap, installation.path());
    QCOMPARE(atmosphere.sound_output(), playback::EngineOptions::Audio::Tap);
    QTRY_VERIFY_WITH_TIMEOUT(atmosphere.sound_seconds() > 0.3, kHeardTimeout); // silence runs while nothing plays
    QVERIFY(atmosphere.sound_level(200) < -100);
    // The whistle (1.8 s) played whole at each volume: its loudness over its last 1.6 s.
    // (0 dB, an impossible level, when it could not be played or did not end.)
    const auto whistleAt = [&](int volume) -> double {
        const double before = atmosphere.sound_seconds();
        if (!atmosphere.play(Sound::Whistle, volume))
            return 0.0;
        const bool ended = QTest::qWaitFor(
            [&] { return atmosphere.sound_seconds() > before + 0.2 && atmosphere.playing().empty(); }, kHeardTimeout);
        return ended ? atmosphere.sound_level(1600) : 0.0;
    };
    const double full = whistleAt(0), down = whistleAt(-2000), silent = whistleAt(-10000);
    qInfo("whistle: %.1f dB at full volume, %.1f dB 20 dB down, %.1f dB silent", full, down, silent);
    QVERIFY(full > -35 && full < -15);
    QVERIFY(std::fabs(full - down - 20) < 1.0);
    QVERIFY(silent < -100);
}

void AtmosphereTest::atMostThreePlayAndTheOldestGivesWay() {
    QTemporaryDir installation;
    Atmosphere atmosphere(playback::EngineOptions::Audio::Tap, installation.path());
    for (Sound sound : Atmosphere::kSounds)
        QVERIFY(atmosphere.play(sound, 0));
    QCOMPARE(atmosphere.playing(), (std::vector<Sound>{Sound::Cheering, Sound::Whistle, Sound::Boos}));
    for (int i = 0; i < 3; ++i)
        atmosphere.play(Sound::Applause, 0);
    QCOMPARE(atmosphere.playing(), (std::vector<Sound>{Sound::Applause, Sound::Applause, Sound::Applause}));
    QTRY_VERIFY_WITH_TIMEOUT(atmosphere.playing().empty(), kHeardTimeout); // each ends by itself
}

void AtmosphereTest::anInstallationsFileReplacesASound_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Sound>("sound");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<double>("seconds");
    QTest::newRow("a WAV tone for the whistle") << "whistle.wav" << wavTone(1000, 1.5) << Sound::Whistle << true << 1.5;
    QTest::newRow("a long file is cut at 10 s") << "boos.wav" << wavTone(1000, 12) << Sound::Boos << true << 10.0;
    QTest::newRow("a broken file leaves the own sound") << "applause.ogg" << QByteArray("not a sound") << Sound::Applause
                                                       << false << 0.0;
    QTest::newRow("another name replaces nothing") << "claps.wav" << wavTone(1000, 1.5) << Sound::Applause << false << 0.0;
}

void AtmosphereTest::anInstallationsFileReplacesASound() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(Sound, sound);
    QFETCH(bool, replaced);
    QFETCH(double, seconds);
    QTemporaryDir installation;
    QVERIFY(QDir(installation.path()).mkdir(QStringLiteral("sounds")));
    const QString path = installation.filePath(QStringLiteral("sounds/") + file);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    Atmosphere atmosphere(playback::EngineOptions::Audio::Tap, installation.path());
    for (Sound each : Atmosphere::kSounds)
        QVERIFY(!atmosphere.source(each).isEmpty());
    if (!replaced) {
        QCOMPARE(atmosphere.source(sound), QStringLiteral(":/sounds/%1.ogg").arg(Atmosphere::name(sound)));
        return;
    }
    QCOMPARE(atmosphere.source(sound), path);
    QVERIFY(std::fabs(atmosphere.seconds(sound) - seconds) < 0.05);
    QTRY_VERIFY_WITH_TIMEOUT(atmosphere.sound_seconds() > 0.1, kHeardTimeout);
    QVERIFY(atmosphere.play(sound, 0));
    QTRY_VERIFY_WITH_TIMEOUT(atmosphere.tone_power(1000, 100) > 0.9, kHeardTimeout);
}

void AtmosphereTest::namesOnThePhoneMapToSounds() {
    for (Sound sound : Atmosphere::kSounds)
        QCOMPARE(Atmosphere::sound_named(Atmosphere::name(sound)), std::optional<Sound>(sound));
    QCOMPARE(Atmosphere::sound_named(QStringLiteral("../applause")), std::nullopt);
    QCOMPARE(Atmosphere::sound_named(QString()), std::nullopt);
}

QTEST_GUILESS_MAIN(AtmosphereTest)
#include "tst_atmosphere.moc"
