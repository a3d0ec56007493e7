#pragma once
// The song's key: a pitch shift in whole semitones that keeps the tempo, placed in the sound
// chain between two of its elements. A song starts in its own key (0) without the shifter in
// its chain, so it costs exactly what it cost before keys could change:
//   key 0:      before ! after
//   shifted:    before ! audioconvert ! pitch ! audioconvert ! capsfilter ! after
// The capsfilter gives `after` the format `before` produces (16-bit stereo), so nothing
// downstream renegotiates when the shifter joins. The first shift links it in at the next
// moment no data passes (at once while the song plays; a paused song takes it on when it runs
// again), and it is heard as soon as the shifter has its first block of sound. Later changes
// are property changes, heard after the ~0.1 s of sound the shifter holds. Back at key 0 the
// shifter stays for the rest of the song at pitch 1.0: taking it out would drop the sound it
// holds and leave a gap as long; the next song starts without it. No queue is added.
#include "gst_handle.h"

#include <mutex>

namespace playback {

class KeyShift {
public:
    static constexpr int lowest = -6;
    static constexpr int highest = 6;
    // The frequency factor of `semitones`: 2^(semitones/12).
    static double factor(int semitones);
    // Whether this installation has the pitch element (GStreamer's soundtouch plugin).
    static bool available();

    explicit KeyShift(GstBin *bin) : bin_(bin) {}
    ~KeyShift();
    KeyShift(const KeyShift &) = delete;
    KeyShift &operator=(const KeyShift &) = delete;

    // Links `before` to `after`, through the shifter when the key is not 0. Called once, while
    // no data flows yet; both elements are in the bin.
    bool link(GstElement *before, GstElement *after);
    // Takes the shifter out of the bin and forgets both ends (the chain they were in failed).
    void detach();
    // Any key in lowest..highest (others are clamped). Before link() it is only kept.
    void set(int semitones);
    int key() const;
    // The shifter is in the chain now (it stays there once the song has been shifted).
    bool shifting() const;

private:
    static GstPadProbeReturn on_idle(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    ElementHandle make_shifter() const;
    bool insert(); // before ! shifter ! after; the caller holds the lock

    GstBin *bin_; // the pipeline, which owns the shifter too while it is in the chain
    ElementHandle before_, after_, shifter_;
    GstElement *pitch_ = nullptr; // inside shifter_
    int key_ = 0;
    gulong probe_ = 0; // the shifter waits for the next moment no data passes
    mutable std::mutex mutex_;
};

} // namespace playback
