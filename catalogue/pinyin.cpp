#include "pinyin.h"

#include "catalogue_log.h"

namespace catalogue {

namespace {

// The catalogue compares text without regard to ASCII case; so does the spell lookup.
QString lookupKey(const QString &character) {
    QString key = character;
    for (QChar &c : key)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return key;
}

// The code points of `text`, each as a QString (a surrogate pair stays together).
QStringList codePoints(const QString &text) {
    QStringList points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        points.append(text.mid(i, length));
        i += length - 1;
    }
    return points;
}

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

} // namespace

void PinyinAbbreviator::loadSpellings() {
    // The whole table is read once: a catalogue scan abbreviates thousands of names.
    const Rows rows = db_.query(QStringLiteral("select word, spell from spell"));
    cache_.reserve(qsizetype(rows.size()));
    for (const Row &row : rows) {
        const QString key = lookupKey(row.text(QStringLiteral("word")));
        if (cache_.contains(key))
            continue; // the first row of a character counts
        const QString spelling = row.text(QStringLiteral("spell"));
        cache_.insert(key, codePoints(spelling).value(0));
    }
    loaded_ = true;
    qCDebug(lcCatalogue) << "spell table loaded:" << cache_.size() << "characters";
}

QString PinyinAbbreviator::initialOf(const QString &character) {
    if (!loaded_)
        loadSpellings();
    const auto found = cache_.constFind(lookupKey(character));
    return found == cache_.constEnd() ? character : found.value();
}

QString PinyinAbbreviator::singerKey(const QString &name) {
    QString key;
    for (const QString &character : codePoints(name))
        key += initialOf(character);
    return key;
}

QString PinyinAbbreviator::songKey(const QString &title) {
    QString key;
    const QStringList words = title.split(QLatin1Char(' '));
    for (const QString &word : words) {
        if (word.isEmpty())
            continue;
        if (isAsciiLetter(word.front()))
            key += word.front().toLower();
        else
            key += singerKey(word);
    }
    return key;
}

} // namespace catalogue
