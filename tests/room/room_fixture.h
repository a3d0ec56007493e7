#pragma once
// A room on a real catalogue in a temporary folder: the test media linked into its data
// folder, a real engine, the room window offscreen, a recorder for messages and power-off.

#include "ui/notifier.h"
#include "room/power_off.h"
#include "room/room.h"
#include "room/room_window.h"
#include "room/screen.h"

#include "catalogue/database.h"
#include "catalogue/startup.h"
#include "playback/engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct RoomFixture {
    QTemporaryDir dir;
    QString dataFolder;
    std::unique_ptr<catalogue::Database> db;
    catalogue::Settings settings;
    std::unique_ptr<playback::Engine> engine;
    ui::RecordingNotifier notifier;
    room::RecordingPowerOff powerOff;
    std::unique_ptr<room::RoomWindow> window;
    std::unique_ptr<room::Room> room;

    explicit RoomFixture(playback::EngineOptions::Audio audio = playback::EngineOptions::Audio::Null) {
        dataFolder = dir.filePath(QStringLiteral("data"));
        QDir().mkpath(dataFolder);
        const QDir media(qEnvironmentVariable("SONGBOOTH_FIXTURES"));
        for (const QString &name : media.entryList(QDir::Files))
            QFile::link(media.filePath(name), QDir(dataFolder).filePath(name));
        const QString file = dir.filePath(QStringLiteral("ktv.db"));
        catalogue::createCatalogue(file);
        db = catalogue::Database::open(file);
        settings.data_folder = dataFolder;
        settings.channel_mode = QStringLiteral("0");
        settings.shutdown_word = QStringLiteral("GJ");
        playback::EngineOptions options;
        options.audio = audio;
        engine = std::make_unique<playback::Engine>(options);
    }

    ~RoomFixture() {
        room.reset(); // the screens go before the window and the engine
        window.reset();
        if (engine)
            engine->release_graph();
    }

    qint64 addSinger(const QString &name, const QString &nameShort = QString(), int kind = 1) {
        return db->insert(QStringLiteral("insert into singer(sg_name, sg_name_short, sg_kind, sg_picfile, sg_hide) "
                                         "values(?, ?, ?, '', 0)"),
                          {name, nameShort, kind});
    }

    struct SongRecord {
        QString name;
        QString nameShort;
        QString singer = QStringLiteral("1");
        QString file = QStringLiteral("vcd.dat");
        int language = 1;
        int type = 0;
        qint64 hit = 0;
        int sing = 0;
        int music = 1;
        int volume = 100;
    };
    qint64 addSong(const SongRecord &s) {
        return db->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_language, s_type, "
                                         "s_sing_channel, s_music_channel, s_volume, s_songfile, s_hit) "
                                         "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {s.name, s.nameShort.isNull() ? s.name : s.nameShort, s.singer, s.language, s.type,
                           s.sing, s.music, s.volume, s.file, s.hit});
    }
    qint64 addSong(const QString &name, const QString &file = QStringLiteral("vcd.dat")) {
        SongRecord song;
        song.name = name;
        song.file = file;
        return addSong(song);
    }

    // Builds the room and shows the play screen and the welcome screen, as at start-up.
    void start() {
        window = std::make_unique<room::RoomWindow>();
        room = std::make_unique<room::Room>(window->canvas(), *db, *engine, notifier, powerOff, settings);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        room->start();
    }

    QWidget *focused() const { return window->focusWidget(); }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    room::Screen *screen(const QString &name) const { return room->screens().existing(name); }

    // Presses a key on the screen that has the keyboard focus.
    void press(Qt::Key key) {
        QWidget *target = focused();
        QVERIFY2(target, "no screen has the keyboard focus");
        QTest::keyClick(target, key);
    }
    void pressDigits(const QString &digits) {
        for (QChar c : digits)
            press(Qt::Key(Qt::Key_0 + c.digitValue()));
    }

    qint64 waitingRows() { return db->scalar(QStringLiteral("select count(*) from vod where v_iscompleted = 0")).toLongLong(); }
    qint64 queueRows() { return db->scalar(QStringLiteral("select count(*) from vod")).toLongLong(); }
};
