// The database object of the SQL layer, which a clone to a location makes as its target. Until the
// SQL layer installs its maker (SetSqlDatabaseMaker) NewSqlDatabase answers null and the clone makes a
// kernel database (disk storage, the process's caches): it then has the kernel's whole schema and
// data, and no SQL layer state, of which there is none yet.
#pragma once

#include "Base/smart_ptr.h"

namespace brik {

struct I_Database;

using SqlDatabaseMaker = smart_ptr<I_Database> (*)();
// Null puts back "no maker".
void SetSqlDatabaseMaker(SqlDatabaseMaker maker);
// Null when no maker is installed.
smart_ptr<I_Database> NewSqlDatabase();

}  // namespace brik
