#pragma once
// What a song file's name says: its title and singers, in the layouts song collections use
// ("歌手-歌名", "歌手 - 歌名", "歌名(歌手)", a leading catalogue number "0123 歌手-歌名",
// duets "歌手1&歌手2-歌名"), and the language its title's script suggests.

#include <QString>
#include <QStringList>

#include <functional>

namespace catalogue {

struct SongName {
    QString title;
    QStringList singers; // none, one, or the two singers of a duet
    bool fits = false;   // the name fits one of the layouts (else: the whole name is the title)
};

// Tells whether a name is the name of a singer already known.
using KnownSinger = std::function<bool(const QString &name)>;

// Reads a file's base name (without its extension). Of the two sides of "A-B" or "B(A)",
// the side that names a known singer is the singer; when neither or both do, the first side
// of "A-B" and the bracketed side of "B(A)". A side of digits alone is a catalogue number,
// never a singer. A singer side that is not itself a known singer and holds one of & 、 / ,
// (also in their full-width forms) between exactly two names is a duet.
SongName parseSongFileName(const QString &baseName, const KnownSinger &known = {});

// The language code a title's script suggests: kana 5 (Japanese), Hangul 6 (Korean), Han
// characters 1 (Mandarin), Latin letters 4 (English); 1 when it has none of these.
int languageOfTitle(const QString &title);

} // namespace catalogue
