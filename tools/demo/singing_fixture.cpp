// songbooth-singing-fixture DIR: the test media of the room's singing, made from one demo tune
// whose notes are known. Does nothing when every file is already there.
//   song.dat      VideoCD, left side the vocal version, right side the accompaniment
//   song.vob      MPEG-2, audio stream 1 the vocal version, stream 2 the accompaniment
//   no_voice.dat  VideoCD whose two sides are both the accompaniment
//   notes.tsv     the lead line's notes: start seconds, length seconds, MIDI note (tab-separated)
//   mic_*.wav     what a microphone hears, 48 kHz, time 0 = the song's time 0, the song's length:
//                 in_tune, octave_down, late_150ms, flat_2, silence, band (the accompaniment
//                 alone, at the level the song plays it), up_2

#include "encoder_queue.h"
#include "song_video.h"
#include "tune.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <stdexcept>

namespace {

constexpr quint32 kTune = 11;
constexpr double kSeconds = 10.0;
constexpr int kMicRate = 48000;

struct MicCase {
    const char *file;
    double leadShift; // semitones; NaN-free: `band` and `silence` ignore it
    double delaySeconds;
    enum { Lead, Silence, Band } kind;
};

constexpr MicCase kMicCases[] = {
    {"mic_in_tune.wav", 0, 0, MicCase::Lead},      {"mic_octave_down.wav", -12, 0, MicCase::Lead},
    {"mic_late_150ms.wav", 0, 0.150, MicCase::Lead}, {"mic_flat_2.wav", -2, 0, MicCase::Lead},
    {"mic_silence.wav", 0, 0, MicCase::Silence},   {"mic_band.wav", 0, 0, MicCase::Band},
    {"mic_up_2.wav", 2, 0, MicCase::Lead},
};

demo::DemoSong songOf(const QString &file, demo::MediaKind media)
{
    demo::DemoSong song;
    song.title = QStringLiteral("练习曲");
    song.media = media;
    song.sing_channel = 0;
    song.music_channel = 1;
    song.songfile = file;
    song.lyrics = {QStringLiteral("跟着旋律唱"), QStringLiteral("一句一句来")};
    song.tune = kTune;
    return song;
}

std::vector<float> micSound(const MicCase &mic)
{
    const auto frames = std::size_t(kSeconds * kMicRate);
    std::vector<float> out(frames, 0.f);
    if (mic.kind == MicCase::Silence)
        return out;
    const demo::TuneAudio tune = demo::makeTune(kTune, kSeconds + 0.2, kMicRate, mic.leadShift);
    const std::vector<float> &from = mic.kind == MicCase::Band ? tune.accompaniment : tune.lead;
    const auto delay = std::size_t(mic.delaySeconds * kMicRate);
    for (std::size_t i = delay; i < frames && i - delay < from.size(); ++i)
        out[i] = from[i - delay];
    return out;
}

void writeNotes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(path).toStdString());
    QTextStream out(&file);
    for (const demo::TuneNote &note : demo::makeTune(kTune, kSeconds + 0.2, 8000).notes) {
        if (note.start < kSeconds)
            out << QString::number(note.start, 'f', 4) << '\t' << QString::number(note.length, 'f', 4) << '\t'
                << note.pitch << '\n';
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream errors(stderr);
    if (argc != 2) {
        errors << "usage: songbooth-singing-fixture DIR\n";
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    QStringList files = {"song.dat", "song.vob", "no_voice.dat", "notes.tsv"};
    for (const MicCase &mic : kMicCases)
        files << QString::fromLatin1(mic.file);
    bool complete = true;
    for (const QString &file : files)
        complete = complete && dir.exists(file);
    if (complete)
        return 0;
    if (!dir.mkpath(QStringLiteral("."))) {
        errors << "cannot make " << dir.path() << "\n";
        return 1;
    }
    QTemporaryDir work(dir.filePath(QStringLiteral(".making-XXXXXX")));
    if (!work.isValid()) {
        errors << "cannot make a work folder in " << dir.path() << "\n";
        return 1;
    }
    const QDir workDir(work.path());
    const std::vector<demo::DemoSong> songs = {songOf("song.dat", demo::MediaKind::VideoCd),
                                               songOf("song.vob", demo::MediaKind::Dvd),
                                               songOf("no_voice.dat", demo::MediaKind::VideoCd)};
    demo::VideoOptions options;
    options.seconds = kSeconds;
    std::vector<demo::EncodeJob> jobs;
    for (std::size_t i = 0; i < songs.size(); ++i)
        jobs.push_back(demo::describeSong(songs[i], int(i + 1), QStringLiteral("示范歌手"), dir, workDir, options));
    try {
        const auto prepare = [&](std::size_t index) {
            const demo::DemoSong &song = songs[index];
            demo::writeSongInputs(song, int(index + 1), QStringLiteral("示范歌手"), workDir, options);
            if (song.songfile != QLatin1String("no_voice.dat"))
                return;
            // The same file with the accompaniment on both sides: nothing to subtract.
            const int rate = 22050; // the VideoCD songs' synthesis rate (half the disc's)
            const demo::TuneAudio tune = demo::makeTune(song.tune, kSeconds + 0.2, rate);
            for (const QString &input : jobs[index].inputs) {
                if (input.endsWith(QLatin1String(".wav")))
                    demo::writeStereoWav(workDir.filePath(input), tune.accompaniment, tune.accompaniment, rate);
            }
        };
        const demo::EncodeResult result = demo::runEncodes(jobs, 2, QStringLiteral("ffmpeg"), prepare,
                                                           [](const demo::EncodeJob &, bool) {});
        if (!result.failures.isEmpty()) {
            errors << result.failures.join(QLatin1Char('\n')) << "\n";
            return 1;
        }
        for (const MicCase &mic : kMicCases) {
            const std::vector<float> sound = micSound(mic);
            demo::writeStereoWav(dir.filePath(QString::fromLatin1(mic.file)), sound, sound, kMicRate);
        }
        writeNotes(dir.filePath(QStringLiteral("notes.tsv")));
    } catch (const std::exception &error) {
        errors << error.what() << "\n";
        return 1;
    }
    return 0;
}
