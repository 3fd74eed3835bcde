#include "Services/Seams/SqlDatabase.h"

#include "Interfaces/I_Database.h"
#include "Structure/Database/CreateDatabase.h"

namespace brik {

namespace {
SqlDatabaseMaker gMaker = nullptr;
}  // namespace

void SetSqlDatabaseMaker(SqlDatabaseMaker maker) { gMaker = maker; }

smart_ptr<I_Database> NewSqlDatabase() { return gMaker ? gMaker() : CreateDatabase(kStorage_Default, false); }

}  // namespace brik
