// The voice of a song as the difference of its versions, on made-up versions whose every
// fault is known: a band (chords over noise) and a singer (a harmonic voice with vibrato on
// known notes). A correctable offset and a gain between the versions are taken out; a large
// or drifting offset, another mix, no vocal and a voice that is noise make the song not
// scorable, each with its reason. And the pitch tracker's frames are on the song's clock.
#include "singing/pitch_tracker.h"
#include "singing/voice_difference.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using singing::VoiceDifference;
using Verdict = VoiceDifference::Verdict;

namespace {

constexpr int kRate = singing::PitchTracker::kRate;
constexpr double kSeconds = 6.0;
constexpr int kNotes[] = {64, 67, 69, 67, 72, 71, 69, 64}; // MIDI, 0.6 s each from 0.6 s
constexpr double kNoteStart = 0.6, kNoteLength = 0.6;

int noteAt(double t) {
    const int index = int(std::floor((t - kNoteStart) / kNoteLength));
    return t >= kNoteStart && index >= 0 && index < int(std::size(kNotes)) ? kNotes[index] : 0;
}

// Chords that change every 1.5 s over a wash of noise, as a band's sound is never one tone.
std::vector<float> band(quint32 seed, double seconds = kSeconds) {
    QRandomGenerator random(seed);
    const int chords[][3] = {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {48, 52, 55}, {45, 48, 52}};
    std::vector<float> out(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const int *chord = chords[std::size_t(t / 1.5) % std::size(chords)];
        double sample = 0.08 * (random.generateDouble() * 2 - 1);
        for (int k = 0; k < 3; ++k)
            sample += 0.06 * std::sin(2 * M_PI * singing::hzOfCents(chord[k] * 100.0) * t);
        out[i] = float(sample);
    }
    return out;
}

// A sung line: three harmonics, vibrato of ±30 cents at 5.5 Hz, silent between the notes'
// ends and the next start by 60 ms (a breath).
std::vector<float> voice(double seconds = kSeconds) {
    std::vector<float> out(std::size_t(seconds * kRate));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const int note = noteAt(t);
        const double inNote = std::fmod(t - kNoteStart, kNoteLength);
        if (note == 0 || inNote > kNoteLength - 0.06)
            continue;
        const double hz = singing::hzOfCents(note * 100.0 + 30 * std::sin(2 * M_PI * 5.5 * t));
        phase += 2 * M_PI * hz / kRate;
        out[i] = float(0.12 * std::sin(phase) + 0.05 * std::sin(2 * phase) + 0.03 * std::sin(3 * phase));
    }
    return out;
}

std::vector<float> plus(std::vector<float> a, const std::vector<float> &b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        a[i] += b[i];
    return a;
}

// `x` played `samples` later (positive) or earlier; `stretch` slows it by that fraction.
std::vector<float> moved(const std::vector<float> &x, int samples, double stretch = 0) {
    std::vector<float> out(x.size(), 0.0f);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double from = (double(i) - samples) / (1.0 + stretch);
        const long j = long(std::floor(from));
        if (j >= 0 && std::size_t(j + 1) < x.size())
            out[i] = float(x[std::size_t(j)] + (from - double(j)) * (x[std::size_t(j + 1)] - x[std::size_t(j)]));
    }
    return out;
}

std::vector<float> scaled(std::vector<float> x, float gain) {
    for (float &v : x)
        v *= gain;
    return x;
}

} // namespace

class VoiceDifferenceTest : public QObject {
    Q_OBJECT
private slots:
    void theVoiceIsFoundOrTheSongIsMarked_data() {
        QTest::addColumn<std::vector<float>>("vocal");
        QTest::addColumn<std::vector<float>>("accompaniment");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("offset");
        const std::vector<float> music = band(1);
        const std::vector<float> song = plus(music, voice());
        QTest::newRow("aligned, same level") << song << music << int(Verdict::ClearVoice) << 0;
        QTest::newRow("accompaniment at half the level") << song << scaled(music, 0.5f) << int(Verdict::ClearVoice) << 0;
        QTest::newRow("accompaniment 5 ms late: corrected") << song << moved(music, 80) << int(Verdict::ClearVoice) << 80;
        QTest::newRow("accompaniment 2 ms early: corrected") << song << moved(music, -32) << int(Verdict::ClearVoice) << -32;
        QTest::newRow("accompaniment 200 ms late") << song << moved(music, 3200) << int(Verdict::Misaligned) << -1;
        QTest::newRow("accompaniment drifting (0.2 % slower)") << song << moved(music, 0, 0.002) << int(Verdict::Misaligned) << -1;
        QTest::newRow("another mix") << song << band(2) << int(Verdict::DifferentMixes) << 0;
        QTest::newRow("no vocal") << music << music << int(Verdict::NoVocal) << 0;
        QTest::newRow("the difference is noise, not a voice") << plus(music, scaled(band(3), 0.8f)) << music
                                                    << int(Verdict::TooFewVoicedFrames) << 0;
        QTest::newRow("silence") << std::vector<float>(kRate * 3, 0.0f) << music << int(Verdict::Silent) << 0;
        QTest::newRow("half a second") << std::vector<float>(song.begin(), song.begin() + kRate / 2) << music
                             << int(Verdict::TooShort) << 0;
    }
    void theVoiceIsFoundOrTheSongIsMarked() {
        QFETCH(std::vector<float>, vocal);
        QFETCH(std::vector<float>, accompaniment);
        QFETCH(int, verdict);
        QFETCH(int, offset);
        const VoiceDifference found = singing::findVoice(vocal, accompaniment);
        qInfo("verdict %d offset %d gain %.2f difference %.1f dB voiced share %.2f", int(found.verdict),
              found.offset_samples, found.gain, found.difference_db, found.voiced_share);
        QCOMPARE(int(found.verdict), verdict);
        if (offset >= 0)
            QVERIFY2(std::abs(found.offset_samples - offset) <= 1, qPrintable(QString::number(found.offset_samples)));
        if (!found.scorable()) {
            QVERIFY(found.melody.empty());
            QVERIFY(!found.reason().isEmpty());
            return;
        }
        QVERIFY(found.reason().isEmpty());
        // On the song's clock: within 50 cents of the note where both sound (the first 60 ms of
        // a note are the way there), voiced on most of the notes, silent before the first.
        int compared = 0, close = 0, noteFrames = 0, voiced = 0;
        for (int frame = 0; frame < found.melody.frameCount(); ++frame) {
            const double t = (frame + 0.5) * singing::Melody::kFrameMs / 1000.0;
            const int note = noteAt(t);
            const int cents = found.melody.frames()[std::size_t(frame)];
            if (t < kNoteStart - 0.05)
                QCOMPARE(cents, int(singing::Melody::kNoVoice));
            if (note == 0 || std::fmod(t - kNoteStart, kNoteLength) > kNoteLength - 0.06)
                continue;
            ++noteFrames;
            if (cents == singing::Melody::kNoVoice)
                continue;
            ++voiced;
            if (std::fmod(t - kNoteStart, kNoteLength) < 0.06)
                continue;
            ++compared;
            close += std::abs(cents - note * 100) <= 50;
        }
        QVERIFY2(close >= 0.95 * compared, qPrintable(QStringLiteral("%1 of %2").arg(close).arg(compared)));
        QVERIFY2(voiced >= 0.9 * noteFrames, qPrintable(QStringLiteral("%1 of %2").arg(voiced).arg(noteFrames)));
    }

    // A tone that starts at 1 s is voiced from frame 100 on, give or take a frame: the tracker's
    // lag (kLagFrames) is taken out.
    void theMelodysFramesAreOnTheSongsClock() {
        std::vector<float> music = band(4, 3.0);
        std::vector<float> song = music;
        for (std::size_t i = kRate; i < song.size(); ++i)
            song[i] += float(0.08 * std::sin(2 * M_PI * 330.0 * double(i) / kRate));
        const VoiceDifference found = singing::findVoice(song, music);
        QVERIFY2(found.scorable(), qPrintable(found.reason()));
        const auto &frames = found.melody.frames();
        const auto first = std::find_if(frames.begin(), frames.end(), [](std::int16_t c) { return c != 0; }) - frames.begin();
        QVERIFY2(std::abs(first - 100) <= 2, qPrintable(QString::number(first)));
        QVERIFY(std::abs(found.melody.centsAt(2.0) - singing::centsOfHz(330.0)) < 10);
    }
};

QTEST_GUILESS_MAIN(VoiceDifferenceTest)
#include "tst_voice_difference.moc"
