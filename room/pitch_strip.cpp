#include "pitch_strip.h"

#include "osd.h"
#include "screen.h"
#include "screen_labels.h"

#include "singing/melody.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace room {

namespace {

// How the melody's frames become notes: a run of voiced frames is one note while its frames
// stay within kLeapCents of the run's mean (vibrato stays inside); kLeapFrames frames in a row
// beyond it begin the next note (a glide, a leap). Gaps of up to kBridgeFrames frames (a
// consonant, a dropped frame) do not end a note; a run shorter than kMinNoteFrames is no note.
constexpr int kLeapCents = 60;
constexpr int kLeapFrames = 4;
constexpr int kBridgeFrames = 3;
constexpr int kMinNoteFrames = 8;
constexpr double kFrameSeconds = singing::Melody::kFrameMs / 1000.0;

// Heard frames further apart than this are not joined by the trace.
constexpr double kTraceJoinSeconds = 0.06;
// The vertical scale: the melody's range with this much room above and below, an octave at least.
constexpr int kRangeMarginCents = 300;
constexpr int kMinSpanCents = 1200;

const QColor kGlass{12, 6, 40, 170};
const QColor kEdge{255, 255, 255, 50};
const QColor kNoteAhead{0x3f, 0x8c, 0xff};
const QColor kNotePassed{0x3f, 0x8c, 0xff, 150};
const QColor kNowLine{255, 255, 255};
const QColor kOnNote{0xff, 0xd2, 0x3c};
const QColor kOffNote{0xb4, 0xb4, 0xbe};

std::vector<PitchStrip::Note> notesOf(const singing::Melody &melody) {
    std::vector<PitchStrip::Note> notes;
    struct Run {
        int first = -1, last = -1;
        double sum = 0;
        int count = 0;
        void add(int frame, int cents) {
            if (count == 0)
                first = frame;
            last = frame;
            sum += cents;
            ++count;
        }
    } run;
    std::vector<std::pair<int, int>> leaping; // (frame, cents) beyond the run's mean
    const auto close = [&] {
        if (run.count >= kMinNoteFrames)
            notes.push_back({run.first * kFrameSeconds, (run.last + 1) * kFrameSeconds, int(std::lround(run.sum / run.count))});
        run = Run();
    };
    const auto &frames = melody.frames();
    for (int i = 0; i < int(frames.size()); ++i) {
        const int cents = frames[size_t(i)];
        if (cents == singing::Melody::kNoVoice) {
            if (run.count > 0 && i - run.last > kBridgeFrames) {
                close();
                leaping.clear();
            }
            continue;
        }
        if (run.count == 0) {
            run.add(i, cents);
            continue;
        }
        if (std::abs(cents - run.sum / run.count) <= kLeapCents) {
            for (const auto &[frame, value] : leaping) // a blip: it stays in the note
                run.add(frame, value);
            leaping.clear();
            run.add(i, cents);
            continue;
        }
        leaping.emplace_back(i, cents);
        if (int(leaping.size()) >= kLeapFrames) {
            close();
            for (const auto &[frame, value] : leaping)
                run.add(frame, value);
            leaping.clear();
        }
    }
    close();
    return notes;
}

} // namespace

PitchStrip::PitchStrip(QWidget *video, PositionSource position) : QWidget(video), position_(std::move(position)) {
    makeOverlay(this, QStringLiteral("pitch_strip"));
    refresh_ = new QTimer(this);
    refresh_->setObjectName(QStringLiteral("Timer_pitch_strip"));
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    if (video)
        video->installEventFilter(this);
}

PitchStrip::~PitchStrip() = default;

void PitchStrip::setMelody(const singing::Melody *melody) {
    notes_ = melody ? notesOf(*melody) : std::vector<Note>();
    range_ = melody ? melody->range() : std::nullopt;
    heard_.clear();
    updateVisibility();
}

void PitchStrip::setKey(int semitones) {
    key_ = semitones;
    update();
}

void PitchStrip::addHeard(const QVector<singing::HeardFrame> &frames) {
    for (const singing::HeardFrame &frame : frames) {
        if (!heard_.empty() && frame.position < heard_.back().position - 1.0)
            heard_.clear(); // the song went back (a seek, the next song)
        heard_.push_back(frame);
    }
    while (!heard_.empty() && heard_.front().position < heard_.back().position - kPastSeconds - 1.0)
        heard_.pop_front();
}

void PitchStrip::setMicrophoneOn(bool on) {
    microphone_on_ = on;
    updateVisibility();
}

void PitchStrip::setSwitchedOn(bool on) {
    switched_on_ = on;
    updateVisibility();
}

void PitchStrip::setCovered(bool covered) {
    covered_ = covered;
    updateVisibility();
}

bool PitchStrip::wanted() const { return !notes_.empty() && microphone_on_ && switched_on_ && !covered_; }

void PitchStrip::updateVisibility() {
    if (!wanted()) {
        refresh_->stop();
        hide();
        return;
    }
    arrange();
    raise();
    show();
    refresh_->start();
    update();
}

QRect PitchStrip::upperBand(const QWidget &video) {
    const int width = video.width(), height = video.height();
    const int left = int(std::lround(width * 0.03));
    const int top = int(std::lround(height * 0.04));
    const int band = int(std::lround(height * 0.22));
    // The on-screen display keeps the window's top right corner: its column, in video's terms.
    const QWidget *window = video.window();
    const QPoint osdColumn(window->width() - Osd::kMargin - Screen::kOsdPanelSize.width(), 0);
    const int osdLeft = video.mapFromGlobal(window->mapToGlobal(osdColumn)).x();
    const int right = std::min(width - left, osdLeft - int(std::lround(height * 0.02)));
    return {left, top, std::max(0, right - left), band};
}

int PitchStrip::foldNear(int heard, int target) {
    return target + singing::octaveFreeDistance(heard, target);
}

bool PitchStrip::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        arrange();
    return QWidget::eventFilter(watched, event);
}

void PitchStrip::arrange() {
    if (const QWidget *video = parentWidget()) {
        const QRect band = upperBand(*video);
        if (band != geometry())
            setGeometry(band);
    }
}

std::optional<int> PitchStrip::melodyNear(double seconds) const {
    // The last note that began at or before `seconds`.
    const auto after = std::upper_bound(notes_.begin(), notes_.end(), seconds,
                                        [](double s, const Note &note) { return s < note.start; });
    if (after == notes_.begin())
        return std::nullopt;
    return std::prev(after)->cents + key_ * 100;
}

void PitchStrip::paintEvent(QPaintEvent *) {
    if (notes_.empty() || !range_)
        return;
    const double position = position_ ? position_() : 0.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    const double pad = h * 0.06;
    painter.setPen(QPen(kEdge, std::max(1.0, h * 0.008)));
    painter.setBrush(kGlass);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), h * 0.1, h * 0.1);
    const QRectF plot = QRectF(rect()).adjusted(pad * 1.5, pad, -pad * 1.5, -pad);

    // Time runs left to right; the now line a third of the way in.
    const double pixelsPerSecond = plot.width() / (kPastSeconds + kAheadSeconds);
    const double nowX = plot.left() + kPastSeconds * pixelsPerSecond;
    const auto xOf = [&](double seconds) { return nowX + (seconds - position) * pixelsPerSecond; };
    // Pitch runs bottom to top over the melody's range, moved by the key.
    double low = range_->first + key_ * 100 - kRangeMarginCents;
    double high = range_->second + key_ * 100 + kRangeMarginCents;
    if (high - low < kMinSpanCents) {
        const double middle = (low + high) / 2;
        low = middle - kMinSpanCents / 2.0;
        high = middle + kMinSpanCents / 2.0;
    }
    const auto yOf = [&](double cents) {
        return plot.bottom() - (std::clamp(cents, low, high) - low) / (high - low) * plot.height();
    };
    const double barHeight = std::max(plot.height() * 0.09, plot.height() * 100.0 / (high - low));

    // The notes from kPastSeconds ago to kAheadSeconds ahead; the sung part dimmer.
    painter.setPen(Qt::NoPen);
    const auto first = std::partition_point(notes_.begin(), notes_.end(),
                                            [&](const Note &note) { return note.end < position - kPastSeconds; });
    for (auto note = first; note != notes_.end() && note->start <= position + kAheadSeconds; ++note) {
        const double y = yOf(note->cents + key_ * 100) - barHeight / 2;
        const double x0 = std::max(plot.left(), xOf(note->start));
        const double x1 = std::min(plot.right(), xOf(note->end));
        if (x1 <= x0)
            continue;
        const double radius = barHeight / 3;
        if (x0 < nowX) {
            painter.setBrush(kNotePassed);
            painter.drawRoundedRect(QRectF(x0, y, std::min(x1, nowX) - x0, barHeight), radius, radius);
        }
        if (x1 > nowX) {
            painter.setBrush(kNoteAhead);
            const double from = std::max(x0, nowX);
            painter.drawRoundedRect(QRectF(from, y, x1 - from, barHeight), radius, radius);
        }
    }

    // The singer's pitch, folded into the octave of the melody's note at its moment.
    const double traceWidth = std::max(3.0, plot.height() * 0.07);
    const int middle = int((range_->first + range_->second) / 2) + key_ * 100;
    bool joined = false;
    QPointF last;
    double lastSeconds = 0;
    for (const singing::HeardFrame &frame : heard_) {
        if (frame.cents == 0 || frame.position < position - kPastSeconds || frame.position > position) {
            joined = false;
            continue;
        }
        const int cents = foldNear(frame.cents, melodyNear(frame.position).value_or(middle));
        const QPointF point(xOf(frame.position), yOf(cents));
        painter.setPen(QPen(frame.on_note ? kOnNote : kOffNote, traceWidth, Qt::SolidLine, Qt::RoundCap));
        if (joined && frame.position - lastSeconds <= kTraceJoinSeconds)
            painter.drawLine(last, point);
        else
            painter.drawPoint(point);
        joined = true;
        last = point;
        lastSeconds = frame.position;
    }

    painter.setPen(QPen(kNowLine, std::max(2.0, h * 0.015)));
    painter.drawLine(QPointF(nowX, plot.top() - pad * 0.5), QPointF(nowX, plot.bottom() + pad * 0.5));
}

} // namespace room
