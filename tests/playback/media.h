#pragma once
// Test media made by tools/make-fixtures, and the three building steps of a song.

#include "playback/engine.h"

#include <QDir>
#include <QTest>

namespace testmedia {

inline playback::EngineOptions with_audio(playback::EngineOptions::Audio audio) {
    playback::EngineOptions options;
    options.audio = audio;
    return options;
}

inline QString path(const QString &name) {
    return QDir(qEnvironmentVariable("SONGBOOTH_FIXTURES")).filePath(name);
}

// Builds, connects and renders `name`; false (with a test failure) when a step fails.
inline bool load(playback::Engine &engine, const QString &name) {
    const QString file = path(name);
    if (!QFile::exists(file)) {
        qWarning("missing test media %s: is SONGBOOTH_FIXTURES set?", qPrintable(file));
        return false;
    }
    if (engine.build_graph(file) != 1 || engine.connect_source(file) != 1)
        return false;
    try {
        engine.render_streams(file);
    } catch (const playback::EngineError &error) {
        qWarning("render_streams: %s", error.what());
        return false;
    }
    if (engine.play_state() == -1)
        engine.set_play_state(0);
    return true;
}

} // namespace testmedia
