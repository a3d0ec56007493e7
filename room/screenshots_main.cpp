// songbooth_screenshots OUTDIR [INSTALLATION]: renders every room screen offscreen to
// OUTDIR/<screen>.png, lists filled. INSTALLATION is a folder with setup.ini and ktv.db (the
// demo); without it a small catalogue is made in a temporary folder. Two songs are ordered
// for the pictures (the queue, red rows). An installation is only read: the tool works on a
// copy of its catalogue, so a real room's queue and play counts stay as they are.
// The phone page is shot too, as OUTDIR/phone.png at phone size, when SONGBOOTH_PHONE_BROWSER
// names tools/phone-browser and chromium is installed (tools/screenshots sets it).

#include "ui/notifier.h"
#include "playlist_screen.h"
#include "power_off.h"
#include "room.h"
#include "room_window.h"
#include "screen.h"
#include "phone/phone_server.h"
#include "ui/fonts.h"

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
#include <functional>
#include <vector>

namespace {

// One picture: the screen's name, what the room's state holds before it is shown, and the
// keys a guest has pressed on it before the picture is taken.
struct Shot {
    const char *screen;
    std::function<void(room::RoomState &)> prepare;
    std::function<void(room::Screen &)> after = nullptr;
};

// Pinyin entry: Y (page 3, key 7) and L (page 2, key 3) typed, letter page 2 showing.
void typeOnSearch(room::Screen &search) {
    for (int code : {34, 34, 55, 33, 51})
        search.pressKey(code);
}

// Queue screen: filled at once instead of after its delay, the second row marked.
void markOnQueue(room::Screen &queue) {
    static_cast<room::PlaylistScreen &>(queue).playlist(1);
    queue.pressKey(50);
}

// One line per screen.
const std::vector<Shot> kShots = {
    {"f_welcome", nullptr},
    {"f_main", nullptr},
    {"f_word_count", nullptr},
    {"f_singer", nullptr},
    {"f_language", nullptr},
    {"f_type", nullptr},
    {"f_song_list", [](room::RoomState &s) { s.selection.list_mode = 7; }},
    {"f_search", [](room::RoomState &s) { s.selection.list_mode = 2; }, typeOnSearch},
    {"f_singer_list", [](room::RoomState &s) { s.chosen_singer_kind = 1; }},
    {"f_playlist", nullptr, markOnQueue},
    {"f_play", nullptr},
};

catalogue::Installation smallInstallation(const QTemporaryDir &dir) {
    catalogue::createCatalogue(dir.filePath(QStringLiteral("ktv.db")));
    catalogue::Installation inst;
    inst.db = catalogue::Database::open(dir.filePath(QStringLiteral("ktv.db")));
    inst.settings.data_folder = dir.path();
    inst.settings.channel_mode = QStringLiteral("0");
    const QStringList singers{QStringLiteral("张学友"), QStringLiteral("王菲"), QStringLiteral("五月天")};
    for (int i = 0; i < singers.size(); ++i)
        inst.db->insert(QStringLiteral("insert into singer(sg_name, sg_name_short, sg_kind, sg_picfile) values(?, '', ?, '')"),
                        {singers[i], i + 1});
    const QStringList titles{QStringLiteral("吻别"), QStringLiteral("红豆"), QStringLiteral("倔强"), QStringLiteral("一路上有你"),
                             QStringLiteral("因为爱情"), QStringLiteral("Yesterday Once More"), QStringLiteral("我愿意"),
                             QStringLiteral("突然好想你"), QStringLiteral("十年")};
    for (int i = 0; i < titles.size(); ++i)
        inst.db->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_language, s_type, s_sing_channel, "
                                       "s_music_channel, s_songfile, s_hit) values(?, '', ?, 1, 0, 0, 1, 'none.dat', ?)"),
                        {titles[i], QString::number(i % 3 + 1), 100 - i});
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

// The phone page, served by `server` on the loopback, shot by headless Chromium at phone size.
// Returns false when the picture could not be made; says so and returns true when the
// browser or its driver is not there.
bool shootPhonePage(const phone::PhoneServer &server, const QDir &out) {
    const QString driver = qEnvironmentVariable("SONGBOOTH_PHONE_BROWSER");
    if (driver.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
        std::fprintf(stderr, "songbooth_screenshots: phone page not shot (needs chromium and SONGBOOTH_PHONE_BROWSER)\n");
        return true;
    }
    const QString page = QStringLiteral("http://127.0.0.1:%1/t/%2/").arg(server.port()).arg(server.token().value());
    const QString file = out.filePath(QStringLiteral("phone.png"));
    QProcess browser;
    browser.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&browser, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&browser, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    // The room answers the browser from this event loop.
    browser.start(QStringLiteral("/usr/bin/python3"), {driver, QStringLiteral("screenshot"), page, file});
    loop.exec();
    if (browser.state() != QProcess::NotRunning) {
        browser.kill();
        browser.waitForFinished();
    }
    return browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: songbooth_screenshots OUTDIR [INSTALLATION]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SONGBOOTH_AUDIO", "null");
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    const QDir out(QDir(QString::fromLocal8Bit(argv[1])).absolutePath()); // before the working folder changes
    QDir().mkpath(out.path());

    QTemporaryDir temporary;
    catalogue::Installation inst;
    try {
        if (argc > 2) {
            inst = copyOfInstallation(QDir(QString::fromLocal8Bit(argv[2])).absolutePath(), temporary);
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
    window.show();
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
        for (const Shot &shot : kShots) {
            const QString name = QString::fromLatin1(shot.screen);
            if (shot.prepare)
                shot.prepare(room.state());
            room::Screen *screen = room.screens().show(name);
            if (!screen) {
                std::fprintf(stderr, "songbooth_screenshots: no screen %s\n", shot.screen);
                ++failures;
                continue;
            }
            if (shot.after)
                shot.after(*screen);
            QApplication::processEvents();
            const QString file = out.filePath(name + QStringLiteral(".png"));
            if (!screen->grab().save(file)) {
                std::fprintf(stderr, "songbooth_screenshots: cannot write %s\n", qPrintable(file));
                ++failures;
                continue;
            }
            std::printf("%s\n", qPrintable(file));
        }
        if (!shootPhonePage(phonePage, out)) {
            std::fprintf(stderr, "songbooth_screenshots: the phone page could not be shot\n");
            ++failures;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "songbooth_screenshots: %s\n", error.what());
        return 1;
    }
    for (const QString &message : std::as_const(notifier.messages))
        std::fprintf(stderr, "message shown: %s\n", qPrintable(message));
    return failures == 0 ? 0 : 1;
}
