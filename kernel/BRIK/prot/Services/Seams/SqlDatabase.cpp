#include "Services/Seams/SqlDatabase.h"

#include <atomic>

#include "Interfaces/I_Database.h"

namespace brik {

namespace {
std::atomic<SqlDatabaseMaker> gMaker{nullptr};
}  // namespace

void SetSqlDatabaseMaker(SqlDatabaseMaker maker) { gMaker.store(maker); }

smart_ptr<I_Database> NewSqlDatabase() {
    SqlDatabaseMaker maker = gMaker.load();
    return maker ? maker() : smart_ptr<I_Database>();
}

}  // namespace brik
