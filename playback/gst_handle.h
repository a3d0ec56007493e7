#pragma once
// Owning handles for GStreamer and GLib references: each handle gives its reference back
// exactly once, when it goes out of scope. Business code never calls an unref itself.

#include <gst/gst.h>

#include <memory>

namespace playback {

struct GstObjectRelease {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct CapsRelease {
    void operator()(GstCaps *caps) const { gst_caps_unref(caps); }
};
struct MessageRelease {
    void operator()(GstMessage *message) const { gst_message_unref(message); }
};
struct SampleRelease {
    void operator()(GstSample *sample) const { gst_sample_unref(sample); }
};
struct ErrorRelease {
    void operator()(GError *error) const { g_error_free(error); }
};
struct TextRelease {
    void operator()(gchar *text) const { g_free(text); }
};
struct StructureRelease {
    void operator()(GstStructure *structure) const { gst_structure_free(structure); }
};

using ElementHandle = std::unique_ptr<GstElement, GstObjectRelease>;
using PadHandle = std::unique_ptr<GstPad, GstObjectRelease>;
using BusHandle = std::unique_ptr<GstBus, GstObjectRelease>;
using CapsHandle = std::unique_ptr<GstCaps, CapsRelease>;
using MessageHandle = std::unique_ptr<GstMessage, MessageRelease>;
using SampleHandle = std::unique_ptr<GstSample, SampleRelease>;
using ErrorHandle = std::unique_ptr<GError, ErrorRelease>;
using TextHandle = std::unique_ptr<gchar, TextRelease>;
using StructureHandle = std::unique_ptr<GstStructure, StructureRelease>;

// A new element of `factory`, owned by the handle (its floating reference is taken over),
// or an empty handle when the factory is not registered.
inline ElementHandle make_element(const char *factory, const char *name = nullptr) {
    GstElement *element = gst_element_factory_make(factory, name);
    return ElementHandle(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

// A further owned reference to an object someone else holds.
template <typename T>
std::unique_ptr<T, GstObjectRelease> share(T *object) {
    return std::unique_ptr<T, GstObjectRelease>(object ? static_cast<T *>(gst_object_ref(object)) : nullptr);
}

} // namespace playback
