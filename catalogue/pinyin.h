#pragma once
// Pinyin-initial keys of names, as the room's searches match them. The initial of a Chinese
// character comes from the catalogue's spell table; a character the table lacks is kept.
// The table is read once, on the first lookup, and kept for the abbreviator's lifetime.

#include "database.h"

#include <QHash>
#include <QString>

namespace catalogue {

class PinyinAbbreviator {
public:
    explicit PinyinAbbreviator(Database &db) : db_(db) {}

    // Singer key: one piece per character, nothing split or changed in case ("张三" → "zs",
    // "Blue Sky" → "Blue Sky").
    QString singerKey(const QString &name);
    // Song key: words split at every ASCII space; a word starting with an ASCII letter gives
    // that letter in lower case, any other word one piece per character ("Blue Sky" → "bs").
    QString songKey(const QString &title);
    // The piece of one character (one code point): the first character of its spelling, the
    // character itself when the table has none.
    QString initialOf(const QString &character);

private:
    void loadSpellings();

    Database &db_;
    QHash<QString, QString> cache_; // character (ASCII letters lower-cased) -> its piece
    bool loaded_ = false;
};

} // namespace catalogue
