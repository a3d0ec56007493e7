// The melody of a song found in its two versions, on real media: the demo tune as a VideoCD
// (its two sides) and as an MPEG-2 song (its two audio streams), decoded as the room plays
// them, against the notes the tune was written with; and a song whose versions do not differ
// is marked, not given a melody.
#include "playback/song_versions.h"
#include "singing/pitch_tracker.h"
#include "singing/voice_difference.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>

namespace {

QString singingMedia(const QString &name) {
    return QDir(qEnvironmentVariable("SONGBOOTH_SINGING_FIXTURES")).filePath(name);
}

struct Note {
    double start = 0, length = 0;
    int midi = 0;
};

std::vector<Note> notesOfTune() {
    std::vector<Note> notes;
    QFile file(singingMedia(QStringLiteral("notes.tsv")));
    if (!file.open(QIODevice::ReadOnly))
        return notes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            notes.push_back({fields[0].toDouble(), fields[1].toDouble(), fields[2].toInt()});
    }
    return notes;
}

singing::VoiceDifference prepare(const QString &name) {
    const playback::SongVersions versions =
        playback::decode_song_versions(singingMedia(name), 0, 1, singing::PitchTracker::kRate);
    if (versions.outcome != playback::SongVersions::Outcome::Decoded)
        qWarning("cannot decode %s: %s", qPrintable(name), qPrintable(versions.error));
    return singing::findVoice(versions.vocal, versions.accompaniment);
}

} // namespace

class MelodyOfSongTest : public QObject {
    Q_OBJECT
private slots:
    void theMelodyFollowsTheTunesNotes_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("VideoCD, two sides") << QStringLiteral("song.dat");
        QTest::newRow("MPEG-2, two streams") << QStringLiteral("song.vob");
    }
    void theMelodyFollowsTheTunesNotes() {
        QFETCH(QString, file);
        const std::vector<Note> notes = notesOfTune();
        QVERIFY(!notes.empty());
        const singing::VoiceDifference found = prepare(file);
        qInfo("offset %d samples, gain %.3f, difference %.1f dB, voiced share %.2f, voiced frames %d",
              found.offset_samples, found.gain, found.difference_db, found.voiced_share, found.voiced_frames);
        QVERIFY2(found.scorable(), qPrintable(found.reason()));
        // Where both the notes and the melody have a voice (a note's first 60 ms are its glide
        // from the note before), the melody lies within 50 cents of the note for 90 %.
        int compared = 0, close = 0, noteFrames = 0, voicedOnNotes = 0;
        for (const Note &note : notes) {
            for (double t = note.start; t < note.start + note.length; t += singing::Melody::kFrameMs / 1000.0) {
                const int cents = found.melody.centsAt(t);
                ++noteFrames;
                if (cents == singing::Melody::kNoVoice)
                    continue;
                ++voicedOnNotes;
                if (t < note.start + 0.060)
                    continue;
                ++compared;
                if (std::abs(cents - note.midi * 100) <= 50)
                    ++close;
            }
        }
        qInfo("%d of %d compared frames within 50 cents; voiced on %d of %d note frames", close, compared, voicedOnNotes,
              noteFrames);
        QVERIFY(compared > 0);
        QVERIFY2(close >= 0.9 * compared, qPrintable(QStringLiteral("%1 of %2").arg(close).arg(compared)));
        QVERIFY2(voicedOnNotes >= 0.8 * noteFrames, qPrintable(QStringLiteral("%1 of %2").arg(voicedOnNotes).arg(noteFrames)));
    }

    void aSongWithoutVocalDifferenceIsMarked() {
        const singing::VoiceDifference found = prepare(QStringLiteral("no_voice.dat"));
        qInfo("difference %.1f dB, voiced share %.2f", found.difference_db, found.voiced_share);
        QCOMPARE(found.verdict, singing::VoiceDifference::Verdict::NoVocal);
        QVERIFY(found.melody.empty());
        QVERIFY(!found.reason().isEmpty());
    }
};

QTEST_GUILESS_MAIN(MelodyOfSongTest)
#include "tst_melody_of_song.moc"
