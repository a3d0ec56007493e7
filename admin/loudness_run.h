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
#include "song_run.h"

#include <optional>
#include <vector>

namespace admin {

// The loudness every song is brought to: setup.ini's optional fourth field (LUFS, e.g. -18),
// or -18 LUFS when it is empty or not a number.
double targetLoudness(const catalogue::Settings &settings);

using LoudnessFailure = SongRunFailure;

class LoudnessRun : public SongRun {
    Q_OBJECT
public:
    struct Options {
        double target_lufs = playback::kDefaultTargetLufs;
        bool set_volume = true; // write each song's proposed volume to s_volume
    };

    LoudnessRun(catalogue::Database &db, const QString &dataFolder, const QString &channelMode,
                QObject *parent = nullptr);

    // Measures every song whose present file has not been measured yet (reading them throws
    // DbError). measured / silent / failed and progress follow for each song, then finished.
    void start(const Options &options);
    // Measures these songs (a song not yet in the catalogue has id 0 and is not stored).
    void start(const std::vector<catalogue::SongToMeasure> &songs, const Options &options);
    int quieterThanTarget() const { return quieter_; } // measured songs left at 100, below the target

    // Sets the relative volume of every measured song for `targetLufs` (one transaction);
    // returns the number of songs set. Throws DbError.
    static int applyTarget(catalogue::Database &db, double targetLufs);

signals:
    void measured(qint64 songId, double lufs, int proposedVolume);
    void silent(qint64 songId);

private:
    void take(int index, const playback::Loudness &loudness); // UI thread

    catalogue::Database &db_;
    int start_channel_mode_ = 0;
    Options options_;
    int quieter_ = 0;
    std::optional<catalogue::LoudnessStore> store_;
};

} // namespace admin
