// The loudness of one version of a song, as the room plays it, measured on the real test
// media; the files that cannot be measured say why; the volume proposed for a loudness.

#include "media.h"
#include "playback/loudness_meter.h"

#include <QTest>

#include <atomic>
#include <cmath>

using playback::Loudness;

Q_DECLARE_METATYPE(Loudness::Outcome)

class LoudnessTest : public QObject {
    Q_OBJECT
private slots:
    void measuresTheVersionTheRoomPlays_data();
    void measuresTheVersionTheRoomPlays();
    void louderFileMeasuresLouderByItsGain();
    void filesThatCannotBeMeasured_data();
    void filesThatCannotBeMeasured();
    void cancelEndsTheMeasurement();
    void volumeForLoudness_data();
    void volumeForLoudness();
};

// Every test tone is a sine of amplitude 1/8 (-18 dBFS). A VideoCD side is heard on both
// speakers: -18.75 LUFS at 440 Hz, -18.31 at 880 Hz (the loudness weighting favours the
// higher tone). The MPEG-2 fixture's streams are mono tones spread on two channels at -3 dB
// each. Measured as a stereo pair (both sides at once) the VideoCD would read about -21.5.
void LoudnessTest::measuresTheVersionTheRoomPlays_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("lufs");
    QTest::newRow("VideoCD, left side on both speakers") << "vcd.dat" << 0 << -18.75;
    QTest::newRow("VideoCD, right side on both speakers") << "vcd.dat" << 1 << -18.31;
    QTest::newRow("VideoCD in CDXA sectors") << "vcd_cdxa.dat" << 0 << -18.75;
    QTest::newRow("MPEG-2, first stream") << "dvd.vob" << 0 << -21.76;
    QTest::newRow("MPEG-2, second stream") << "dvd.vob" << 1 << -21.38;
    QTest::newRow("MPEG-2, one stream's side") << "one_audio.vob" << 1 << -18.31;
}

void LoudnessTest::measuresTheVersionTheRoomPlays() {
    QFETCH(QString, file);
    QFETCH(int, channel);
    QFETCH(double, lufs);
    const Loudness loudness = playback::measure_loudness(testmedia::path(file), channel);
    QCOMPARE(loudness.outcome, Loudness::Outcome::Measured);
    QVERIFY2(std::abs(loudness.lufs - lufs) < 0.3, qPrintable(QString::number(loudness.lufs)));
    QVERIFY2(loudness.seconds > 5.5 && loudness.seconds < 6.5, qPrintable(QString::number(loudness.seconds)));
}

void LoudnessTest::louderFileMeasuresLouderByItsGain() {
    const Loudness quiet = playback::measure_loudness(testmedia::path("vcd.dat"), 0);
    const Loudness loud = playback::measure_loudness(testmedia::path("loud.dat"), 0);
    QCOMPARE(loud.outcome, Loudness::Outcome::Measured);
    QVERIFY2(std::abs(loud.lufs - quiet.lufs - 12.0) < 0.3, qPrintable(QStringLiteral("%1 vs %2").arg(loud.lufs).arg(quiet.lufs)));
}

void LoudnessTest::filesThatCannotBeMeasured_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Loudness::Outcome>("outcome");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << "nothere.dat" << Loudness::Outcome::Failed << "the file does not exist";
    QTest::newRow("empty") << "empty.dat" << Loudness::Outcome::Failed << "";
    QTest::newRow("random bytes") << "random.dat" << Loudness::Outcome::Failed << "";
    QTest::newRow("no sound") << "no_audio.vob" << Loudness::Outcome::Failed << "the file has no sound";
    QTest::newRow("digital silence") << "silent.dat" << Loudness::Outcome::Silent << "";
}

void LoudnessTest::filesThatCannotBeMeasured() {
    QFETCH(QString, file);
    QFETCH(Loudness::Outcome, outcome);
    QFETCH(QString, error);
    const Loudness loudness = playback::measure_loudness(testmedia::path(file), 0);
    QCOMPARE(loudness.outcome, outcome);
    if (outcome == Loudness::Outcome::Failed)
        QVERIFY(!loudness.error.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(loudness.error, error);
}

void LoudnessTest::cancelEndsTheMeasurement() {
    std::atomic<bool> cancel{true};
    const Loudness loudness = playback::measure_loudness(testmedia::path("dvd.vob"), 0, &cancel);
    QCOMPARE(loudness.outcome, Loudness::Outcome::Cancelled);
}

// One percent of relative volume is one decibel; no song is raised above 100.
void LoudnessTest::volumeForLoudness_data() {
    QTest::addColumn<double>("lufs");
    QTest::addColumn<double>("target");
    QTest::addColumn<int>("volume");
    QTest::newRow("at the target") << -18.0 << -18.0 << 100;
    QTest::newRow("12 dB louder") << -6.0 << -18.0 << 88;
    QTest::newRow("rounded to the nearest decibel") << -11.6 << -18.0 << 94;
    QTest::newRow("quieter: stays at 100") << -25.0 << -18.0 << 100;
    QTest::newRow("another target") << -14.0 << -23.0 << 91;
    QTest::newRow("far too loud: not below 0") << 20.0 << -90.0 << 0;
}

void LoudnessTest::volumeForLoudness() {
    QFETCH(double, lufs);
    QFETCH(double, target);
    QFETCH(int, volume);
    QCOMPARE(playback::volume_for_loudness(lufs, target), volume);
}

QTEST_GUILESS_MAIN(LoudnessTest)
#include "tst_loudness.moc"
