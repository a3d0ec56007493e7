#pragma once
// A real installation in a temporary folder for the staff program's tests: setup.ini, an
// empty catalogue made by the program's own command, a data folder with a picture folder.

#include "admin/admin_context.h"

#include <QTemporaryDir>

#include <memory>

class AdminFixture {
public:
    explicit AdminFixture(playback::EngineOptions engine = playback::EngineOptions::fromEnvironment());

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
    QTemporaryDir dir_;
    std::unique_ptr<admin::AdminContext> context_;
};

// The folder of the test media made by tools/make-fixtures.
QString fixtureMedia(const QString &name);

// Finds a named child or fails the test.
template <typename W>
W *child(QObject *parent, const QString &name) {
    W *w = parent->findChild<W *>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}
