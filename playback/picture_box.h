#pragma once
// Where the picture of a song is drawn: the box, in the display's own pixels, and the rule that
// places a picture in it. The view that shows the picture sets it on the UI thread; the engine's
// picture chain reads it on a streaming thread as soon as a stream's shape is known, so frames
// come already scaled to the size they are drawn at and drawing them is a plain copy.

#include <QRect>
#include <QSize>

#include <functional>
#include <mutex>

namespace playback {

// Where a picture of `picture` square pixels goes in a box of `box` pixels. It also runs on
// streaming threads: it must depend on its arguments alone.
using Placement = std::function<QRect(QSize picture, QSize box)>;

// The placement when none is given: the picture fills the whole box (its owner has already
// shaped the box to the picture).
QRect fillBox(QSize picture, QSize box);

class PictureBox {
public:
    void set(QSize box, Placement placement); // a null placement fills the box
    QSize box() const;
    // The size a picture of `picture` square pixels is drawn at; empty while the box is unknown.
    QSize drawn_size(QSize picture) const;

private:
    mutable std::mutex mutex_;
    QSize box_;
    Placement placement_;
};

} // namespace playback
