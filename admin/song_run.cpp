/*
 * Runs per-song work on a single worker thread and passes each result back to the UI thread as a
 * queued call. begin stops any earlier run, sizes each file for the time estimate, and then starts
 * the thread. Each queued result, and the closing workerEnded, carry the run's generation and are
 * dropped once stop has advanced it. songDone and songFailed update the counts and progress on the
 * UI thread. storeFailure halts both the thread and any results still queued.
 */
#include "song_run.h"

#include "catalogue/settings.h"

#include <QFileInfo>

#include <algorithm>

namespace admin {

SongRun::SongRun(const QString &dataFolder, QObject *parent) : QObject(parent), data_folder_(dataFolder) {}

SongRun::~SongRun() { stop(); }

int SongRun::channelOf(const QVariant &stored) {
    bool ok = false;
    const int channel = stored.toString().trimmed().toInt(&ok);
    // For example, " 1 " gives 1, while "2" or an empty value gives 0.
    return ok && (channel == 0 || channel == 1) ? channel : 0;
}

void SongRun::stop() {
    cancel_ = true;
    // The thread is joined before the generation is advanced, so no result this run has already
    // queued can pass the generation check afterwards.
    if (worker_.joinable())
        worker_.join();
    finished_ = true;
    ++generation_; // news of the stopped run still queued is dropped
}

void SongRun::begin(std::vector<catalogue::SongToRead> songs, Work work) {
    stop();
    songs_ = std::move(songs);
    failures_.clear();
    done_ = 0;
    bytes_total_ = bytes_done_ = 0;
    bytes_.clear();
    std::vector<QString> paths;
    for (const catalogue::SongToRead &song : songs_) {
        // A blank name gets an empty path without calling dataPath; either kind of empty path
        // counts 0 bytes and fails in the worker without being read.
        const QString path = song.songfile.trimmed().isEmpty() ? QString() : catalogue::dataPath(data_folder_, song.songfile);
        paths.push_back(path);
        bytes_.push_back(path.isEmpty() ? 0 : std::max<qint64>(QFileInfo(path).size(), 0));
        bytes_total_ += bytes_.back();
    }
    cancel_ = false;
    finished_ = false;
    store_failed_ = false;
    clock_.start();
    emit progress(0, total());
    const quint64 generation = generation_;
    // Only paths and work move into the thread. songs_, bytes_ and the counters are touched only
    // by the queued calls on the UI thread.
    worker_ = std::thread([this, generation, paths = std::move(paths), work = std::move(work)] {
        for (std::size_t i = 0; i < paths.size() && !cancel_; ++i) {
            std::function<void()> result;
            if (paths[i].isEmpty())
                result = [this, i] { songFailed(int(i), QStringLiteral("文件名指向数据目录之外或为空")); };
            else
                result = work(i, paths[i], cancel_);
            if (!result)
                continue;
            QMetaObject::invokeMethod(this, [this, generation, result = std::move(result)] {
                // Once storeFailure has set store_failed_, the results of this run still queued
                // are dropped too.
                if (generation == generation_ && !store_failed_)
                    result();
            }, Qt::QueuedConnection);
        }
        const bool cancelled = cancel_;
        QMetaObject::invokeMethod(this, [this, generation, cancelled] {
            if (generation == generation_)
                workerEnded(cancelled);
        }, Qt::QueuedConnection);
    });
}

void SongRun::cancel() { cancel_ = true; }

void SongRun::songDone(int index) {
    ++done_;
    bytes_done_ += bytes_[std::size_t(index)];
    emit progress(done_, total());
}

void SongRun::songFailed(int index, const QString &reason) {
    const catalogue::SongToRead &failedSong = song(index);
    const SongRunFailure failure{failedSong.id, failedSong.title, failedSong.songfile, reason};
    failures_.append(failure);
    emit failed(failure);
    songDone(index);
}

void SongRun::storeFailure(const QString &message) {
    cancel();
    store_failed_ = true;
    emit storeFailed(message);
}

void SongRun::workerEnded(bool cancelled) {
    // The worker posted this call as its last step, so this join waits at most for the thread to
    // return.
    if (worker_.joinable())
        worker_.join();
    finished_ = true;
    emit finished(cancelled || store_failed_);
}

double SongRun::remainingSeconds() const {
    if (done_ == 0 || bytes_done_ <= 0 || !clock_.isValid())
        return -1;
    // Elapsed time is scaled by bytes left over bytes done. With 30 s spent, 100 MB done and 400
    // MB in total, this gives 30 × 300 / 100 = 90 s.
    return double(clock_.elapsed()) / 1000.0 * double(bytes_total_ - bytes_done_) / double(bytes_done_);
}

} // namespace admin
