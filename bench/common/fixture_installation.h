#pragma once
// A room installation in `dir` for the room benchmarks: a catalogue of eight songs on the test
// media of $SONGBOOTH_FIXTURES (VideoCD and MPEG-2 in turn; the vocal version is 440 Hz).
// Header only; benchmarks include it as "../common/fixture_installation.h".

#include "catalogue/startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace bench {

inline catalogue::Installation fixtureInstallation(const QTemporaryDir &dir) {
    const QDir media(QDir(qEnvironmentVariable("SONGBOOTH_FIXTURES")).absolutePath());
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    for (const char *name : {"vcd.dat", "dvd.vob"})
        QFile::link(media.filePath(QLatin1String(name)), QDir(data).filePath(QLatin1String(name)));
    catalogue::createCatalogue(dir.filePath(QStringLiteral("ktv.db")));
    catalogue::Installation inst;
    inst.db = catalogue::Database::open(dir.filePath(QStringLiteral("ktv.db")));
    inst.settings.data_folder = data;
    inst.settings.channel_mode = QStringLiteral("0");
    for (int i = 0; i < 8; ++i)
        inst.db->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_language, s_type, "
                                       "s_sing_channel, s_music_channel, s_songfile) values(?, ?, '1', 1, 0, 0, 1, ?)"),
                        {QStringLiteral("歌%1").arg(i), QStringLiteral("g"), i % 2 ? QStringLiteral("dvd.vob") : QStringLiteral("vcd.dat")});
    return inst;
}

} // namespace bench
