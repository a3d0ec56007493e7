#pragma once
// The files built into the programs (Qt resources under ":/catalogue/"): the schema texts and
// the pinyin table, and the one way both catalogue engines load that table.

#include <QString>

namespace catalogue {

class Database;

// The text of a built-in file; throws StartupError when it is missing from the program.
QString builtinText(const QString &name);

// Fills the empty spell table from the built-in pinyin table (several rows a statement).
// Returns the number of rows.
int loadSpellings(Database &db);

} // namespace catalogue
