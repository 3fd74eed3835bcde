#include "Structure/Database/CreateDatabase.h"

#include "Locks/GlobalEngineLocker.h"
#include "Structure/Database/Database.h"

namespace brik {

smart_ptr<I_Database> CreateDatabase(EStorageType storage, bool ownCaches) {
    GlobalEngineLocker lock;
    // Storage type 0 counts as disk (the database's constructor reads it so).
    smart_ptr<Database> database(new Database(storage, ownCaches));
    // A failing set-up releases the half-made database with the smart pointer.
    database->CreateSystemObjects();
    return smart_ptr<I_Database>(static_cast<I_Database*>(database.get()));
}

}  // namespace brik
