#pragma once
// A run over songs' files off the UI thread, one song after another: the loudness measurement
// and the melody preparation are both such runs. The run owns its worker thread; each song's
// result comes back to the UI thread as it is ready, with the progress and the time the rest
// should take (by the files' sizes); Cancel ends the song in hand within a fraction of a
// second and keeps what was done. A song whose stored file name is empty or leads out of the
// data folder fails without being read.
//
// A kind of run derives from SongRun and calls begin() with the songs and its work: the work
// reads one song on the worker thread and returns what the UI thread then does with the
// result (store it, then call songDone, songFailed or storeFailure).

#include "catalogue/song_file_table.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace admin {

struct SongRunFailure {
    qint64 song_id = 0;
    QString title;
    QString file; // as stored
    QString reason;
};

class SongRun : public QObject {
    Q_OBJECT
public:
    explicit SongRun(const QString &dataFolder, QObject *parent = nullptr);
    ~SongRun() override; // a run still going is cancelled and waited for

    void cancel();
    bool running() const { return worker_.joinable() && !finished_; }
    int total() const { return int(songs_.size()); }
    int done() const { return done_; }
    // Seconds the rest should take at the pace so far (by the files' sizes); -1 before the
    // first song is done.
    double remainingSeconds() const;
    const QList<SongRunFailure> &failures() const { return failures_; }

    // A song's stored channel as the engine follows it: 0 or 1; anything else is channel 0.
    static int channelOf(const QVariant &stored);

signals:
    void failed(const admin::SongRunFailure &failure);
    void progress(int done, int total);
    // The catalogue could not be written: the run stops (finished follows).
    void storeFailed(const QString &message);
    void finished(bool cancelled);

protected:
    // Reads song `index` from its file `path` on the worker thread (`cancel` set: stop soon);
    // returns what the UI thread does with the result, or nothing when cancelled.
    using Work = std::function<std::function<void()>(std::size_t index, const QString &path, const std::atomic<bool> &cancel)>;
    void begin(std::vector<catalogue::SongToRead> songs, Work work);
    const catalogue::SongToRead &song(int index) const { return songs_[std::size_t(index)]; }
    void songDone(int index);
    void songFailed(int index, const QString &reason);
    void storeFailure(const QString &message);
    void stop();

private:
    void workerEnded(bool cancelled);

    QString data_folder_;
    std::vector<catalogue::SongToRead> songs_;
    std::vector<qint64> bytes_;
    QList<SongRunFailure> failures_;
    int done_ = 0;
    qint64 bytes_total_ = 0;
    qint64 bytes_done_ = 0;
    QElapsedTimer clock_;
    bool store_failed_ = false;
    std::atomic<bool> cancel_{false};
    bool finished_ = true;
    quint64 generation_ = 0; // counts runs, so that news of a stopped one is dropped
    std::thread worker_;
};

} // namespace admin
