#include "Structure/Database/CreateDatabase.h"

#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/SchemaSeams.h"
#include "Structure/Database/Database.h"

namespace brik {

smart_ptr<I_Database> CreateDatabase(EStorageType storage, bool ownCaches) {
    GlobalEngineLocker lock;
    // Storage type 0 counts as disk (the database's constructor reads it so).
    smart_ptr<I_Database> database(new Database(storage, ownCaches));
    // A failing set-up releases the half-made database with the smart pointer.
    SetUpDatabaseSystemObjects(database.get());
    return database;
}

}  // namespace brik
