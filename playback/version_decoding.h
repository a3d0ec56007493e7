#pragma once
// Decodes one version of a song the way the room plays it (the version chosen as the engine
// chooses it: a stream, or one side of a stereo stream heard on both speakers, see
// audio_branch.h), as fast as the machine goes, the picture never decoded. The sound comes
// as interleaved 32-bit floats, in the decoder's own format or converted to the one asked
// for. The loudness meter and the melody preparation read songs this way. Synchronous: run
// it off the UI thread.

#include "float_sound_sink.h"

#include <QString>

#include <atomic>

namespace playback {

struct VersionDecoding {
    enum class Outcome {
        Decoded,   // the whole file was read
        Failed,    // the file cannot be read, has no sound, or stopped moving; error says why
        Cancelled, // asked to stop before the end
    };
    Outcome outcome = Outcome::Failed;
    double first_sound = -1; // stream time of the first sound sample, seconds (-1: no sound came)
    QString error;
};

// Decodes `path` on `channel` (0 or 1, the song's channel numbers), handing every piece of
// sound to `receiver` on a streaming thread. `cancel` is read between short waits; setting it
// ends the decoding within a fraction of a second.
VersionDecoding decode_version(const QString &path, int channel, const FloatSoundReceiver &receiver,
                               SoundFormat format = {}, const std::atomic<bool> *cancel = nullptr);

} // namespace playback
