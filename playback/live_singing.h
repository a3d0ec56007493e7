#pragma once
// The room hearing its singers: the microphone's pitch along the song, checked against the
// song's melody, and a score when the song ends (singing/scorer.h has the rule).
//
// Use: one LiveSinging per room, beside the engine. songStarted() when a song begins to play
// (with its melody, or none), songEnded() when it ends; in between heard() brings the
// singer's pitch 50 times a second, and songEnded() gives the verdict, which scored()
// also carries for a song with a melody. The microphone is opened once, at construction: with
// none, or one that fails, one line is logged, nothing is heard or scored, and the songs play
// as before. While it listens, the engine copies the sound it plays as the echo reference,
// so the speakers heard by the microphone are not taken for a singer (singing/echo_gate.h).

#include "microphone.h"

#include "singing/live_types.h"
#include "singing/melody.h"

#include <QObject>
#include <QVector>

#include <memory>
#include <optional>

namespace playback {

class Engine;

class LiveSinging : public QObject {
    Q_OBJECT
public:
    LiveSinging(Engine &engine, MicrophoneSettings settings, QObject *parent = nullptr);
    ~LiveSinging() override;

    // The microphone is open and works.
    bool listening() const;
    // A song began playing on the engine. `melody`: the song's melody (none: heard, not
    // scored); `singChannel`: the engine channel that plays its original vocal.
    void songStarted(std::optional<singing::Melody> melody, int singChannel);
    // The song that began ended: `skipped` when a guest ended it (a skip, the end of the
    // room) rather than its own end. The verdict: a score, or the reason for none; nullopt
    // when no song was being heard (no microphone, or none started). scored() follows for a
    // song that had a melody.
    std::optional<singing::SongScore> songEnded(bool skipped);

    // Frames the echo gate has taken for the speakers since the song started (for benchmarks).
    int echoFrames() const;

signals:
    void heard(QVector<singing::HeardFrame> frames);
    void scored(singing::SongScore score);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace playback
