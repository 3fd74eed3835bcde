#include "Services/Seams/SqlDatabase.h"

#include <atomic>

#include "Interfaces/I_Database.h"

namespace brik {

namespace {
std::atomic<SqlDatabaseMaker> gSqlDatabaseMaker{nullptr};
}  // namespace

void SetSqlDatabaseMaker(SqlDatabaseMaker maker) { gSqlDatabaseMaker.store(maker); }

smart_ptr<I_Database> NewSqlDatabase() {
    SqlDatabaseMaker maker = gSqlDatabaseMaker.load();
    return maker ? maker() : smart_ptr<I_Database>();
}

}  // namespace brik
