#include "audio_branch.h"

#include "float_sound_sink.h"
#include "playback_log.h"

#include <algorithm>

namespace playback {

namespace {

// Stream ids end in the demuxer's stream number (…/c0, …/c1 for MPEG audio, /80 for AC-3,
// /a0 for LPCM): read it as hex, padded, so that text order is number order.
QString order_of(GstPad *pad, size_t arrival) {
    TextHandle id(gst_pad_get_stream_id(pad));
    const QString text = id ? QString::fromUtf8(id.get()) : QString();
    bool number = false;
    const uint value = text.section(QLatin1Char('/'), -1).toUInt(&number, 16);
    const QString byArrival = QStringLiteral("%1").arg(arrival, 8, 10, QLatin1Char('0'));
    return number ? QStringLiteral("0%1%2").arg(value, 8, 16, QLatin1Char('0')).arg(byArrival)
                  : QStringLiteral("1%1").arg(byArrival);
}

} // namespace

bool AudioBranch::build_chain() {
    selector_ = make_element("input-selector", "version-choice");
    ElementHandle toStereo = make_element("audioconvert");
    mix_ = make_element("audiochannelmix", "side-choice");
    volume_ = make_element("volume", "level");
    ElementHandle convert = make_element("audioconvert");
    ElementHandle resample = make_element("audioresample");
    if (!selector_ || !toStereo || !mix_ || !volume_ || !convert || !resample || !sink_) {
        qCWarning(lcPlayback) << "Cannot make the sound chain: an element is missing";
        selector_.reset();
        return false;
    }
    // No queue after the selector: it would delay a switch by about a second.
    g_object_set(selector_.get(), "sync-streams", TRUE, "cache-buffers", TRUE, nullptr);
    g_object_set(volume_.get(), "volume", gain_, nullptr);
    std::vector<GstElement *> chain{selector_.get(), toStereo.get(), mix_.get(), volume_.get(),
                                    convert.get(),   resample.get(), sink_.get()};
    PlayedBranch played = make_played_branch();
    if (played.tee)
        chain.insert(chain.begin() + 4, played.tee.get());
    std::vector<GstElement *> all = chain;
    for (const ElementHandle &element : played.elements)
        all.push_back(element.get());
    size_t added = 0;
    bool linked = true;
    for (; added < all.size() && linked; ++added)
        linked = gst_bin_add(bin_, all[added]);
    if (!linked)
        --added; // the element the bin refused is not in it
    for (size_t i = 0; linked && i + 1 < chain.size(); ++i) {
        linked = chain[i] == mix_.get() ? key_.link(chain[i], chain[i + 1]) : gst_element_link(chain[i], chain[i + 1]);
        if (!linked)
            qCWarning(lcPlayback) << "Cannot link the sound chain at" << GST_OBJECT_NAME(chain[i]);
    }
    for (size_t i = 0; linked && played.tee && i < played.elements.size(); ++i) {
        linked = gst_element_link(i == 0 ? played.tee.get() : played.elements[i - 1].get(), played.elements[i].get());
        if (!linked)
            qCWarning(lcPlayback) << "Cannot link the played sound's copy";
    }
    if (!linked) {
        // Nothing half-built stays behind: a sink left in the pipeline would wait for data
        // forever, and the next try would find its names taken.
        key_.detach();
        for (size_t i = 0; i < added; ++i) {
            gst_element_set_state(all[i], GST_STATE_NULL);
            gst_bin_remove(bin_, all[i]);
        }
        selector_.reset();
        mix_.reset();
        volume_.reset();
        return false;
    }
    PadHandle sinkPad(gst_element_get_static_pad(sink_.get(), "sink"));
    flow_.attach(sinkPad.get());
    for (auto element = all.rbegin(); element != all.rend(); ++element)
        gst_element_sync_state_with_parent(*element);
    return true;
}

// The copy of the sound as played for the live singing: a tee after the volume, and a
// branch that brings the copy to PlayedSound's format (its sink asks for it). No queue: the
// copy is taken on the streaming thread as the sound goes to the output, and its sink neither
// waits for the clock nor holds the song's start.
AudioBranch::PlayedBranch AudioBranch::make_played_branch() {
    PlayedBranch branch;
    if (!played_)
        return branch;
    played_->clear();
    ElementHandle tee = make_element("tee", "played-copy");
    ElementHandle convert = make_element("audioconvert");
    ElementHandle resample = make_element("audioresample");
    ElementHandle sink = make_timed_float_sound_sink(
        "played-sound", false,
        [played = played_](const float *samples, long frames, int channels, int, double streamSeconds) {
            if (channels == 1 && streamSeconds >= 0)
                played->push(samples, frames, streamSeconds);
        },
        {PlayedSound::kRate, 1});
    if (!tee || !convert || !resample || !sink) {
        qCWarning(lcPlayback) << "Cannot copy the played sound for the microphone: an element is missing";
        return branch;
    }
    g_object_set(sink.get(), "async", FALSE, nullptr);
    branch.tee = std::move(tee);
    branch.elements.push_back(std::move(convert));
    branch.elements.push_back(std::move(resample));
    branch.elements.push_back(std::move(sink));
    return branch;
}

bool AudioBranch::add_stream(GstPad *decoded) {
    std::lock_guard lock(mutex_);
    if (!selector_ && !build_chain())
        return false;
    PadHandle input(gst_element_request_pad_simple(selector_.get(), "sink_%u"));
    if (!input || gst_pad_link(decoded, input.get()) != GST_PAD_LINK_OK) {
        qCWarning(lcPlayback) << "Cannot link an audio stream to the version choice";
        if (input)
            gst_element_release_request_pad(selector_.get(), input.get());
        return false;
    }
    Stream stream{order_of(decoded, streams_.size()), std::move(input)};
    auto at = std::upper_bound(streams_.begin(), streams_.end(), stream.order,
                               [](const QString &order, const Stream &s) { return order < s.order; });
    streams_.insert(at, std::move(stream));
    apply();
    return true;
}

void AudioBranch::set_channel(int channel) {
    std::lock_guard lock(mutex_);
    channel_ = channel;
    apply();
}

void AudioBranch::set_gain(double gain) {
    std::lock_guard lock(mutex_);
    gain_ = gain;
    if (volume_)
        g_object_set(volume_.get(), "volume", gain_, nullptr);
}

void AudioBranch::set_sides_of_one_stream(bool sides) {
    std::lock_guard lock(mutex_);
    sidesOfOneStream_ = sides;
    apply();
}

bool AudioBranch::present() const {
    std::lock_guard lock(mutex_);
    return bool(selector_);
}

int AudioBranch::stream_count() const {
    std::lock_guard lock(mutex_);
    return int(streams_.size());
}

void AudioBranch::apply() {
    if (streams_.empty())
        return;
    const bool streamChoice = streams_.size() >= 2 || !sidesOfOneStream_;
    GstPad *wanted = streams_[streamChoice ? std::min<size_t>(channel_, streams_.size() - 1) : 0].selectorPad.get();
    GstPad *active = nullptr;
    g_object_get(selector_.get(), "active-pad", &active, nullptr);
    PadHandle activeHandle(active);
    if (active != wanted)
        g_object_set(selector_.get(), "active-pad", wanted, nullptr);
    // Left side to both speakers, right side to both, or each side to its own speaker.
    const double left = streamChoice || channel_ == 0 ? 1.0 : 0.0;
    const double right = streamChoice || channel_ == 1 ? 1.0 : 0.0;
    g_object_set(mix_.get(), "left-to-left", left, "left-to-right", streamChoice ? 0.0 : left, "right-to-left",
                 streamChoice ? 0.0 : right, "right-to-right", right, nullptr);
}

} // namespace playback
