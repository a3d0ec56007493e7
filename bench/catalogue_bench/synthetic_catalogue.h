#pragma once
// Fills a catalogue with generated songs and singers shaped like a real room's library:
// titles of 1 to 10 characters, about a quarter of them English, some 5,000 singers, love
// duets in category 1, every language, and play counts with a long tail.

#include "catalogue/database.h"
#include "catalogue/room_statements.h"

#include <QVariant>

struct SyntheticShape {
    int songs = 100000;
    int singers = 5000;
    quint32 seed = 20261213;
};

// Inserts the singers, songs and a short queue into `db` in one transaction; returns the
// seconds spent making keys (the pinyin abbreviator) for the report.
double fillCatalogue(catalogue::Database &db, const SyntheticShape &shape);

// The selection of list mode `mode` with `value` in every field that mode reads (the length,
// the initials, the singer, the language or the category).
catalogue::SongSelection selectionFor(int mode, const QVariant &value = {});

// Copies the catalogue file's singers and songs onto the server's catalogue, many rows a
// statement, then has the server gather its statistics as its autovacuum would.
void copyToServer(catalogue::Database &file, catalogue::Database &server);

// The phone page's searches the benchmarks time, as guests type: no text, one and two initials,
// a character no title holds, two characters from inside one title, text found nowhere.
QStringList phoneSearchTexts(catalogue::Database &db);
