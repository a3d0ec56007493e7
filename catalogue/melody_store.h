#pragma once
// The songs' melodies as songadmin prepares them, kept beside the catalogue's own tables in
// song_melody (made when missing, in a catalogue of any schema version, on SQLite and on
// PostgreSQL): one row per prepared song with the song file it was prepared from (s_songfile
// as it was), its melody as a contour blob (singing::Melody::toBlob; the caller converts with
// Melody::fromBlob: the catalogue does not read it) or, for a song whose versions do not give
// one clear voice, the reason it is not scored, and the time. A song counts as prepared while
// its row names the file the song has now; a song that could not be read gets no row and is
// tried again by the next run.
//
//   catalogue::MelodyStore store(db);
//   if (const auto blob = store.melodyOf(songId)) melody = singing::Melody::fromBlob(*blob);

#include "database.h"
#include "song_file_table.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace catalogue {

class MelodyStore {
public:
    // Makes song_melody when it is missing; throws DbError when that fails.
    explicit MelodyStore(Database &db);

    // Keeps the melody of a song's file `songfile` (replacing an older row).
    void recordMelody(qint64 songId, const QString &songfile, const QByteArray &contour,
                      const QDateTime &preparedAt = QDateTime::currentDateTime());
    // Keeps that the song's file `songfile` gives no melody to score, and why.
    void recordNotScorable(qint64 songId, const QString &songfile, const QString &reason,
                           const QDateTime &preparedAt = QDateTime::currentDateTime());

    // The contour of the song's PRESENT file when it was prepared with a clear voice; nullopt
    // when the song is not prepared, its file changed since, or it is not scorable.
    std::optional<QByteArray> melodyOf(qint64 songId);
    // Why the song's present file is not scored; nullopt when it has a melody or is not prepared.
    std::optional<QString> notScorableReason(qint64 songId);
    // Every song whose present file is not prepared, in id order.
    std::vector<SongToRead> unprepared();
    qint64 preparedCount(); // songs whose present file is prepared (with a melody or a reason)

private:
    void record(qint64 songId, const QString &songfile, const QVariant &contour, const QVariant &reason,
                const QDateTime &preparedAt);
    // The song's row while it names the song's present file: (contour, reason).
    std::optional<Row> presentRow(qint64 songId);

    Database &db_;
};

} // namespace catalogue
