#pragma once
// Preparing the songs' melodies off the UI thread (a SongRun): each song's two versions are
// decoded as the room plays them (playback/song_versions.h), their difference is pitch-tracked
// (singing/voice_difference.h), and the result is written as it comes into the catalogue's
// melody store: the melody, or the reason the song is not scored. A cancelled run keeps what
// it prepared; files that cannot be read are listed and tried again next time; a song whose
// file changed is prepared again.

#include "catalogue/database.h"
#include "catalogue/melody_store.h"
#include "singing/voice_difference.h"
#include "song_run.h"

#include <optional>
#include <vector>

namespace admin {

// How the window words why a song is not scored.
QString shownReason(singing::VoiceDifference::Verdict verdict);

class MelodyRun : public SongRun {
    Q_OBJECT
public:
    MelodyRun(catalogue::Database &db, const QString &dataFolder, QObject *parent = nullptr);

    // Prepares every song whose present file is not prepared yet (reading them throws
    // DbError). melodyFound / notScorable / failed and progress follow for each song, then
    // finished.
    void start();
    void start(const std::vector<catalogue::SongToRead> &songs);

    int melodies() const { return melodies_; }         // songs given a melody by this run
    int notScorableCount() const { return marked_; }  // songs marked not scorable by this run

signals:
    void melodyFound(qint64 songId, double voicedSeconds);
    // The song is kept as not scorable: `mark.reason` as the window shows it, `why` as the
    // catalogue keeps it (English, for logs and scripts).
    void notScorable(const admin::SongRunFailure &mark, const QString &why);

private:
    void take(int index, const singing::VoiceDifference &found); // UI thread

    catalogue::Database &db_;
    std::optional<catalogue::MelodyStore> store_;
    int melodies_ = 0;
    int marked_ = 0;
};

} // namespace admin
