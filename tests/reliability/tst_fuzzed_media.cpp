// Thirty broken song files (tools/make-fuzz, a fixed seed: truncated, bit-flipped, zeroed,
// duplicated, swapped pack headers, broken CDXA sectors, a dying second audio stream, clock
// jumps, 0 and 1 bytes, a folder, a named pipe) played by bench_fuzz_play, each in a process of
// its own: every file ends in a verdict of the engine — played to its end, or failed with a
// reason — within 5 s of the last data it moved (for a file refused at opening: of its start).
// None crashes its process and none is left hanging.

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kFiles = 30;
constexpr int kSeed = 18;
// The goal for every file: its verdict within this of its last data.
constexpr double kVerdictWithinSeconds = 5.0;
// A child that has said nothing by then is hung and killed: a 2 s song and the goal take a
// fraction of it even while the machine is busy starting other children.
constexpr int kHangAfterSeconds = 30;

struct Verdict {
    QString verdict;
    double afterData = 0; // seconds from the file's last data to the verdict
    QString reason;
};

} // namespace

class FuzzedMediaTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyBrokenFileEndsInAVerdict_data();
    void everyBrokenFileEndsInAVerdict();

private:
    QTemporaryDir corpus_;
    QMap<QString, Verdict> verdicts_;
    QString runLog_;
};

void FuzzedMediaTest::initTestCase() {
    QVERIFY(corpus_.isValid());
    const QString source = qEnvironmentVariable("SONGBOOTH_SOURCE_DIR");
    QProcess make;
    make.start(QStringLiteral("/usr/bin/python3"),
               {QDir(source).filePath(QStringLiteral("tools/make-fuzz")), QStringLiteral("--seed"),
                QString::number(kSeed), corpus_.path(), QString::number(kFiles)});
    QVERIFY(make.waitForFinished(60000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());

    QProcess play;
    play.start(QStringLiteral(FUZZ_PLAY_PROGRAM),
               {QStringLiteral("--jobs"), QStringLiteral("3"), QStringLiteral("--hang-after"),
                QString::number(kHangAfterSeconds), QStringLiteral("--tsv"), corpus_.path()});
    QVERIFY(play.waitForFinished(20 * 60 * 1000));
    runLog_ = QString::fromLocal8Bit(play.readAllStandardError().right(4000));
    const QStringList rows = QString::fromLocal8Bit(play.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &row : rows) {
        const QStringList fields = row.split(QLatin1Char('\t'));
        if (fields.size() >= 9)
            verdicts_.insert(fields[0], Verdict{fields[1], fields[3].toDouble(), fields.mid(8).join(QLatin1Char(' '))});
    }
    QVERIFY2(verdicts_.size() == kFiles, qPrintable(runLog_));
}

void FuzzedMediaTest::everyBrokenFileEndsInAVerdict_data() {
    QTest::addColumn<QString>("file");
    for (auto it = verdicts_.cbegin(); it != verdicts_.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void FuzzedMediaTest::everyBrokenFileEndsInAVerdict() {
    QFETCH(QString, file);
    const Verdict seen = verdicts_.value(file);
    const QString said = QStringLiteral("%1 %2 s after its last data: %3").arg(seen.verdict).arg(seen.afterData).arg(seen.reason);
    QVERIFY2(seen.verdict == QLatin1String("played") || seen.verdict == QLatin1String("failed"), qPrintable(said));
    if (seen.verdict == QLatin1String("failed"))
        QVERIFY2(!seen.reason.trimmed().isEmpty(), "a failure names its reason");
    QVERIFY2(seen.afterData <= kVerdictWithinSeconds, qPrintable(said));
}

QTEST_GUILESS_MAIN(FuzzedMediaTest)
#include "tst_fuzzed_media.moc"
