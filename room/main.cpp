// songbooth: the room program. Reads setup.ini and ktv.db in the working folder (the FOLDER
// argument, or the current folder), then runs the room's screens until a guest ends it.
// The command line and the exit statuses are in launch/programs.cpp.

#include "ui/notifier.h"
#include "power_off.h"
#include "room.h"
#include "room_window.h"
#include "phone/phone_server.h"
#include "phone/phone_settings.h"
#include "ui/fonts.h"

#include "catalogue/startup.h"
#include "launch/programs.h"
#include "launch/message_log.h"
#include "playback/atmosphere.h"
#include "playback/engine.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace {

// Once the system has accepted the power-off request the room has nothing left to do: it ends
// with status 0, like the X key, so a kiosk session does not start it again while the PC goes down.
class PowerOffThenQuit : public room::PowerOff {
public:
    explicit PowerOffThenQuit(room::PowerOff &system) : system_(system) {}
    void request(Answer answer) override {
        system_.request([answer = std::move(answer)](bool accepted, const QString &error) {
            answer(accepted, error);
            if (accepted)
                QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
    }

private:
    room::PowerOff &system_;
};

// Says why the room cannot start, on stderr and, where a person can see it, in a message box.
int startupFailed(const QString &message) {
    // Also on stderr: a room without a working display must still say why it stopped.
    std::fprintf(stderr, "songbooth: %s\n", qPrintable(message));
    if (room::displayCanShowMessages())
        QMessageBox::critical(nullptr, QStringLiteral("songbooth"), message);
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    const launch::Program &program = launch::songboothProgram();
    const launch::Invocation invocation = launch::parseCommandLine(program, launch::argumentsOf(argc, argv));
    if (invocation.action != launch::Invocation::Action::Run)
        return launch::answer(program, invocation);
    launch::installMessageLog(program.name, invocation.verbose);

    room::prepareDisplayScaling();
    int qtArgc = 1; // the command line is ours alone; Qt takes its settings from the environment
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(program.name);
    ui::installFontSubstitutions();

    if (const QString problem = launch::enterFolder(invocation.folder); !problem.isEmpty())
        return startupFailed(problem);
    catalogue::Installation installation;
    try {
        installation = catalogue::openInstallation(QDir::currentPath(), 3);
    } catch (const catalogue::StartupError &error) {
        return startupFailed(error.message());
    }

    playback::Engine engine(playback::EngineOptions::fromEnvironment());
    // The atmosphere sounds, decoded once, beside the song's sound (the installation's sounds/ may replace them).
    playback::Atmosphere atmosphere(engine.sound_output(), QDir::currentPath());
    room::RoomWindow window;
    ui::MessageBoxNotifier notifier(ui::MessageBoxNotifier::Look::Plain, &window);
    room::CommandPowerOff systemPowerOff(room::CommandPowerOff::commandFromEnvironment());
    PowerOffThenQuit powerOff(systemPowerOff);
    room::Room room(window.canvas(), *installation.db, engine, notifier, powerOff, installation.settings);
    room.setAtmosphere(&atmosphere);
    QObject::connect(&room, &room::Room::quitRequested, &app, [&app] { app.exit(0); }, Qt::QueuedConnection);

    window.showOnScreen();
    room.start();
    // The phone page, when house.ini turns it on; the room works the same without it.
    const phone::PhoneSettings phoneSettings =
        phone::readPhoneSettings(QDir::current().filePath(QLatin1String(phone::kHouseFile)));
    std::unique_ptr<phone::PhoneServer> phonePage;
    if (phoneSettings.enabled()) {
        phonePage = std::make_unique<phone::PhoneServer>(room, phoneSettings);
        phonePage->start();
    }
    const int code = app.exec();
    phonePage.reset();
    engine.release_graph();
    return code;
}
