#pragma once
// The preview's arithmetic, kept apart from the widgets: fitting the video into its box and
// onto the screen, the volume field's check and the position slider's scale.

#include <QSize>
#include <QString>

#include <optional>

namespace admin {

// A number as the staff types it: spaces around it allowed, decimals and exponents too.
std::optional<double> numberIn(const QString &text);

struct Fit {
    QSize video; // the video window's new size
    QSize box;   // the box's new size (it only ever shrinks along one side)
};

// Scales `video` into `box` by the fit rule (ui/fit.h); the box shrinks to the video.
Fit fitVideo(QSize video, QSize box);

// The text the volume field must hold after a change to `text`: empty or not a number → "80",
// above 100 → "100", below 0 → "0", otherwise `text` itself.
QString checkedVolumeText(const QString &text);

// The position slider counts whole seconds; a file longer than the slider's 16-bit range is
// shown with several seconds to a step.
struct PositionScale {
    static constexpr int kMaxSteps = 32767;
    int seconds_per_step = 1;
    static PositionScale forDuration(double seconds);
    int steps(double seconds) const; // slider value for a position (rounded, halves to even)
    double seconds(int steps) const { return double(steps) * seconds_per_step; }
};

} // namespace admin
