#pragma once
// The measured loudness of the songs, kept beside the catalogue's own tables in song_loudness
// (made when missing, in a catalogue of any schema version): one row per measured song with
// its integrated loudness in LUFS (empty for a song that is silent), the song file measured
// (s_songfile as it was) and the time. A song counts as measured while its row names the
// file the song has now; a song that could not be read gets no row and is tried again by
// the next run. s_volume keeps its meaning: the store only writes it when asked to.

#include "database.h"
#include "song_file_table.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace catalogue {

using SongToMeasure = SongToRead;

class LoudnessStore {
public:
    // Makes song_loudness when it is missing; throws DbError when that fails.
    explicit LoudnessStore(Database &db);

    // Keeps the measurement of a song's file `songfile` (replacing an older one); no value =
    // the song is silent.
    void record(qint64 songId, const QString &songfile, std::optional<double> lufs,
                const QDateTime &measuredAt = QDateTime::currentDateTime());
    // Whether the song's present file has been measured, and its loudness (an empty optional
    // inside = silent).
    std::optional<std::optional<double>> measurement(qint64 songId);
    // Every song whose present file has no measurement, in id order.
    std::vector<SongToMeasure> unmeasured();
    // Songs whose present file has been measured and is not silent: (s_id, LUFS), in id order.
    std::vector<std::pair<qint64, double>> loudnessOfMeasuredSongs();
    qint64 measuredCount(); // songs whose present file has been measured
    // Sets a song's relative volume (s_volume, percent).
    void setVolume(qint64 songId, int volume);

private:
    Database &db_;
};

} // namespace catalogue
