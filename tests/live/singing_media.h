/*
 * Reads the singing fixtures from the folder named in SONGBOOTH_SINGING_FIXTURES. path() joins a
 * fixture's file name to that folder, and melodyOfNotes() builds a frame-by-frame singing::Melody
 * from the tab-separated note list.
 */
#pragma once
// The singing fixtures (tools/demo/singing_fixture.cpp) as the live singing tests use them.

#include "singing/melody.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTextStream>

#include <cmath>
#include <optional>

namespace singingmedia {

inline QString path(const QString &name) {
    return QDir(qEnvironmentVariable("SONGBOOTH_SINGING_FIXTURES")).filePath(name);
}

// The lead line's notes (notes.tsv) as a melody: each note's pitch over its length.
inline std::optional<singing::Melody> melodyOfNotes(double seconds = 10.0) {
    QFile file(path(QStringLiteral("notes.tsv")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // The melody has seconds × 1000 / kFrameMs frames, each kNoVoice until a note covers it.
    std::vector<std::int16_t> frames(std::size_t(seconds * 1000 / singing::Melody::kFrameMs), singing::Melody::kNoVoice);
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char('\t'));
        if (fields.size() != 3)
            continue;
        const double start = fields[0].toDouble(), length = fields[1].toDouble();
        // The third field's integer times 100 becomes the frame value. A note that starts past the
        // last frame, or whose rounded end is not after its start, fills no frame.
        const auto cents = std::int16_t(fields[2].toInt() * 100);
        const auto from = std::size_t(std::lround(start * 1000 / singing::Melody::kFrameMs));
        const auto to = std::min(frames.size(), std::size_t(std::lround((start + length) * 1000 / singing::Melody::kFrameMs)));
        for (std::size_t f = from; f < to; ++f)
            frames[f] = cents;
    }
    return singing::Melody(std::move(frames));
}

} // namespace singingmedia
