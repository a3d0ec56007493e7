/*
 * Drives a long write item by item, opening a transaction only when an item is to be written. It
 * commits when the chunk reaches its row or time limit, then sleeps before continuing. Progress
 * callbacks run only when no chunk is open. A cancel or any exception ends in work.undo, so
 * earlier committed chunks are removed too.
 */
#include "chunked_write.h"

#include "catalogue_log.h"

#include <QElapsedTimer>
#include <QThread>

namespace catalogue {

bool writeInChunks(Database &db, const ChunkedWork &work, const ChunkLimits &limits, const ChunkProgress &progress) {
    bool open = false;
    int inChunk = 0;
    QElapsedTimer chunkClock;
    try {
        for (int item = 0; item < work.total; ++item) {
            if (work.wanted(item)) {
                // A chunk opens lazily, so a run of unwanted items never holds the write lock.
                if (!open) {
                    db.begin();
                    open = true;
                    inChunk = 0;
                    chunkClock.start();
                }
                work.write(item);
                ++inChunk;
            }
            // This is checked after every item, skipped ones included, so an open chunk still
            // closes on time while unwanted items pass.
            const bool chunkEnds = open && (inChunk >= limits.rows || chunkClock.elapsed() >= limits.milliseconds);
            if (chunkEnds) {
                db.commit();
                open = false;
                QThread::msleep(limits.pause_milliseconds); // another writer's turn
            }
            const bool last = item + 1 == work.total;
            if (last && open) {
                db.commit();
                open = false;
            }
            // For example, 1000 items with none wanted report at 256, 512, 768 and 1000.
            const bool report = chunkEnds || last || (!open && (item + 1) % 256 == 0);
            if (progress && report && !progress(item + 1, work.total)) {
                work.undo();
                qCInfo(lcCatalogue) << "a long write was cancelled after" << item + 1 << "of" << work.total
                                    << "items; nothing of it kept";
                return false;
            }
        }
    } catch (...) {
        // The open chunk is rolled back first. undo then removes the chunks already committed.
        if (open)
            db.rollback();
        try {
            work.undo();
        } catch (const DbError &e) {
            qCWarning(lcCatalogue) << "the failed write could not remove what it added:" << e.message();
        }
        throw;
    }
    return true;
}

} // namespace catalogue
