// songbooth_osd_screenshots [--display WIDTHxHEIGHT] OUTDIR INSTALLATION: pictures of the
// on-screen display over a song of INSTALLATION (the demo, made with songs longer than the
// display's last seconds) playing in a room on an 800 x 600 display (or the display given),
// one state each over the video, OUTDIR/osd_<state>.png, then a volume step over each menu
// screen, OUTDIR/osd_over_<screen>.png (on another display: OUTDIR/osd_..._<W>x<H>.png). The
// installation is only read: the room works on a copy of its catalogue.
// Then the singing over the video: the pitch strip, OUTDIR/pitch_strip.png, with a made-up
// melody and a made-up singer (the pictures show the drawing, not a singer), and the score
// banner over the next song, OUTDIR/score_banner.png, and a song without a score,
// OUTDIR/score_banner_unscored.png.

#include "osd.h"
#include "pitch_strip.h"
#include "play_screen.h"
#include "score_banner.h"
#include "power_off.h"
#include "room.h"
#include "room_window.h"
#include "screen.h"
#include "screen_tour.h"

#include "catalogue/startup.h"
#include "playback/engine.h"
#include "singing/melody.h"
#include "ui/fonts.h"
#include "ui/notifier.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Room key codes of the remote control.
constexpr int kUp = 38, kDown = 40, kF2 = 113, kF3 = 114, kF5 = 116, kF7 = 118, kF8 = 119, kT = 84;

// Runs the event loop for `ms`, or until `done`.
void spin(int ms, const std::function<bool()> &done = nullptr) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(done && done()))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Shot {
    const char *name;
    std::vector<int> keys;
    std::function<void()> before = nullptr;
};

// A made-up tune over `seconds`: phrases of four notes and a breath, each note with a little
// vibrato, around C4..A4.
singing::Melody madeUpMelody(double seconds) {
    static constexpr int kSteps[] = {0, 2, 4, 7, 9, 7, 4, 2, 0, 4, 7, 12, 9, 7, 4, 0};
    static constexpr double kLengths[] = {0.5, 0.25, 0.75, 0.5};
    std::vector<std::int16_t> frames(size_t(seconds * 100), singing::Melody::kNoVoice);
    double at = 0.5;
    for (int note = 0; at < seconds - 1; ++note) {
        const double length = kLengths[note % 4];
        for (int i = int(at * 100); i < int((at + length) * 100) - 3 && i < int(frames.size()); ++i)
            frames[size_t(i)] = std::int16_t(6000 + 100 * kSteps[note % 16] + (i % 10 < 5 ? 15 : -15));
        at += length + (note % 4 == 3 ? 0.35 : 0.04);
    }
    return singing::Melody(std::move(frames));
}

// What a made-up singer sings of `melody` from `from` to `to` s: mostly on the note, an octave
// down in some notes, 150 cents sharp (off the note) in others, nothing in the breaths.
QVector<singing::HeardFrame> madeUpSinger(const singing::Melody &melody, double from, double to) {
    QVector<singing::HeardFrame> frames;
    for (int i = int(from * 100); i < int(to * 100); ++i) {
        const int target = melody.centsAt(i / 100.0);
        if (target == singing::Melody::kNoVoice)
            continue;
        const int phrase = i / 170;
        const bool sharp = phrase % 5 == 3;
        const int cents = target + (sharp ? 150 : 0) - (phrase % 7 == 5 ? 1200 : 0) + (i % 12 < 6 ? 20 : -20);
        frames.append({i / 100.0, std::int16_t(cents), !sharp});
    }
    return frames;
}

} // namespace

int main(int argc, char *argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QSize display = room::takeDisplayOption(args);
    if (args.size() != 2 || !display.isValid()) {
        std::fprintf(stderr, "usage: songbooth_osd_screenshots [--display WIDTHxHEIGHT] OUTDIR INSTALLATION\n");
        return 2;
    }
    QTemporaryDir copy;
    if (!room::prepareOffscreenDisplay(display, copy.path())) {
        std::fprintf(stderr, "songbooth_osd_screenshots: cannot write to %s\n", qPrintable(copy.path()));
        return 1;
    }
    qputenv("SONGBOOTH_AUDIO", "null");
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    const QDir out(QDir(args.at(0)).absolutePath());
    QDir().mkpath(out.path());
    const QDir installation(QDir(args.at(1)).absolutePath());
    const QString suffix = room::pictureSuffix(display);

    catalogue::Installation inst;
    try {
        inst.settings = catalogue::readSettings(installation.filePath(QLatin1String(catalogue::kSettingsFile)), 3);
        const QString name = QLatin1String(catalogue::kCatalogueFile);
        for (const QString &file : {name, name + QStringLiteral("-wal")})
            if (installation.exists(file))
                QFile::copy(installation.filePath(file), copy.filePath(file));
        inst.db = catalogue::Database::open(copy.filePath(name));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "songbooth_osd_screenshots: %s\n", error.what());
        return 1;
    }
    QDir::setCurrent(installation.path());

    playback::Engine engine(playback::EngineOptions::fromEnvironment());
    ui::RecordingNotifier notifier;
    room::RecordingPowerOff powerOff;
    room::RoomWindow window;
    room::Room room(window.canvas(), *inst.db, engine, notifier, powerOff, inst.settings);
    window.showOnScreen();
    room.start();
    room::Osd *osd = room.osd();
    room::Screen *menu = room.screens().show(QStringLiteral("f_main"));

    const auto first = room.catalogue().nextSongAfter(0);
    const auto second = first ? room.catalogue().nextSongAfter(first->id) : std::nullopt;
    if (!first || !second) {
        std::fprintf(stderr, "songbooth_osd_screenshots: the installation needs two songs\n");
        return 1;
    }
    room.catalogue().orderSong(first->id);
    room.catalogue().orderSong(second->id);
    room.songOrdered(first->id);
    spin(20000, [&] { return room.playScreen()->isPlayingSong() && engine.position() > 1.0; });
    menu->pressKey(kT); // the video in front
    spin(500);

    const std::vector<Shot> shots = {
        {"osd_volume", {kDown, kDown, kDown, kDown, kDown, kDown}},
        {"osd_version", {kF2}},
        {"osd_pause", {kF5}},
        {"osd_key_up", {kF5, kF8, kF8}}, // the pause ends first
        {"osd_key_down", {kF7, kF7, kF7}},
        {"osd_key_own", {kF8}},
        {"osd_next_song", {}, [&] { engine.seek(engine.duration() - 10.0); }},
        {"osd_skip", {kF3}},
    };
    int failures = 0;
    const auto save = [&](const QString &name) {
        const QString file = out.filePath(name + suffix + QStringLiteral(".png"));
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "songbooth_osd_screenshots: cannot write %s\n", qPrintable(file));
            ++failures;
            return;
        }
        std::printf("%s: %s %s\n", qPrintable(file), qPrintable(osd->actText()), qPrintable(osd->nextSongText()));
    };
    for (const Shot &shot : shots) {
        spin(room::Osd::kShowMs + 1500, [&] { return osd->actText().isEmpty() || osd->actText() == QStringLiteral("暂停"); });
        if (shot.before) {
            shot.before();
            spin(3000, [&] { return !osd->nextSongText().isEmpty(); });
        }
        for (int code : shot.keys)
            menu->pressKey(code);
        spin(600); // the picture catches up
        save(QString::fromLatin1(shot.name));
    }
    // The menus in front, a volume step over each (the next song's band stays with the video),
    // two songs waiting in the queue.
    menu->pressKey(kT);
    room.catalogue().orderSong(first->id);
    room.catalogue().orderSong(second->id);
    for (const room::ScreenVisit &visit : room::screenTour()) {
        if (visit.screen == QLatin1String("f_play"))
            continue;
        room::Screen *screen = room::visitScreen(room, visit.screen);
        if (!screen) {
            ++failures;
            continue;
        }
        screen->pressKey(kDown);
        spin(300);
        save(QStringLiteral("osd_over_") + visit.screen);
    }
    // The singing over the video: the strip while a song plays, then the score over the next one.
    room::Screen *front = room.screens().show(QStringLiteral("f_main"));
    front->pressKey(kT);
    spin(20000, [&] { return room.playScreen()->isPlayingSong() && engine.position() > 4.0; });
    const singing::Melody melody = madeUpMelody(std::max(30.0, engine.duration()));
    room::PitchStrip *strip = room.pitchStrip();
    strip->setMelody(&melody);
    strip->setKey(engine.key());
    strip->setMicrophoneOn(true);
    double sung = std::max(0.0, engine.position() - 3.0);
    QElapsedTimer singing;
    singing.start();
    while (singing.elapsed() < 2500) { // the singer heard in batches, as the microphone gives them
        spin(50);
        strip->addHeard(madeUpSinger(melody, sung, engine.position()));
        sung = std::max(sung, engine.position());
    }
    save(QStringLiteral("pitch_strip"));
    room.songScored(first->id, room.playScreen()->songName(), {87, QStringLiteral("很棒"), {}});
    front->pressKey(kF3); // the next song starts under the score
    spin(1500);
    save(QStringLiteral("score_banner"));
    spin(room::ScoreBanner::kShowMs + 500, [&] { return !room.scoreBanner()->isShowing(); });
    room.songScored(first->id, room.playScreen()->songName(),
                    {std::nullopt, {}, QStringLiteral("原唱开着时听到的是原唱歌手的声音，本曲不评分")});
    spin(600);
    save(QStringLiteral("score_banner_unscored"));
    for (const QString &message : std::as_const(notifier.messages))
        std::fprintf(stderr, "message shown: %s\n", qPrintable(message));
    engine.release_graph();
    return failures == 0 ? 0 : 1;
}
