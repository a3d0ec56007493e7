// Key change figures:
//   latency: key change → the shifted tone heard on the sound tap (within 1 % in a 20 ms
//   window), beside the version switch measured the same way (switch → new tone dominant);
//   CPU: the sound chain alone on 120 s of sound, with the key shift out of the chain (what a
//   song in its own key runs), in the chain at its own key (pitch 1.0), in the chain shifted,
//   and present but switched around (output-selector + funnel); then a whole 30 s MPEG-2 song
//   through the engine in its own key and shifted.
// usage: bench_key_change

#include "../common/engine_bench.h"
#include "playback/engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gst/gst.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using playback::Engine;
using playback::EngineOptions;
using bench::audio;
using bench::cpu_seconds;
using bench::median;
using bench::wait_for;

namespace {

constexpr double low = 440, high = 880; // channel 0 and channel 1 of the test songs

// Opened as the room does it, on the first version.
bool load(Engine &engine, const QString &path) {
    if (!bench::load(engine, path))
        return false;
    engine.select_channel(0);
    return true;
}

// The tone heard in the newest 20 ms is `hz` within 1 % (the version switch is judged on
// 20 ms windows too).
bool hears(const Engine &engine, double hz) { return std::abs(engine.tone_frequency(20) - hz) <= 0.01 * hz; }

struct Latencies {
    std::vector<double> joins, up, back, again, version;
};

// Each round, on a fresh song: a version switch there and back, then key 0 → +2 (the shift
// joins the chain), +2 → +5, +5 → 0 and 0 → +2 again (property changes of the shift).
Latencies measure_latencies(const QString &path, int rounds) {
    Latencies result;
    for (int i = 0; i < rounds; ++i) {
        Engine engine(audio(EngineOptions::Audio::Tap));
        if (!load(engine, path) || wait_for([&] { return hears(engine, low); }, 10000) < 0)
            continue;
        const auto settle = [] { wait_for([] { return false; }, 300); };
        const auto shift = [&](int key, std::vector<double> &into) {
            settle();
            engine.set_key(key);
            into.push_back(wait_for([&] { return hears(engine, low * std::pow(2.0, key / 12.0)); }, 5000));
        };
        for (int channel : {1, 0}) {
            settle();
            engine.select_channel(channel);
            const double tone = channel ? high : low;
            result.version.push_back(wait_for([&] { return engine.tone_power(tone, 20) > 0.5; }, 5000));
        }
        shift(2, result.joins);
        shift(5, result.up);
        shift(0, result.back);
        shift(2, result.again);
    }
    return result;
}

// CPU seconds of one run of the sound chain over the whole file, as fast as it goes; `rest`
// is what follows the side choice.
double chain_cpu(const QString &path, const QString &rest) {
    const QString description =
        QStringLiteral("filesrc location=\"%1\" ! decodebin ! audioconvert ! audiochannelmix ! %2").arg(path, rest);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline || error) {
        std::fprintf(stderr, "cannot build: %s\n", error ? error->message : "?");
        if (error)
            g_error_free(error);
        return -1;
    }
    const double before = cpu_seconds();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    const double used = cpu_seconds() - before;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ended ? used : -1;
}

double engine_cpu(const QString &path, int key) {
    Engine engine(audio(EngineOptions::Audio::Null));
    QEventLoop loop;
    QObject::connect(&engine, &Engine::completed, &loop, &QEventLoop::quit);
    QTimer::singleShot(90000, &loop, &QEventLoop::quit);
    const double before = cpu_seconds();
    if (!load(engine, path))
        return -1;
    engine.set_key(key);
    loop.exec();
    return cpu_seconds() - before;
}

bool ffmpeg(const QStringList &args) {
    return QProcess::execute(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y"} + args) == 0;
}

QStringList tones(int seconds) {
    const QString tone = QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2");
    return {"-f", "lavfi", "-i", tone.arg(low).arg(seconds), "-f", "lavfi", "-i", tone.arg(high).arg(seconds)};
}

void row(const char *measure, double value, const char *unit, double base = 0) {
    if (base > 0)
        std::printf("| %-58s | %8.2f %-2s | %5.2f |\n", measure, value, unit, value / base);
    else
        std::printf("| %-58s | %8.1f %-2s |       |\n", measure, value, unit);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    QTemporaryDir scratch;
    const QString song = scratch.filePath("long.dat"), vob = scratch.filePath("long.vob");
    const QString sound = scratch.filePath("sound.mpg");
    const QString picture = QStringLiteral("testsrc2=size=%1:rate=25:duration=30");
    const QString sides = QStringLiteral("[1:a][2:a]join=inputs=2:channel_layout=stereo[a]");
    if (!ffmpeg(QStringList{"-f", "lavfi", "-i", picture.arg("352x288")} + tones(30)
                + QStringList{"-filter_complex", sides, "-map", "0:v", "-map", "[a]", "-target", "pal-vcd", song})
        || !ffmpeg(QStringList{"-f", "lavfi", "-i", picture.arg("720x576")} + tones(30)
                   + QStringList{"-map", "0:v", "-map", "1:a", "-map", "2:a", "-ac", "2", "-target", "pal-dvd",
                                 "-c:a", "mp2", "-b:a", "192k", vob})
        || !ffmpeg(tones(120) + QStringList{"-filter_complex", "[0:a][1:a]join=inputs=2:channel_layout=stereo[a]",
                                            "-map", "[a]", "-c:a", "mp2", "-b:a", "192k", "-f", "mpeg", sound})) {
        std::fprintf(stderr, "cannot make the test songs (ffmpeg)\n");
        return 1;
    }

    std::printf("| %-58s | %11s | ratio |\n", "measure (median)", "value");
    std::printf("|%s|%s|%s|\n", QByteArray(60, '-').constData(), QByteArray(13, '-').constData(),
                QByteArray(7, '-').constData());
    for (const QString &file : {song, vob}) {
        const Latencies l = measure_latencies(file, 6);
        const QString kind = file == song ? QStringLiteral("VideoCD") : QStringLiteral("MPEG-2");
        row(qPrintable(QStringLiteral("%1: key 0 -> +2, shift joins the chain").arg(kind)), median(l.joins), "ms");
        row(qPrintable(QStringLiteral("%1: key +2 -> +5").arg(kind)), median(l.up), "ms");
        row(qPrintable(QStringLiteral("%1: key +5 -> 0 (shift stays, pitch 1.0)").arg(kind)), median(l.back), "ms");
        row(qPrintable(QStringLiteral("%1: key 0 -> +2 again").arg(kind)), median(l.again), "ms");
        row(qPrintable(QStringLiteral("%1: version switch, same tap").arg(kind)), median(l.version), "ms");
    }

    const QString tail = QStringLiteral("volume ! audioconvert ! audioresample ! fakesink sync=false");
    const QString shifter = QStringLiteral("audioconvert ! pitch pitch=%1 ! audioconvert ! audio/x-raw,format=S16LE ! ");
    const QString around = QStringLiteral("output-selector name=choice choice.src_0 ! funnel name=join ! %1 "
                                          "choice.src_1 ! audioconvert ! pitch ! audioconvert ! "
                                          "audio/x-raw,format=S16LE ! join.")
                               .arg(tail);
    struct Variant {
        const char *name;
        QString rest;
        std::vector<double> runs;
    };
    std::vector<Variant> variants{{"chain: key 0, shift out of the chain (as before)", tail, {}},
                                  {"chain: shift in the chain at pitch 1.0", shifter.arg(1.0) + tail, {}},
                                  {"chain: shift in the chain at +2", shifter.arg(std::pow(2.0, 2 / 12.0)) + tail, {}},
                                  {"chain: shift present, switched around", around, {}}};
    for (int i = 0; i < 5; ++i) // alternated, so every variant sees the same machine load
        for (Variant &variant : variants)
            variant.runs.push_back(chain_cpu(sound, variant.rest));
    const double base = median(variants.front().runs);
    for (const Variant &variant : variants)
        row(qPrintable(QStringLiteral("%1, CPU for 120 s").arg(QLatin1String(variant.name))), median(variant.runs),
            "s", base);

    std::vector<double> own, shifted;
    for (int i = 0; i < 3; ++i) {
        own.push_back(engine_cpu(vob, 0));
        shifted.push_back(engine_cpu(vob, 2));
    }
    row("engine: 30 s MPEG-2 song, key 0, CPU", median(own), "s", median(own));
    row("engine: 30 s MPEG-2 song, key +2, CPU", median(shifted), "s", median(own));
    return 0;
}
