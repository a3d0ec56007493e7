#include "loudness_run.h"

#include "playback/loudness_meter.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace admin {

namespace {

// A song's stored channel as the engine follows it: 0 or 1; anything else leaves channel 0.
int channelOf(const QVariant &stored) {
    bool ok = false;
    const int channel = stored.toString().trimmed().toInt(&ok);
    return ok && (channel == 0 || channel == 1) ? channel : 0;
}

} // namespace

double targetLoudness(const catalogue::Settings &settings) {
    bool ok = false;
    const double lufs = settings.fields.value(3).trimmed().toDouble(&ok);
    return ok && std::isfinite(lufs) && lufs < 0 && lufs > -70 ? lufs : playback::kDefaultTargetLufs;
}

LoudnessRun::LoudnessRun(catalogue::Database &db, const QString &dataFolder, const QString &channelMode,
                         QObject *parent)
    : QObject(parent), db_(db), data_folder_(dataFolder),
      start_channel_mode_(catalogue::channelModeNumber(channelMode) == 0 ? 0 : 1) {}

LoudnessRun::~LoudnessRun() { stop(); }

void LoudnessRun::stop() {
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
    finished_ = true;
    ++generation_; // news of the stopped run still queued is dropped
}

void LoudnessRun::start(const Options &options) {
    stop();
    catalogue::LoudnessStore store(db_);
    start(store.unmeasured(), options);
}

void LoudnessRun::start(const std::vector<catalogue::SongToMeasure> &songs, const Options &options) {
    stop();
    store_.emplace(db_); // makes the table when it is missing
    options_ = options;
    songs_ = songs;
    jobs_.clear();
    failures_.clear();
    done_ = quieter_ = 0;
    bytes_total_ = bytes_done_ = 0;
    for (const catalogue::SongToMeasure &song : songs_) {
        Job job;
        job.path = song.songfile.trimmed().isEmpty() ? QString() : catalogue::dataPath(data_folder_, song.songfile);
        job.channel = channelOf(start_channel_mode_ == 0 ? song.sing_channel : song.music_channel);
        job.bytes = job.path.isEmpty() ? 0 : std::max<qint64>(QFileInfo(job.path).size(), 0);
        bytes_total_ += job.bytes;
        jobs_.push_back(job);
    }
    cancel_ = false;
    finished_ = false;
    clock_.start();
    emit progress(0, total());
    const quint64 generation = generation_;
    worker_ = std::thread([this, generation, jobs = jobs_] {
        for (size_t i = 0; i < jobs.size() && !cancel_; ++i) {
            playback::Loudness loudness;
            if (jobs[i].path.isEmpty())
                loudness.error = QStringLiteral("文件名指向数据目录之外或为空");
            else
                loudness = playback::measure_loudness(jobs[i].path, jobs[i].channel, &cancel_);
            QMetaObject::invokeMethod(this, [this, generation, i, loudness] {
                if (generation == generation_)
                    take(int(i), loudness);
            }, Qt::QueuedConnection);
        }
        const bool cancelled = cancel_;
        QMetaObject::invokeMethod(this, [this, generation, cancelled] {
            if (generation == generation_)
                workerEnded(cancelled);
        }, Qt::QueuedConnection);
    });
}

void LoudnessRun::cancel() { cancel_ = true; }

void LoudnessRun::take(int index, const playback::Loudness &loudness) {
    using Outcome = playback::Loudness::Outcome;
    if (loudness.outcome == Outcome::Cancelled || index < 0 || index >= total())
        return;
    const catalogue::SongToMeasure &song = songs_[size_t(index)];
    if (loudness.outcome == Outcome::Failed) {
        const LoudnessFailure failure{song.id, song.title, song.songfile, loudness.error};
        failures_.append(failure);
        emit failed(failure);
        songDone(index);
        return;
    }
    const bool heard = loudness.outcome == Outcome::Measured;
    const int volume = heard ? playback::volume_for_loudness(loudness.lufs, options_.target_lufs) : 0;
    try {
        if (song.id > 0) {
            store_->record(song.id, song.songfile, heard ? std::optional<double>(loudness.lufs) : std::nullopt);
            if (heard && options_.set_volume)
                store_->setVolume(song.id, volume);
        }
    } catch (const catalogue::DbError &error) {
        cancel();
        store_failed_ = true;
        emit storeFailed(error.message());
        return;
    }
    if (heard && loudness.lufs < options_.target_lufs - 0.5)
        ++quieter_;
    if (heard)
        emit measured(song.id, loudness.lufs, volume);
    else
        emit silent(song.id);
    songDone(index);
}

void LoudnessRun::songDone(int index) {
    ++done_;
    bytes_done_ += jobs_[size_t(index)].bytes;
    emit progress(done_, total());
}

void LoudnessRun::workerEnded(bool cancelled) {
    if (worker_.joinable())
        worker_.join();
    finished_ = true;
    emit finished(cancelled || store_failed_);
    store_failed_ = false;
}

double LoudnessRun::remainingSeconds() const {
    if (done_ == 0 || bytes_done_ <= 0 || !clock_.isValid())
        return -1;
    return double(clock_.elapsed()) / 1000.0 * double(bytes_total_ - bytes_done_) / double(bytes_done_);
}

int LoudnessRun::applyTarget(catalogue::Database &db, double targetLufs) {
    catalogue::LoudnessStore store(db);
    int count = 0;
    db.transaction([&] {
        for (const auto &[songId, lufs] : store.loudnessOfMeasuredSongs()) {
            store.setVolume(songId, playback::volume_for_loudness(lufs, targetLufs));
            ++count;
        }
    });
    return count;
}

} // namespace admin
