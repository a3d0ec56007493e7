/*
 * Wraps SongRun for loudness: each song's channel is picked up front, the file is measured on the
 * worker, and the result comes back as a closure that take() runs on the UI thread to store it and
 * emit measured or silent. Also holds the target-loudness parsing and the bulk volume reset.
 */
#include "loudness_run.h"

#include "playback/loudness_meter.h"

#include <algorithm>
#include <cmath>

namespace admin {

double targetLoudness(const catalogue::Settings &settings) {
    bool ok = false;
    // The fourth field counts only when it parses, is finite and lies strictly between -70 and 0:
    // "-23" gives -23, while "5" or "abc" gives the default.
    const double lufs = settings.fields.value(3).trimmed().toDouble(&ok);
    return ok && std::isfinite(lufs) && lufs < 0 && lufs > -70 ? lufs : playback::kDefaultTargetLufs;
}

LoudnessRun::LoudnessRun(catalogue::Database &db, const QString &dataFolder, const QString &channelMode,
                         QObject *parent)
    : SongRun(dataFolder, parent), db_(db),
      start_channel_mode_(catalogue::channelModeNumber(channelMode) == 0 ? 0 : 1) {}

void LoudnessRun::start(const Options &options) {
    stop();
    catalogue::LoudnessStore store(db_);
    start(store.unmeasured(), options);
}

void LoudnessRun::start(const std::vector<catalogue::SongToMeasure> &songs, const Options &options) {
    stop();
    store_.emplace(db_); // makes the table when it is missing
    options_ = options;
    quieter_ = 0;
    std::vector<int> channels;
    for (const catalogue::SongToMeasure &song : songs)
        channels.push_back(channelOf(start_channel_mode_ == 0 ? song.sing_channel : song.music_channel));
    // The channel list is copied into the worker closure and read by song index, so the worker
    // never touches the song list.
    begin(songs, [this, channels](std::size_t index, const QString &path,
                                  const std::atomic<bool> &cancel) -> std::function<void()> {
        const playback::Loudness loudness = playback::measure_loudness(path, channels[index], &cancel);
        // A cancelled measurement returns no closure, so nothing is stored for that song.
        if (loudness.outcome == playback::Loudness::Outcome::Cancelled)
            return {};
        return [this, index, loudness] { take(int(index), loudness); };
    });
}

void LoudnessRun::take(int index, const playback::Loudness &loudness) {
    using Outcome = playback::Loudness::Outcome;
    if (loudness.outcome == Outcome::Failed) {
        songFailed(index, loudness.error);
        return;
    }
    const catalogue::SongToMeasure &measuredSong = song(index);
    const bool heard = loudness.outcome == Outcome::Measured;
    // Only a Measured outcome gets a volume; the other non-failed outcome is stored without a
    // loudness and reported as silent.
    const int volume = heard ? playback::volume_for_loudness(loudness.lufs, options_.target_lufs) : 0;
    try {
        // A song with id 0 is counted and emitted but never written.
        if (measuredSong.id > 0) {
            store_->record(measuredSong.id, measuredSong.songfile, heard ? std::optional<double>(loudness.lufs) : std::nullopt);
            if (heard && options_.set_volume)
                store_->setVolume(measuredSong.id, volume);
        }
    } catch (const catalogue::DbError &error) {
        // A store failure returns before songDone, so the song is not counted as done.
        storeFailure(error.message());
        return;
    }
    // Counts songs more than 0.5 LU below the target: with -18, -18.6 counts and -18.4 does not.
    if (heard && loudness.lufs < options_.target_lufs - 0.5)
        ++quieter_;
    if (heard)
        emit measured(measuredSong.id, loudness.lufs, volume);
    else
        emit silent(measuredSong.id);
    songDone(index);
}

int LoudnessRun::applyTarget(catalogue::Database &db, double targetLufs) {
    catalogue::LoudnessStore store(db);
    int count = 0;
    // Every volume is rewritten in one transaction, so a DbError leaves none half set.
    db.transaction([&] {
        for (const auto &[songId, lufs] : store.loudnessOfMeasuredSongs()) {
            store.setVolume(songId, playback::volume_for_loudness(lufs, targetLufs));
            ++count;
        }
    });
    return count;
}

} // namespace admin
