#pragma once
// What the front desk reads and changes of the rooms' queues in a house catalogue: every room
// that has queue rows, the song it started last and the songs waiting in play order, and
// emptying one room's queue when its group leaves.

#include "database.h"
#include "room_catalogue.h"

#include <optional>
#include <vector>

namespace catalogue {

struct RoomQueue {
    QString room;                        // v_room ("" in a one-room catalogue)
    std::optional<QueueEntry> current;   // the song the room started last
    std::vector<QueueEntry> waiting;     // in the order the room will play them
};

class FrontDesk {
public:
    explicit FrontDesk(Database &db) : db_(db) {}

    // Every room with queue rows, by name.
    std::vector<RoomQueue> rooms();
    // Empties the room's queue, waiting and started rows; returns the rows removed.
    int emptyRoom(const QString &room);

private:
    Database &db_;
};

} // namespace catalogue
