#pragma once
// Makes the element at the end of the sound chain, as the engine's options ask:
// the system's sound output, a sink that discards the sound at real-time pace, or a tap
// that keeps the newest sound for measuring.

#include "engine.h"
#include "gst_handle.h"

#include <memory>

namespace playback {

class AudioTap;

// An appsink that hands every sound buffer, as interleaved 32-bit floats, to `tap`.
ElementHandle make_tap_sink(const std::shared_ptr<AudioTap> &tap);

class AudioOutput {
public:
    AudioOutput(EngineOptions::Audio mode, std::shared_ptr<AudioTap> tap);
    // A new sink for one pipeline; an empty handle only when GStreamer lacks the elements.
    ElementHandle make_sink();
    // What the newest sink does with the sound: Device only when a real output opened, Null
    // when the sound is discarded (asked for, or no output could be opened). The mode asked
    // for until the first sink is made.
    EngineOptions::Audio chosen() const { return chosen_; }

private:
    bool device_works();

    EngineOptions::Audio mode_;
    EngineOptions::Audio chosen_;
    std::shared_ptr<AudioTap> tap_;
    enum class Device { Unknown, Works, Missing } device_ = Device::Unknown;
};

} // namespace playback
