/*
 * Holds the box and its placement under one mutex, so a streaming thread's drawn_size never pairs
 * a new box with an old placement.
 */
#include "picture_box.h"

namespace playback {

QRect fillBox(QSize, QSize box) { return QRect(QPoint(0, 0), box); }

void PictureBox::set(QSize box, Placement placement) {
    std::lock_guard lock(mutex_);
    box_ = box;
    placement_ = placement ? std::move(placement) : Placement(fillBox);
}

QSize PictureBox::box() const {
    std::lock_guard lock(mutex_);
    return box_;
}

QSize PictureBox::drawn_size(QSize picture) const {
    std::lock_guard lock(mutex_);
    // Before any set the box is empty, so this answers an empty size without calling a placement.
    if (box_.isEmpty() || picture.isEmpty())
        return {};
    return (placement_ ? placement_(picture, box_) : fillBox(picture, box_)).size();
}

} // namespace playback
