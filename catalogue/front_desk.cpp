/*
 * Gathers every room's queue in three passes over vod: room names first, then started rows, then
 * waiting rows. The passes merge in a map keyed by the case-folded room name, and emptyRoom
 * deletes one room's rows.
 */
#include "front_desk.h"

#include <map>

namespace catalogue {

std::vector<RoomQueue> FrontDesk::rooms() {
    // Room names compare without regard to case, as in the catalogue.
    std::map<QString, RoomQueue> byRoom;
    // Because the folded name is the key, rooms come out ordered by it, and spellings that differ
    // only in case share one entry.
    const auto key = [](const Row &row) { return row.text(QStringLiteral("v_room")).toCaseFolded(); };
    for (const Row &row : db_.query(QStringLiteral("select distinct v_room from vod")))
        byRoom[key(row)].room = row.text(QStringLiteral("v_room"));
    const Statement started = houseStartedStatement();
    for (const Row &row : db_.query(started.sql, started.params)) {
        RoomQueue &queue = byRoom[key(row)];
        // Only the first started row the statement yields for a room becomes current.
        if (!queue.current)
            queue.current = queueEntryFrom(row);
    }
    const Statement waiting = houseWaitingStatement();
    for (const Row &row : db_.query(waiting.sql, waiting.params))
        byRoom[key(row)].waiting.push_back(queueEntryFrom(row));
    std::vector<RoomQueue> rooms;
    rooms.reserve(byRoom.size());
    for (auto &entry : byRoom)
        rooms.push_back(std::move(entry.second));
    return rooms;
}

int FrontDesk::emptyRoom(const QString &room) {
    return db_.execute(QStringLiteral("delete from vod where v_room = ?"), {roomValue(room)});
}

} // namespace catalogue
