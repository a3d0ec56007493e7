#include "song_video.h"

#include "tune.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>

#include <array>
#include <stdexcept>

namespace demo {
namespace {

struct Frame {
    int width;
    int height;
    int audioRate;
};

Frame frameOf(MediaKind media)
{
    return media == MediaKind::VideoCd ? Frame{352, 288, 44100} : Frame{720, 576, 48000};
}

// Background gradients, three colours each, chosen to keep white text readable.
constexpr std::array<std::array<const char *, 3>, 8> kPalettes = {{
    {"0x2b1055", "0x7597de", "0x3a1c71"},
    {"0x3a1c71", "0xd76d77", "0x8e4a2e"},
    {"0x0f2027", "0x2c5364", "0x1d6f72"},
    {"0x42275a", "0x734b6d", "0x1f1c2c"},
    {"0x134e5e", "0x2f8f6a", "0x0b3d2e"},
    {"0x23074d", "0xcc5333", "0x4a1942"},
    {"0x1e3c72", "0x2a5298", "0x6a3093"},
    {"0x3e5151", "0x9d6b53", "0x283c3c"},
}};

// Raised whenever the sound or the picture of the songs changes, so that a re-run encodes
// every song again instead of keeping files made by older code.
constexpr int kMediaVersion = 2;

QString baseName(int number) { return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')); }

// The font sizes and places of one frame size, in pixels.
struct Layout {
    int titleSize;
    int singerSize;
    int lyricSize;
    int stripTop;    // top of the caption strip
    int stripHeight;
};

Layout layoutOf(const Frame &frame)
{
    const int unit = frame.height; // everything scales with the picture height
    // Chroma is subsampled 2:1, so the caption strip starts and ends on even lines.
    return {unit / 9, unit / 18, unit / 16, unit * 70 / 100 / 2 * 2, unit / 7 / 2 * 2};
}

// The left edge and width of a centred lyric line, measured with the same font ffmpeg draws
// with, so the colour sweep starts and ends at the text.
std::pair<double, double> lineExtent(const QString &text, int pixelSize, int frameWidth)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    return {(frameWidth - width) / 2, width};
}

// ffmpeg expression of the sweep's right edge: each line is swept from a short lead-in to just
// before the next line appears.
QString sweepEdge(const DemoSong &song, const Layout &layout, const Frame &frame, double seconds)
{
    const double half = seconds / 2;
    QStringList parts;
    for (int i = 0; i < 2; ++i) {
        const auto [left, width] = lineExtent(song.lyrics.value(i), layout.lyricSize, frame.width);
        const double start = i * half + 0.5;
        const double span = half - 0.9;
        parts << QStringLiteral("%1+%2*clip((t-%3)/%4,0,1)").arg(left, 0, 'f', 1).arg(width, 0, 'f', 1)
                     .arg(start, 0, 'f', 2).arg(span, 0, 'f', 2);
    }
    return QStringLiteral("if(lt(t,%1),%2,%3)-W").arg(half, 0, 'f', 2).arg(parts[0], parts[1]);
}

QString drawText(const QString &font, const QString &textFile, int size, const QString &colour, int border,
                 const QString &position, const QString &enable = {})
{
    QString filter = QStringLiteral("drawtext=fontfile=%1:textfile=%2:expansion=none:fontsize=%3:fontcolor=%4:"
                                    "borderw=%5:bordercolor=0x000000C0:%6")
                         .arg(font, textFile).arg(size).arg(colour).arg(border).arg(position);
    if (!enable.isEmpty())
        filter += QStringLiteral(":enable='%1'").arg(enable);
    return filter;
}

QString filterGraph(const DemoSong &song, int number, const Frame &frame, const VideoOptions &options)
{
    const Layout layout = layoutOf(frame);
    const QString base = baseName(number);
    const auto &palette = kPalettes[song.tune % kPalettes.size()];
    const double seconds = options.seconds;
    const QString half = QString::number(seconds / 2, 'f', 2);
    const QString size = QStringLiteral("%1x%2").arg(frame.width).arg(frame.height);
    const QString strip = QStringLiteral("%1x%2").arg(frame.width).arg(layout.stripHeight);
    const QString timing = QStringLiteral(":d=%1:r=25").arg(seconds);
    const int border = std::max(1, frame.height / 200);
    const QString lyricPlace = QStringLiteral("x=(w-tw)/2:y=(h-th)/2");

    auto lyricLines = [&](const QString &colour) {
        return drawText(options.regularFont, base + "_lyric1.txt", layout.lyricSize, colour, border, lyricPlace,
                        QStringLiteral("lt(t,%1)").arg(half))
            + "," + drawText(options.regularFont, base + "_lyric2.txt", layout.lyricSize, colour, border, lyricPlace,
                             QStringLiteral("gte(t,%1)").arg(half));
    };

    QStringList graph;
    graph << QStringLiteral("gradients=s=%1x%2:c0=%3:c1=%4:c2=%5:n=3:speed=0.015%6,scale=%7:flags=fast_bilinear,"
                            "format=yuv420p,%8,%9,split[base][under]")
                 .arg(frame.width / 4).arg(frame.height / 4).arg(palette[0], palette[1], palette[2], timing, size)
                 .arg(drawText(options.boldFont, base + "_title.txt", layout.titleSize, "white", border * 2,
                               "x=(w-tw)/2:y=h*0.22"),
                      drawText(options.regularFont, base + "_singer.txt", layout.singerSize, "0xFFE8A0", border,
                               QStringLiteral("x=(w-tw)/2:y=h*0.22+%1").arg(layout.titleSize * 3 / 2)));
    graph << QStringLiteral("[under]crop=%1:%2:0:%3,split[plain][lit]")
                 .arg(frame.width).arg(layout.stripHeight).arg(layout.stripTop);
    graph << "[plain]" + lyricLines("white") + "[sung_not]";
    graph << "[lit]" + lyricLines("0x40D8FF") + "[sung]";
    graph << QStringLiteral("color=c=black:s=%1%2,format=gray[dark]").arg(strip, timing);
    graph << QStringLiteral("color=c=white:s=%1%2,format=gray[light]").arg(strip, timing);
    // The sweep is a grey mask (white where sung) that becomes the alpha of the sung line.
    graph << QStringLiteral("[dark][light]overlay=x='%1':y=0[sweep]").arg(sweepEdge(song, layout, frame, seconds));
    graph << "[sung]format=yuva420p[sung_colour];[sung_colour][sweep]alphamerge[sung_part]";
    graph << "[sung_not][sung_part]overlay=0:0[caption]";
    graph << QStringLiteral("[base][caption]overlay=0:%1[video]").arg(layout.stripTop);
    return graph.join(QLatin1Char(';'));
}

void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace

EncodeJob describeSong(const DemoSong &song, int number, const QString &singerLine, const QDir &dataDir,
                       const QDir &workDir, const VideoOptions &options)
{
    const Frame frame = frameOf(song.media);
    const QString base = baseName(number);
    EncodeJob job;
    job.label = QStringLiteral("%1 %2").arg(song.songfile, song.title);
    job.output = dataDir.filePath(song.songfile);
    job.partial = job.output + QStringLiteral(".part");
    job.workDir = workDir.path();

    QStringList args = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-filter_complex",
                        filterGraph(song, number, frame, options)};
    if (song.media == MediaKind::VideoCd) {
        args << "-i" << base + ".wav" << "-map" << "[video]" << "-map" << "0:a"
             << "-target" << "pal-vcd" << "-f" << "vcd";
    } else {
        args << "-i" << base + "_0.wav" << "-i" << base + "_1.wav" << "-map" << "[video]" << "-map" << "0:a"
             << "-map" << "1:a" << "-target" << "pal-dvd" << "-b:v" << "1800k" << "-c:a" << "mp2"
             << "-b:a" << "192k" << "-f" << "dvd";
    }
    args << "-t" << QString::number(options.seconds) << job.partial;
    job.arguments = args;
    job.inputs = {base + "_title.txt", base + "_singer.txt", base + "_lyric1.txt", base + "_lyric2.txt"};
    job.inputs << (song.media == MediaKind::VideoCd ? QStringList{base + ".wav"} : QStringList{base + "_0.wav", base + "_1.wav"});

    // The recipe names every input that shapes the file (the WAVs follow from the tune, the
    // channels and the length).
    job.recipe = QStringList{QString::number(kMediaVersion), args.mid(0, args.size() - 1).join(' '), song.title, singerLine,
                             song.lyrics.join('|'), QString::number(song.tune), QString::number(song.sing_channel),
                             QString::number(options.seconds)}
                     .join(QLatin1Char('\n'));
    return job;
}

void writeSongInputs(const DemoSong &song, int number, const QString &singerLine, const QDir &workDir,
                     const VideoOptions &options)
{
    const Frame frame = frameOf(song.media);
    const QString base = baseName(number);
    writeText(workDir.filePath(base + "_title.txt"), song.title);
    writeText(workDir.filePath(base + "_singer.txt"), singerLine);
    writeText(workDir.filePath(base + "_lyric1.txt"), song.lyrics.value(0));
    writeText(workDir.filePath(base + "_lyric2.txt"), song.lyrics.value(1));

    // The tune is made at half the disc's rate (its highest notes lie far below that limit)
    // and ffmpeg converts it; this halves the time spent making sound.
    const int synthesisRate = frame.audioRate / 2;
    const TuneAudio tune = makeTune(song.tune, options.seconds + 0.2, synthesisRate);
    const bool vocalFirst = song.sing_channel == 0;
    const auto &first = vocalFirst ? tune.vocal : tune.accompaniment;
    const auto &second = vocalFirst ? tune.accompaniment : tune.vocal;
    if (song.media == MediaKind::VideoCd) {
        // One stereo stream: one version on each side.
        writeStereoWav(workDir.filePath(base + ".wav"), first, second, synthesisRate);
    } else {
        // Two stereo streams: one version in each.
        writeStereoWav(workDir.filePath(base + "_0.wav"), first, first, synthesisRate);
        writeStereoWav(workDir.filePath(base + "_1.wav"), second, second, synthesisRate);
    }
}

} // namespace demo
