#pragma once
// An appsink that hands every sound buffer to a receiver as interleaved 32-bit floats: the
// sound tap (what the tests and benchmarks measure) and the loudness meter read sound this way.

#include "gst_handle.h"

#include <functional>

namespace playback {

// `frames` frames of `channels` interleaved samples at `rate` Hz; called on the streaming
// thread, never with zero channels.
using FloatSoundReceiver = std::function<void(const float *samples, long frames, int channels, int rate)>;

// The sound's format at a receiver: 0 = as it comes.
struct SoundFormat {
    int rate = 0;
    int channels = 0;
};

// `sync`: at the pipeline clock's pace, as a player hears it, or as fast as the sound comes,
// for a measurement. `format` asks the elements before the sink for that rate and channels.
ElementHandle make_float_sound_sink(const char *name, bool sync, FloatSoundReceiver receiver, SoundFormat format = {});

// The same, with the stream time of the buffer's first frame in seconds (-1: not stamped).
using TimedFloatSoundReceiver =
    std::function<void(const float *samples, long frames, int channels, int rate, double streamSeconds)>;
ElementHandle make_timed_float_sound_sink(const char *name, bool sync, TimedFloatSoundReceiver receiver,
                                          SoundFormat format = {});

} // namespace playback
