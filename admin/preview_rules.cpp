#include "preview_rules.h"

#include <cfenv>
#include <cmath>

namespace admin {

qint64 roundHalfEven(double value) {
    // nearbyint rounds in the current mode, which is to-nearest-even unless someone changed it.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(saved);
    return qint64(r);
}

std::optional<double> numberIn(const QString &text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

Fit fitVideo(QSize video, QSize box) {
    Fit fit{video, box};
    if (video.isEmpty() || box.isEmpty())
        return fit;
    const double rh = double(video.height()) / box.height();
    const double rw = double(video.width()) / box.width();
    if (rh > rw) {
        fit.video = QSize(int(roundHalfEven(video.width() / rh)), box.height());
        fit.box = QSize(fit.video.width(), box.height());
    } else {
        fit.video = QSize(box.width(), int(roundHalfEven(video.height() / rw)));
        fit.box = QSize(box.width(), fit.video.height());
    }
    return fit;
}

QSize fillScreen(QSize video, QSize screen) {
    if (video.isEmpty() || screen.isEmpty())
        return video;
    const double rh = double(video.height()) / screen.height();
    const double rw = double(video.width()) / screen.width();
    if (rh > rw)
        return QSize(int(roundHalfEven(video.width() / rh)), screen.height());
    return QSize(screen.width(), int(roundHalfEven(video.height() / rw)));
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
    return text;
}

PositionScale PositionScale::forDuration(double seconds) {
    PositionScale scale;
    const double whole = std::max(0.0, seconds);
    if (whole > kMaxSteps)
        scale.seconds_per_step = int(std::ceil(whole / kMaxSteps));
    return scale;
}

int PositionScale::steps(double seconds) const { return int(roundHalfEven(seconds / seconds_per_step)); }

} // namespace admin
