#pragma once
// Both versions of a song as the room plays them (the vocal version on the song's sing
// channel, the accompaniment on its music channel: see version_decoding.h), decoded to mono
// at one rate and laid on one clock: sample 0 of both is the vocal version's first sound.
// The melody preparation subtracts one from the other. Synchronous: run it off the UI thread.

#include <QString>

#include <atomic>
#include <vector>

namespace playback {

struct SongVersions {
    enum class Outcome { Decoded, Failed, Cancelled };
    Outcome outcome = Outcome::Failed;
    int rate = 0;
    std::vector<float> vocal;
    std::vector<float> accompaniment;
    QString error; // Failed: why
};

SongVersions decode_song_versions(const QString &path, int singChannel, int musicChannel, int rate,
                                  const std::atomic<bool> *cancel = nullptr);

} // namespace playback
