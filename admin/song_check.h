#pragma once
// The check of the song files: for every song, whether its file is inside the data folder,
// opens, is a song file, has picture and sound, holds the two versions its channels point
// at, is long enough and starts decoding. The files are probed in helper processes
// (playback::ProbeBatch); this side reads the catalogue and judges what the probes found.

#include "catalogue/database.h"
#include "catalogue/stored_song_files.h"
#include "playback/probe_batch.h"

#include <QList>
#include <QObject>
#include <QString>

namespace admin {

enum class FileProblem {
    Missing,             // no file, or a name or link that leads out of the data folder
    Unreadable,          // there, but it cannot be opened or decoded (or its probe hung or crashed)
    NotSongFile,         // no MPEG song stream
    NoPicture,           // no video stream
    NoSound,             // no audio stream
    OneVersionOnly,      // an MPEG-2 file with one audio stream, a VideoCD file that is not stereo
    TooShort,            // shorter than the rules' minimum
    ChannelsPointNowhere // a stored channel that is not 0 or 1
};

// A stable word for scripts ("missing", "one-version-only", ...) and the staff's caption.
QString problemKey(FileProblem problem);
QString problemCaption(FileProblem problem);

struct SongFileProblem {
    qint64 song_id = 0;
    QString title;
    QString file; // as stored
    FileProblem problem = FileProblem::Missing;
    QString detail;
};

struct CheckRules {
    double minimum_seconds = 30; // a song shorter than this is reported too short
};

// The problems of a song's stored channels alone.
QList<SongFileProblem> channelProblems(const catalogue::StoredSongFile &song);
// The problems of a song's file, from what its probe found. `dataRoot` is the data folder
// with its links resolved.
QList<SongFileProblem> fileProblems(const catalogue::StoredSongFile &song, const playback::FileFacts &facts,
                                    const QString &dataRoot, const CheckRules &rules);

class SongFileCheck : public QObject {
    Q_OBJECT
public:
    struct Options {
        playback::ProbeBatch::Options probe;
        CheckRules rules;
    };
    // The probe helper of the staff program: this same program with --probe-files.
    static playback::ProbeBatch::Options thisProgramAsHelper();

    SongFileCheck(catalogue::Database &db, const QString &dataFolder, Options options, QObject *parent = nullptr);

    // Reads every song (throws DbError when that fails) and starts probing; progress,
    // problemFound and finally finished follow on the event loop.
    void start();
    void cancel();
    bool running() const { return running_; }
    int total() const { return int(songs_.size()); }
    int done() const { return done_; }
    // Every problem found so far, in song-id order.
    QList<SongFileProblem> problems() const;

signals:
    void progress(int done, int total);
    void problemFound(const admin::SongFileProblem &problem);
    void finished(bool cancelled);

private:
    void judge(int songIndex, const playback::FileFacts &facts);
    void songDone();
    void record(const QList<SongFileProblem> &found);

    catalogue::Database &db_;
    QString data_folder_;
    QString data_root_; // the data folder with its links resolved
    Options options_;
    playback::ProbeBatch batch_;
    std::vector<catalogue::StoredSongFile> songs_;
    QList<int> probed_songs_; // the song index of each probed path
    QList<SongFileProblem> problems_;
    int done_ = 0;
    bool running_ = false;
};

} // namespace admin
