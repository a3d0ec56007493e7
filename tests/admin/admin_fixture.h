#pragma once
// A real installation in a temporary folder for the staff program's tests: setup.ini, an
// empty catalogue made by the program's own command, a data folder with a picture folder.

#include "admin/admin_context.h"

#include <QTemporaryDir>

#include <memory>
#include <type_traits>
#include <vector>

// A set-up that fails marks the running test function as failed with the reason and leaves
// the fixture not ready; ADMIN_FIXTURE then ends that function, and the other tests run on.
class AdminFixture {
public:
    // Sound is discarded unless `engine` asks for another output: a test never plays through the speakers.
    explicit AdminFixture(playback::EngineOptions engine = silentEngine());
    static playback::EngineOptions silentEngine() {
        playback::EngineOptions options;
        options.audio = playback::EngineOptions::Audio::Null;
        return options;
    }

    bool ready() const { return bool(context_); }

    QString folder() const { return dir_.path(); }
    QString dataFolder() const { return dir_.path() + QStringLiteral("/data"); }
    QString pictureFolder() const { return dataFolder() + QStringLiteral("/pic"); }
    // Writes an empty (or given) file under the data folder; returns its full path.
    QString writeFile(const QString &relative, const QByteArray &bytes = "x");
    // Copies a test media file into the data folder under `relative`.
    QString copyMedia(const QString &fixture, const QString &relative);

    admin::AdminContext &context() { return *context_; }
    catalogue::AdminCatalogue &catalogue() { return context_->catalogue; }
    catalogue::Database &db() { return *context_->installation.db; }
    QStringList &messages() { return notifier_.messages; }

    qint64 addSinger(const QString &name, int kind = 1, const QString &picfile = {});
    qint64 addSong(const QString &singerList, const QString &name, int type = 0, const QString &file = {});

    admin::RecordingNotifier notifier_;
    admin::FixedFileChooser files_;

private:
    bool failSetUp(const QString &problem);

    QTemporaryDir dir_;
    std::unique_ptr<admin::AdminContext> context_;
};

// Declares the fixture `name` (with the constructor's arguments, if any) and ends the test
// function when its set-up failed.
#define ADMIN_FIXTURE(name, ...)                                                                                       \
    AdminFixture name{__VA_ARGS__};                                                                                    \
    if (!name.ready())                                                                                                 \
        return;

// The folder of the test media made by tools/make-fixtures.
QString fixtureMedia(const QString &name);

// Marks the running test function as failed (the binary goes on with the next one).
void failTest(const QString &problem);

// Finds a named child. A missing one fails the test function, and a detached stand-in is
// returned so that the function reaches its next check instead of crashing the binary.
template <typename W>
W *child(QObject *parent, const QString &name) {
    if (W *w = parent ? parent->findChild<W *>(name) : nullptr)
        return w;
    failTest(QStringLiteral("no control %1").arg(name));
    if constexpr (std::is_default_constructible_v<W>) {
        static std::vector<std::unique_ptr<W>> standIns;
        standIns.push_back(std::make_unique<W>());
        return standIns.back().get();
    } else {
        return nullptr;
    }
}
