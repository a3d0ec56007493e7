#include "song_versions.h"

#include "gst_basics.h"
#include "media_probe.h"
#include "version_decoding.h"

#include <cmath>
#include <thread>

namespace playback {

namespace {

struct Decoded {
    VersionDecoding decoding;
    std::vector<float> sound;
};

Decoded decode_mono(const QString &path, int channel, int rate, const std::atomic<bool> *cancel) {
    Decoded result;
    std::vector<float> &sound = result.sound;
    // The receiver runs on the one streaming thread before the sink; the vector is read only
    // after decode_version has stopped the pipeline.
    result.decoding = decode_version(
        path, channel, [&sound](const float *samples, long frames, int, int) { sound.insert(sound.end(), samples, samples + frames); },
        SoundFormat{rate, 1}, cancel);
    return result;
}

} // namespace

SongVersions decode_song_versions(const QString &path, int singChannel, int musicChannel, int rate,
                                  const std::atomic<bool> *cancel) {
    SongVersions result;
    result.rate = rate;
    // The two versions are decoded at once, each by a pipeline of its own: the song is ready
    // in the time of one when a core is free. The file is looked at first on this thread: two
    // threads typefinding at once in a fresh process do not always agree on the type.
    if (QString why; !start_gstreamer(&why)) {
        result.error = why;
        return result;
    }
    if (const FileLook look = look_at_file(path); !look.open_problem.isEmpty() || !look.probe.playable) {
        result.error = look.open_problem.isEmpty() ? look.probe.error : look.open_problem;
        return result;
    }
    Decoded accompaniment;
    std::thread second([&] { accompaniment = decode_mono(path, musicChannel, rate, cancel); });
    Decoded vocal = decode_mono(path, singChannel, rate, cancel);
    second.join();
    for (const Decoded *version : {&vocal, &accompaniment}) {
        if (version->decoding.outcome == VersionDecoding::Outcome::Cancelled) {
            result.outcome = SongVersions::Outcome::Cancelled;
            return result;
        }
        if (version->decoding.outcome == VersionDecoding::Outcome::Failed) {
            result.error = version->decoding.error;
            return result;
        }
        if (version->sound.empty()) {
            result.error = QStringLiteral("the file has no sound");
            return result;
        }
    }
    // Two streams of an MPEG-2 file may start at different times: the accompaniment is moved
    // onto the vocal version's clock.
    const double firstVocal = vocal.decoding.first_sound, firstMusic = accompaniment.decoding.first_sound;
    const long shift = firstVocal >= 0 && firstMusic >= 0 ? std::lround((firstMusic - firstVocal) * rate) : 0;
    std::vector<float> &music = accompaniment.sound;
    if (shift > 0)
        music.insert(music.begin(), size_t(std::min<long>(shift, long(vocal.sound.size()))), 0.0f);
    else if (shift < 0)
        music.erase(music.begin(), music.begin() + std::min<long>(-shift, long(music.size())));
    result.outcome = SongVersions::Outcome::Decoded;
    result.vocal = std::move(vocal.sound);
    result.accompaniment = std::move(music);
    return result;
}

} // namespace playback
