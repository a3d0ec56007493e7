/*
 * Holds the preview's pure arithmetic: reading a typed number, fitting video into its box,
 * checking the volume text and mapping seconds to slider steps.
 */
#include "preview_rules.h"

#include "base/rounding.h"
#include "ui/fit.h"

#include <cmath>

namespace admin {

std::optional<double> numberIn(const QString &text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // A text the conversion rejects, or one giving a non-finite value, gives no number.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

Fit fitVideo(QSize video, QSize box) {
    // An empty size on either side leaves both sizes unchanged. Otherwise both become the fitted
    // size, so the box shrinks to the video.
    if (video.isEmpty() || box.isEmpty())
        return Fit{video, box};
    const QSize fitted = ui::fitInto(video, box);
    return Fit{fitted, fitted};
}

QString checkedVolumeText(const QString &text) {
    const QString fallback = QStringLiteral("80");
    if (text.isEmpty())
        return fallback;
    const auto v = numberIn(text);
    if (!v)
        return fallback;
    if (*v > 100)
        return QStringLiteral("100");
    if (*v < 0)
        return QStringLiteral("0");
    // A valid text is returned unchanged, spaces included, so " 50 " stays " 50 ", while "150"
    // becomes "100".
    return text;
}

PositionScale PositionScale::forDuration(double seconds) {
    PositionScale scale;
    const double whole = std::max(0.0, seconds);
    // A 40000 s file gives 2 seconds per step (ceil of 1.22). A negative duration counts as 0 and
    // keeps 1.
    if (whole > kMaxSteps)
        scale.seconds_per_step = int(std::ceil(whole / kMaxSteps));
    return scale;
}

// 5 s at 2 seconds per step is 2.5 steps, which rounds to 2.
int PositionScale::steps(double seconds) const { return int(base::roundHalfEven(seconds / seconds_per_step)); }

} // namespace admin
