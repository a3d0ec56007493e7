#pragma once
// A long write to the catalogue (a folder import, the picture-folder scan), committed in short
// chunks with a pause after each, so that another program writing to the same catalogue (a room
// ordering songs) gets its turn within a fraction of a second: a waiting SQLite writer tries again
// on its own clock, and chunks of 40 ms with pauses of 30 ms do not keep step with the 100 ms
// between its later tries, so one of them soon falls into a pause. One transaction for the whole
// write would hold the room's orders up until it ends.
//
// Progress is reported between chunks only, never while one is open: the report may run the
// program's event loop (a progress dialog does), and whatever else the program writes on the
// same connection meanwhile (a loudness measurement coming in) must not join a chunk that a
// Cancel then rolls back. A cancelled or failed write removes everything it added (`undo`), so
// it still counts as all or nothing.

#include "database.h"

#include <functional>

namespace catalogue {

struct ChunkLimits {
    int rows = 400;                // a chunk ends after this many items written ...
    int milliseconds = 40;         // ... or after this long, whichever comes first;
    int pause_milliseconds = 30;   // the next one begins this much later
};

// Called with (items done, items in all); returning false cancels.
using ChunkProgress = std::function<bool(int done, int total)>;

struct ChunkedWork {
    int total = 0;
    std::function<bool(int item)> wanted; // whether the item is to be written (decided outside any chunk)
    std::function<void(int item)> write;  // writes it; a chunk is open
    std::function<void()> undo;           // removes everything written so far, in a transaction of its own
};

// Writes every wanted item of `work` in chunks. Progress is reported after each chunk, every 256
// items while none is being written, and at the end. Returns false when the progress cancelled
// (everything written was undone); throws DbError after rolling back the open chunk and undoing
// the rest.
bool writeInChunks(Database &db, const ChunkedWork &work, const ChunkLimits &limits, const ChunkProgress &progress);

} // namespace catalogue
