// songbooth_screenshots [--display WIDTHxHEIGHT] OUTDIR [INSTALLATION]: renders every room
// screen offscreen to OUTDIR/<screen>.png, lists filled, as the room shows it on an 800 x 600
// display, or on the display given (OUTDIR/<screen>_<WIDTH>x<HEIGHT>.png: the whole display,
// the menus' backgrounds filling a wide one). INSTALLATION is a folder with setup.ini and
// ktv.db (the demo); without it a small catalogue is made in a temporary folder. Two songs are ordered
// for the pictures (the queue, red rows). An installation is only read: the tool works on a
// copy of its catalogue, so a real room's queue and play counts stay as they are.
// The phone page is shot too (at 800 x 600 only), as OUTDIR/phone.png at phone size and its
// 评分 tab after three songs as OUTDIR/phone_scores.png at 320 px wide, when
// SONGBOOTH_PHONE_BROWSER names tools/phone-browser and chromium is installed (tools/screenshots
// sets it).

#include "ui/notifier.h"
#include "power_off.h"
#include "room.h"
#include "room_window.h"
#include "screen.h"
#include "screen_tour.h"
#include "phone/phone_server.h"
#include "ui/fonts.h"

#include "catalogue/sample_catalogue.h"
#include "catalogue/startup.h"
#include "playback/engine.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

catalogue::Installation smallInstallation(const QTemporaryDir &dir) {
    catalogue::createSampleCatalogue(dir.filePath(QStringLiteral("ktv.db")));
    catalogue::Installation inst;
    inst.db = catalogue::Database::open(dir.filePath(QStringLiteral("ktv.db")));
    inst.settings.data_folder = dir.path();
    inst.settings.channel_mode = QStringLiteral("0");
    return inst;
}

// The installation's settings, and a copy of its catalogue in `copy`: everything the room
// writes (orders, started songs, play counts) goes to the copy. The working folder becomes
// the installation, whose song files and letter pictures are read where they are.
catalogue::Installation copyOfInstallation(const QString &folder, const QTemporaryDir &copy) {
    const QDir installation(folder);
    catalogue::Installation inst;
    inst.settings = catalogue::readSettings(installation.filePath(QLatin1String(catalogue::kSettingsFile)), 3);
    const QString catalogueFile = QLatin1String(catalogue::kCatalogueFile);
    if (!installation.exists(catalogueFile))
        throw catalogue::StartupError(QStringLiteral("The catalogue %1 is missing.")
                                          .arg(installation.filePath(catalogueFile))
                                          .toStdString());
    // The write-ahead log holds the latest changes of a room that is running.
    for (const QString &name : {catalogueFile, catalogueFile + QStringLiteral("-wal")}) {
        if (!installation.exists(name))
            continue;
        const QString target = copy.filePath(name);
        if (!QFile::copy(installation.filePath(name), target) ||
            !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner))
            throw catalogue::StartupError(QStringLiteral("Cannot copy %1 to %2.")
                                              .arg(installation.filePath(name), target)
                                              .toStdString());
    }
    inst.db = catalogue::Database::open(copy.filePath(catalogueFile));
    QDir::setCurrent(installation.path());
    return inst;
}

// The phone page, served by `server` on the loopback, shot by headless Chromium at phone size
// as tools/phone-browser's `command` shows it, into OUTDIR/`picture`. Returns false when the
// picture could not be made; says so and returns true when the browser or its driver is not there.
bool shootPhonePage(const phone::PhoneServer &server, const QDir &out, const QString &command, const QString &picture) {
    const QString driver = qEnvironmentVariable("SONGBOOTH_PHONE_BROWSER");
    if (driver.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
        std::fprintf(stderr, "songbooth_screenshots: phone page not shot (needs chromium and SONGBOOTH_PHONE_BROWSER)\n");
        return true;
    }
    const QString page = QStringLiteral("http://127.0.0.1:%1/t/%2/").arg(server.port()).arg(server.token().value());
    const QString file = out.filePath(picture);
    QProcess browser;
    browser.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&browser, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&browser, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    // The room answers the browser from this event loop.
    browser.start(QStringLiteral("/usr/bin/python3"), {driver, command, page, file});
    loop.exec();
    if (browser.state() != QProcess::NotRunning) {
        browser.kill();
        browser.waitForFinished();
    }
    return browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QSize display = room::takeDisplayOption(args);
    if (args.isEmpty() || args.size() > 2 || !display.isValid()) {
        std::fprintf(stderr, "usage: songbooth_screenshots [--display WIDTHxHEIGHT] OUTDIR [INSTALLATION]\n");
        return 2;
    }
    QTemporaryDir temporary;
    if (!room::prepareOffscreenDisplay(display, temporary.path())) {
        std::fprintf(stderr, "songbooth_screenshots: cannot write to %s\n", qPrintable(temporary.path()));
        return 1;
    }
    qputenv("SONGBOOTH_AUDIO", "null");
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    const QDir out(QDir(args.first()).absolutePath()); // before the working folder changes
    QDir().mkpath(out.path());
    const QString suffix = room::pictureSuffix(display);
    const bool plainDisplay = suffix.isEmpty();

    catalogue::Installation inst;
    try {
        if (args.size() > 1) {
            inst = copyOfInstallation(QDir(args.at(1)).absolutePath(), temporary);
        } else {
            inst = smallInstallation(temporary);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "songbooth_screenshots: %s\n", error.what());
        return 1;
    }

    playback::Engine engine(playback::EngineOptions::fromEnvironment());
    ui::RecordingNotifier notifier;
    room::RecordingPowerOff powerOff;
    room::RoomWindow window;
    room::Room room(window.canvas(), *inst.db, engine, notifier, powerOff, inst.settings);
    window.showOnScreen();
    room.start();
    // The phone page on the loopback, its code on the menus with the address of a room PC.
    phone::PhoneSettings phoneSettings;
    phoneSettings.address = QStringLiteral("127.0.0.1");
    phoneSettings.url = QStringLiteral("http://192.168.1.20:8080/");
    phone::PhoneServer phonePage(room, phoneSettings);
    if (!phonePage.start())
        return 1;

    int failures = 0;
    try {
        // Two songs in the queue: the queue screen has rows and the lists show red ones.
        const auto songs = room.catalogue().songList(catalogue::SongSelection{7, 0, {}, 0, {}, 0, 0});
        for (size_t i = 0; i < songs.size() && i < 2; ++i)
            room.catalogue().orderSong(songs[i].id);
        for (const room::ScreenVisit &visit : room::screenTour()) {
            const QString &name = visit.screen;
            room::Screen *screen = room::visitScreen(room, name);
            if (!screen) {
                std::fprintf(stderr, "songbooth_screenshots: no screen %s\n", qPrintable(name));
                ++failures;
                continue;
            }
            QApplication::processEvents();
            const QString file = out.filePath(name + suffix + QStringLiteral(".png"));
            // A menu as the display shows it, the backdrop around it; the play screen (kept
            // beside the window while the menus are in front) by itself.
            QWidget *shown = name == QLatin1String("f_play") ? static_cast<QWidget *>(screen) : &window;
            if (!shown->grab().save(file)) {
                std::fprintf(stderr, "songbooth_screenshots: cannot write %s\n", qPrintable(file));
                ++failures;
                continue;
            }
            std::printf("%s\n", qPrintable(file));
        }
        if (plainDisplay && !shootPhonePage(phonePage, out, QStringLiteral("screenshot"), QStringLiteral("phone.png"))) {
            std::fprintf(stderr, "songbooth_screenshots: the phone page could not be shot\n");
            ++failures;
        }
        // The 评分 tab after three songs of the group (kept in the copy of the catalogue).
        if (plainDisplay && songs.size() >= 2) {
            room.songScored(songs[0].id, songs[0].name, {92, QStringLiteral("完美"), {}});
            room.songScored(songs[1].id, songs[1].name, {std::nullopt, {}, QStringLiteral("原唱开着，不评分")});
            room.songScored(songs[0].id, songs[0].name, {74, QStringLiteral("不错"), {}});
            if (!shootPhonePage(phonePage, out, QStringLiteral("scores"), QStringLiteral("phone_scores.png"))) {
                std::fprintf(stderr, "songbooth_screenshots: the phone page's scores could not be shot\n");
                ++failures;
            }
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "songbooth_screenshots: %s\n", error.what());
        return 1;
    }
    for (const QString &message : std::as_const(notifier.messages))
        std::fprintf(stderr, "message shown: %s\n", qPrintable(message));
    return failures == 0 ? 0 : 1;
}
