#pragma once
// What the room's live singing tells the screens: the singer's pitch as it is heard, and the
// verdict at the end of a song.

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>

namespace singing {

// The singer's pitch at one moment of the song.
struct HeardFrame {
    double position = 0;    // seconds from the start of the song's file (the melody's clock)
    std::int16_t cents = 0; // what the microphone heard, MIDI cents; 0 = no singer heard
    bool on_note = false;   // within the tolerance of the melody's note there (octaves free)
};

// The end of one song.
struct SongScore {
    std::optional<int> score; // 0..100; empty: not scored, `reason` says why
    QString word;             // a word for the score (e.g. "完美", "很棒"); empty when not scored
    QString reason;           // why there is no score, as shown to the guests; empty when scored
};

} // namespace singing

Q_DECLARE_METATYPE(singing::HeardFrame)
Q_DECLARE_METATYPE(singing::SongScore)
