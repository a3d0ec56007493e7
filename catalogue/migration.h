#pragma once
// Bringing a catalogue of an older schema version up to the version this code uses.

namespace catalogue {

class Database;

// Upgrades the SQLite catalogue `db` (opened, of schema version `version`) in place: a copy
// of the file first ("ktv.db.v1.bak" beside it, or the next free name), then every change in
// one transaction, the version raised last. A file another program upgraded meanwhile is left
// as it is. Throws DbError naming the file, the copy and the cause; the file then stays as it
// was.
void upgradeCatalogueFile(Database &db, int version);

// Upgrades the house catalogue on a server (connected, of schema version `version`) in place,
// in one transaction that holds the schema_version table locked: a room that opens the
// catalogue meanwhile waits, then finds it upgraded. Throws DbError naming the server and the
// cause; the catalogue then stays as it was.
void upgradeServerCatalogue(Database &db, int version);

} // namespace catalogue
