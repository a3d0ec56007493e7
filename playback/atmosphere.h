#pragma once
// The room's atmosphere sounds — 掌声 applause, 欢呼 cheering, 口哨 whistle, 倒彩 boos — played
// at a guest's press over whatever the room plays: a song, the catalogue's background play, or
// silence. Each is decoded once into memory when the room starts; a press starts it at once, up
// to three at a time (a fourth makes the oldest give way), at the volume it is given.
//
// They have a pipeline and an output of their own beside the song's (the sound server mixes
// the two), so the song's own sound is never paused, cut or changed by them, and a song's
// start, end or failure never touches them.
//
// The sounds are the program's own (synthesized by tools/make-sounds, compiled in); an
// installation replaces any of them with a file in its `sounds/` folder, named after the sound
// (`sounds/applause.ogg`; .ogg, .opus, .flac or .wav). Nothing GStreamer-typed appears here.

#include "engine.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace playback {

class Atmosphere {
public:
    enum class Sound { Applause, Cheering, Whistle, Boos };
    static constexpr std::array<Sound, 4> kSounds{Sound::Applause, Sound::Cheering, Sound::Whistle, Sound::Boos};
    static constexpr int kMaxVoices = 3;
    static constexpr double kMaxSeconds = 10.0;       // a longer replacement is cut off here
    static constexpr qint64 kMaxFileBytes = 16 << 20; // a larger replacement is not read

    // The sound's name in files and on the phone page's API: applause, cheering, whistle, boos.
    static QString name(Sound sound);
    static std::optional<Sound> sound_named(const QString &name);

    // `audio` as the engine's options say (a tap keeps what it plays for tests and benches);
    // `installationFolder` is where `sounds/` may hold replacements.
    Atmosphere(EngineOptions::Audio audio, const QString &installationFolder);
    ~Atmosphere();
    Atmosphere(const Atmosphere &) = delete;
    Atmosphere &operator=(const Atmosphere &) = delete;

    // Starts `sound` at `hundredthsDb` (the room's volume: -10000 silent .. 0 full). False when
    // the sound could not be loaded or there is no output.
    bool play(Sound sound, int hundredthsDb);
    // The sounds playing now, oldest first.
    std::vector<Sound> playing() const;
    // The file the sound was read from (an installation's, or ":/sounds/NAME.ogg"), or empty
    // when it could not be loaded.
    QString source(Sound sound) const;
    // Seconds the loaded sound lasts (0 when not loaded).
    double seconds(Sound sound) const;
    // Where the sound goes, as Engine::sound_output says.
    EngineOptions::Audio sound_output() const;

    // Audio::Tap only, as the engine's: loudness (dB below full scale) and a tone's share of
    // the newest `windowMs` of what reached the output, and the seconds that reached it.
    double sound_level(int windowMs = 200) const;
    double tone_power(double hz, int windowMs = 200) const;
    double sound_seconds() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace playback
