/*
 * Reads each unprepared song's vocal and accompaniment versions on the worker thread, at the pitch
 * tracker's rate, and compares them with findVoice. The closure sent back to the UI thread has
 * take() store either the melody or the reason the song cannot be scored, count it and emit
 * melodyFound or notScorable. shownReason turns the verdict into the staff's text; ClearVoice has
 * none.
 */
#include "melody_run.h"

#include "action_guard.h"
#include "playback/song_versions.h"
#include "singing/pitch_tracker.h"

#include <memory>

namespace admin {

QString shownReason(singing::VoiceDifference::Verdict verdict) {
    using Verdict = singing::VoiceDifference::Verdict;
    switch (verdict) {
    case Verdict::ClearVoice:
        return {};
    case Verdict::TooShort:
        return QStringLiteral("歌曲太短");
    case Verdict::Silent:
        return QStringLiteral("原唱声道无声");
    case Verdict::Misaligned:
        return QStringLiteral("原唱与伴唱不同步");
    case Verdict::DifferentMixes:
        return QStringLiteral("原唱与伴唱不是同一混音");
    case Verdict::NoVocal:
        return QStringLiteral("原唱与伴唱相同, 没有人声");
    case Verdict::TooFewVoicedFrames:
        return QStringLiteral("原唱与伴唱之差不是清晰的人声");
    }
    return {};
}

MelodyRun::MelodyRun(catalogue::Database &db, const QString &dataFolder, QObject *parent)
    : SongRun(dataFolder, parent), db_(db) {}

void MelodyRun::start() {
    stop();
    catalogue::MelodyStore store(db_);
    start(store.unprepared());
}

void MelodyRun::start(const std::vector<catalogue::SongToRead> &songs) {
    stop();
    store_.emplace(db_); // makes the table when it is missing
    // Both counters start again at every run.
    melodies_ = marked_ = 0;
    // One pair per song, read by index on the worker; the list itself is copied into the closure.
    std::vector<std::pair<int, int>> channels; // vocal, accompaniment
    for (const catalogue::SongToRead &song : songs)
        channels.emplace_back(channelOf(song.sing_channel), channelOf(song.music_channel));
    begin(songs, [this, channels](std::size_t index, const QString &path,
                                  const std::atomic<bool> &cancel) -> std::function<void()> {
        const playback::SongVersions versions = playback::decode_song_versions(
            path, channels[index].first, channels[index].second, singing::PitchTracker::kRate, &cancel);
        // A cancelled decode returns no closure, so nothing is stored.
        if (versions.outcome == playback::SongVersions::Outcome::Cancelled)
            return {};
        // The error text is copied into the closure, because the decoded versions are gone when it
        // runs.
        if (versions.outcome == playback::SongVersions::Outcome::Failed)
            return [this, index, error = versions.error] { songFailed(int(index), error); };
        // The result is held behind a shared pointer, so the closure carries a pointer rather than
        // the whole result.
        auto found = std::make_shared<const singing::VoiceDifference>(singing::findVoice(versions.vocal, versions.accompaniment));
        return [this, index, found] { take(int(index), *found); };
    });
}

void MelodyRun::take(int index, const singing::VoiceDifference &found) {
    const catalogue::SongToRead &prepared = song(index);
    try {
        if (found.scorable())
            store_->recordMelody(prepared.id, prepared.songfile, found.melody.toBlob());
        else
            store_->recordNotScorable(prepared.id, prepared.songfile, found.reason());
    } catch (const catalogue::DbError &error) {
        // A store failure returns before the counters and songDone, so the song is not counted.
        storeFailure(error.message());
        return;
    }
    if (found.scorable()) {
        ++melodies_;
        // Voiced seconds are voiced_frames times kFrameMs over 1000: with kFrameMs = 10, 3000
        // frames give 30.0.
        emit melodyFound(prepared.id, found.voiced_frames * singing::Melody::kFrameMs / 1000.0);
    } else {
        ++marked_;
        qCInfo(lcForms).noquote() << "Song" << prepared.id << prepared.songfile << "is not scored:" << found.reason();
        // The grid row gets the shown reason; the verdict's own reason text goes alongside it and
        // into the log.
        emit notScorable({prepared.id, prepared.title, prepared.songfile, shownReason(found.verdict)}, found.reason());
    }
    songDone(index);
}

} // namespace admin
