#pragma once
// The live pitch strip over the play screen's video: the song's melody as note bars that
// scroll from right to left past a "now" line, and the singer's pitch as the microphone hears
// it as a trace left of the line, lit where it is on the note. Octaves do not count: the trace
// is drawn in the octave nearest the melody's note at that moment (a man singing a woman's
// song an octave down lies on her bars). The room's key (F7 / F8) moves the bars with the music.
//
// Where: the upper part of the picture (KTV videos burn their lyrics into the lower third),
// from the left edge to the on-screen display's top right corner column; its sizes follow the
// window's height, so that it reads from a sofa at 3 m on a 1080p television. It takes neither
// keys nor the mouse, and shows only while it has a melody with a voice, the microphone works,
// the room's switch is on (key P, the phone page) and no score banner covers its place.
//
//   auto *strip = new PitchStrip(playScreen->video(), [&engine] { return engine.position(); });
//   strip->setMelody(&melody);            // at a song's start; nullptr at its end
//   strip->setKey(engine.key());          // whenever the key changes
//   connect(&live, &LiveSinging::heard, strip, &PitchStrip::addHeard);
//   strip->setMicrophoneOn(true);

#include "singing/live_types.h"

#include <QPointer>
#include <QVector>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace singing {
class Melody;
}

namespace room {

class PitchStrip : public QWidget {
    Q_OBJECT
public:
    // The song's running time in seconds from the start of its file (the melody's clock).
    using PositionSource = std::function<double()>;

    static constexpr double kPastSeconds = 2.0;  // the trace left of the now line
    static constexpr double kAheadSeconds = 4.0; // the notes to come right of it
    static constexpr int kRefreshMs = 33;        // redrawn about 30 times a second while shown

    // A note of the melody: a run of voiced frames around one pitch.
    struct Note {
        double start = 0; // seconds
        double end = 0;
        int cents = 0;    // the run's mean pitch, before the room's key
    };

    // A child of `video` (PlayScreen::video()), hidden until it has everything to show.
    PitchStrip(QWidget *video, PositionSource position);
    ~PitchStrip() override;

    // The song's melody (nullptr: none, e.g. between songs). The strip keeps its notes, not
    // the melody: the caller may drop it after the call. The heard trace starts afresh.
    void setMelody(const singing::Melody *melody);
    // The room's key in semitones: the bars move by key × 100 cents.
    void setKey(int semitones);
    int key() const { return key_; }
    // The singer's pitch, batch by batch as the room's live singing hears it.
    void addHeard(const QVector<singing::HeardFrame> &frames);
    void setMicrophoneOn(bool on);
    // The room's switch (key P, the phone page).
    void setSwitchedOn(bool on);
    // Something else shows in the strip's place for a while (the score banner).
    void setCovered(bool covered);

    // The notes as built from the melody (for tests and pictures).
    const std::vector<Note> &notes() const { return notes_; }
    // Whether the strip has everything it needs to show.
    bool wanted() const;
    // The video came to the front or went, or the window changed: the strip takes its place.
    void arrange();
    // The place the strip and the score banner share over a video widget of `video`'s size:
    // in the upper part, left of the on-screen display's corner column, in `video`'s coordinates.
    static QRect upperBand(const QWidget &video);
    // The pitch to draw `heard` at, in the octave nearest `target` (both in cents).
    static int foldNear(int heard, int target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateVisibility();
    // The note sounding at `seconds`, or the one before it (the melody's last pitch), in cents
    // with the key; none before the first note.
    std::optional<int> melodyNear(double seconds) const;

    PositionSource position_;
    QPointer<QTimer> refresh_;
    std::vector<Note> notes_;
    std::optional<std::pair<int, int>> range_; // the melody's range() before the key
    std::deque<singing::HeardFrame> heard_;
    int key_ = 0;
    bool microphone_on_ = false;
    bool switched_on_ = true;
    bool covered_ = false;
};

} // namespace room
