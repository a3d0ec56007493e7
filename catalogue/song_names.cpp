#include "song_names.h"

#include <QRegularExpression>

#include <optional>

namespace catalogue {

namespace {

bool isDigits(const QString &text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

// The names a singer side holds: the side itself when it is a known singer or holds no
// duet separator between exactly two names; else the two names.
QStringList singersOf(const QString &side, const KnownSinger &known) {
    static const QRegularExpression separator(QStringLiteral("[&＆、/／,，]"));
    if (known && known(side))
        return {side};
    QStringList parts;
    for (const QString &part : side.split(separator))
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    if (parts.size() == 2)
        return parts;
    return {side};
}

bool namesKnownSinger(const QString &side, const KnownSinger &known) {
    if (!known)
        return false;
    for (const QString &name : singersOf(side, known))
        if (known(name))
            return true;
    return false;
}

// "title" alone: a name whose only recognisable part is a catalogue number.
SongName titleOnly(const QString &title) { return SongName{title, {}, false}; }

SongName withSinger(const QString &title, const QString &singerSide, const KnownSinger &known) {
    return SongName{title, singersOf(singerSide, known), true};
}

std::optional<SongName> byBrackets(const QString &name, const KnownSinger &known);

// "A-B", "A - B" (also with the full-width dash): split at the first " - " when there is
// one, else at the first dash.
std::optional<SongName> byDash(const QString &name, const KnownSinger &known) {
    qsizetype at = name.indexOf(QLatin1String(" - "));
    qsizetype width = 3;
    if (at < 0) {
        static const QRegularExpression dash(QStringLiteral("[-－]"));
        at = name.indexOf(dash);
        width = 1;
    }
    if (at < 0)
        return std::nullopt;
    const QString first = name.left(at).trimmed();
    const QString second = name.mid(at + width).trimmed();
    if (first.isEmpty() || second.isEmpty())
        return std::nullopt;
    if (isDigits(first)) { // "0123-歌手-歌名" or "0123-歌名"
        if (auto parsed = byDash(second, known); parsed && parsed->fits)
            return parsed;
        if (auto parsed = byBrackets(second, known); parsed && parsed->fits)
            return parsed;
        return titleOnly(second);
    }
    if (isDigits(second))
        return titleOnly(first);
    if (namesKnownSinger(second, known) && !namesKnownSinger(first, known))
        return withSinger(first, second, known);
    return withSinger(second, first, known);
}

// "B(A)" with ASCII or full-width brackets at the end of the name.
std::optional<SongName> byBrackets(const QString &name, const KnownSinger &known) {
    static const QRegularExpression layout(QStringLiteral("^(.*\\S)\\s*[(（]([^()（）]+)[)）]$"));
    const QRegularExpressionMatch m = layout.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    const QString outside = m.captured(1).trimmed();
    const QString inside = m.captured(2).trimmed();
    if (inside.isEmpty() || isDigits(inside))
        return titleOnly(outside);
    if (namesKnownSinger(outside, known) && !namesKnownSinger(inside, known))
        return withSinger(inside, outside, known);
    return withSinger(outside, inside, known);
}

std::optional<SongName> byLayout(const QString &name, const KnownSinger &known) {
    if (auto parsed = byDash(name, known))
        return parsed;
    return byBrackets(name, known);
}

} // namespace

SongName parseSongFileName(const QString &baseName, const KnownSinger &known) {
    const QString name = baseName.trimmed();
    // A leading catalogue number counts only before a layout: "2002年的第一场雪" keeps its digits.
    static const QRegularExpression numbered(QStringLiteral("^\\d+(?:\\s+|\\s*[._]\\s*)(\\S.*)$"));
    const QRegularExpressionMatch m = numbered.match(name);
    if (m.hasMatch())
        if (auto parsed = byLayout(m.captured(1), known); parsed && parsed->fits)
            return *parsed;
    if (auto parsed = byLayout(name, known))
        return *parsed;
    return titleOnly(name);
}

int languageOfTitle(const QString &title) {
    bool han = false, latin = false, hangul = false;
    for (const char32_t c : title.toUcs4()) {
        switch (QChar::script(c)) {
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            return 5;
        case QChar::Script_Hangul:
            hangul = true;
            break;
        case QChar::Script_Han:
            han = true;
            break;
        case QChar::Script_Latin:
            latin = true;
            break;
        default:
            break;
        }
    }
    if (hangul)
        return 6;
    if (han)
        return 1;
    if (latin)
        return 4;
    return 1;
}

} // namespace catalogue
