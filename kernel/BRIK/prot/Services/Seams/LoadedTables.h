// The database takes note of a table read from its item (its name and id known, its storage made).
// Until the database installs its hook (SetLoadedTableHook) nothing happens: the database's own
// loading code keeps the tables it makes.
#pragma once

namespace brik {

struct I_Database;
struct I_Table;

using LoadedTableHook = void (*)(I_Database* database, I_Table* table);
// Null brings back the default (nothing).
void SetLoadedTableHook(LoadedTableHook hook);
void NoteLoadedTable(I_Database* database, I_Table* table);

}  // namespace brik
