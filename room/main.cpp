// songbooth: the room program. Reads setup.ini and ktv.db in the working folder, then runs
// the room's screens until a guest ends it.

#include "fonts.h"
#include "notifier.h"
#include "power_off.h"
#include "room.h"
#include "room_window.h"

#include "catalogue/startup.h"
#include "playback/engine.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char *argv[]) {
    room::prepareDisplayScaling();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("songbooth"));
    room::installFontSubstitutions();

    catalogue::Installation installation;
    try {
        installation = catalogue::openInstallation(QDir::currentPath(), 3);
    } catch (const catalogue::StartupError &error) {
        // Also on stderr: a room without a working display must still say why it stopped.
        std::fprintf(stderr, "songbooth: %s\n", error.what());
        if (room::displayCanShowMessages())
            QMessageBox::critical(nullptr, QStringLiteral("songbooth"), error.message());
        return 1;
    }

    playback::Engine engine(playback::EngineOptions::fromEnvironment());
    room::RoomWindow window;
    room::MessageBoxNotifier notifier(&window);
    room::CommandPowerOff powerOff(room::CommandPowerOff::commandFromEnvironment());
    room::Room room(window.canvas(), *installation.db, engine, notifier, powerOff, installation.settings);
    QObject::connect(&room, &room::Room::quitRequested, &app, [&app] { app.exit(0); }, Qt::QueuedConnection);

    window.showOnScreen();
    room.start();
    const int code = app.exec();
    engine.release_graph();
    return code;
}
