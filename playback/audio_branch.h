#pragma once
// The sound side of a pipeline. Every decoded audio stream enters one input-selector; after
// it an audiochannelmix picks a side of a stereo stream, the key shift (only while the key is
// not 0, see key_shift.h) changes the key, a volume element sets the level, and the output
// sink plays it:
//   selector ! audioconvert ! audiochannelmix ! [key shift] ! volume ! audioconvert ! audioresample ! sink
// While the live singing listens, a tee after the volume copies the sound as played into a
// PlayedSound (played_sound.h), its echo reference.
// With two or more streams, channel n is the n-th stream in stream-id order (both sides
// heard); with one stream of an MPEG song, channel 0 is its left side and 1 its right, each
// heard on both speakers; the one stream of any other file is heard as it is. Both choices
// change live. Nothing is built until the first audio stream appears, so a file without
// sound has no sound chain waiting for data; a chain that cannot be linked is taken out of
// the pipeline again, so the next stream can try afresh.

#include "flow_meter.h"
#include "gst_handle.h"
#include "key_shift.h"
#include "played_sound.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace playback {

class AudioBranch {
public:
    // `flow` counts the buffers that reach the sink; `played` (may be empty) receives a copy
    // of the sound as played.
    AudioBranch(GstBin *bin, ElementHandle sink, FlowMeter flow, std::shared_ptr<PlayedSound> played = {})
        : bin_(bin), sink_(std::move(sink)), flow_(std::move(flow)), key_(bin), played_(std::move(played)) {}
    bool add_stream(GstPad *decoded); // streaming thread
    void set_channel(int channel);    // 0 or 1
    void set_gain(double gain);       // linear factor
    void set_sides_of_one_stream(bool sides);
    void set_key(int semitones) { key_.set(semitones); } // see KeyShift
    bool key_shifting() const { return key_.shifting(); }
    bool present() const;
    int stream_count() const;

private:
    struct Stream {
        QString order; // sort key from the stream id
        PadHandle selectorPad;
    };
    struct PlayedBranch {
        ElementHandle tee;
        std::vector<ElementHandle> elements; // after the tee, in order
    };
    bool build_chain();
    PlayedBranch make_played_branch();
    void apply();

    GstBin *bin_; // the pipeline, which owns this branch's elements too
    ElementHandle sink_, selector_, mix_, volume_;
    FlowMeter flow_;
    KeyShift key_;
    std::shared_ptr<PlayedSound> played_;
    std::vector<Stream> streams_;
    int channel_ = 0;
    double gain_ = 1.0;
    bool sidesOfOneStream_ = true;
    mutable std::mutex mutex_;
};

} // namespace playback
