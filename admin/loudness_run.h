#pragma once
// Measuring the songs' loudness (playback/loudness_meter.h) off the UI thread, one song after
// another, each result written as it comes: the measurement into the catalogue's loudness
// store, and, when asked, the proposed relative volume into s_volume. A cancelled run keeps
// what it measured; files that cannot be read are listed and measured again next time.
// Each song is measured on the version the room starts songs on (setup.ini's start channel).

#include "catalogue/database.h"
#include "catalogue/loudness_store.h"
#include "catalogue/settings.h"
#include "playback/loudness_meter.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace admin {

// The loudness every song is brought to: setup.ini's optional fourth field (LUFS, e.g. -18),
// or -18 LUFS when it is empty or not a number.
double targetLoudness(const catalogue::Settings &settings);

struct LoudnessFailure {
    qint64 song_id = 0;
    QString title;
    QString file; // as stored
    QString reason;
};

class LoudnessRun : public QObject {
    Q_OBJECT
public:
    struct Options {
        double target_lufs = playback::kDefaultTargetLufs;
        bool set_volume = true; // write each song's proposed volume to s_volume
    };

    LoudnessRun(catalogue::Database &db, const QString &dataFolder, const QString &channelMode,
                QObject *parent = nullptr);
    ~LoudnessRun() override; // a run still going is cancelled and waited for

    // Measures every song whose present file has not been measured yet (reading them throws
    // DbError). measured / silent / failed and progress follow for each song, then finished.
    void start(const Options &options);
    // Measures these songs (a song not yet in the catalogue has id 0 and is not stored).
    void start(const std::vector<catalogue::SongToMeasure> &songs, const Options &options);
    void cancel();
    bool running() const { return worker_.joinable() && !finished_; }

    int total() const { return int(songs_.size()); }
    int done() const { return done_; }
    // Seconds the rest should take at the pace so far (by the files' sizes); -1 before the
    // first song is done.
    double remainingSeconds() const;
    const QList<LoudnessFailure> &failures() const { return failures_; }
    int quieterThanTarget() const { return quieter_; } // measured songs left at 100, below the target

    // Sets the relative volume of every measured song for `targetLufs` (one transaction);
    // returns the number of songs set. Throws DbError.
    static int applyTarget(catalogue::Database &db, double targetLufs);

signals:
    void measured(qint64 songId, double lufs, int proposedVolume);
    void silent(qint64 songId);
    void failed(const admin::LoudnessFailure &failure);
    void progress(int done, int total);
    // The catalogue could not be written: the run stops (finished follows).
    void storeFailed(const QString &message);
    void finished(bool cancelled);

private:
    struct Job {
        QString path; // empty: the stored name leads out of the data folder
        int channel = 0;
        qint64 bytes = 0;
    };
    void stop();
    void take(int index, const playback::Loudness &loudness); // UI thread
    void songDone(int index);
    void workerEnded(bool cancelled);

    catalogue::Database &db_;
    QString data_folder_;
    int start_channel_mode_ = 0;
    Options options_;
    std::vector<catalogue::SongToMeasure> songs_;
    std::vector<Job> jobs_;
    QList<LoudnessFailure> failures_;
    int done_ = 0;
    int quieter_ = 0;
    qint64 bytes_total_ = 0;
    qint64 bytes_done_ = 0;
    QElapsedTimer clock_;
    std::optional<catalogue::LoudnessStore> store_;
    bool store_failed_ = false;
    std::atomic<bool> cancel_{false};
    bool finished_ = true;
    quint64 generation_ = 0; // counts runs, so that news of a stopped one is dropped
    std::thread worker_;
};

} // namespace admin
