#include "Services/Seams/SqlDatabase.h"

#include "Interfaces/I_Database.h"
#include "Structure/Database/CreateDatabase.h"

namespace brik {

namespace {
SqlDatabaseMaker gSqlDatabaseMaker = nullptr;
}  // namespace

void SetSqlDatabaseMaker(SqlDatabaseMaker maker) { gSqlDatabaseMaker = maker; }

smart_ptr<I_Database> NewSqlDatabase() { return gSqlDatabaseMaker ? gSqlDatabaseMaker() : CreateDatabase(kStorage_Default, false); }

}  // namespace brik
