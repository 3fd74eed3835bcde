#include "Structure/Database/CreateDatabase.h"

#include "Locks/GlobalEngineLocker.h"
#include "Structure/Database/Database.h"

namespace brik {

smart_ptr<I_Database> CreateDatabase(EStorageType storage, bool ownCaches) {
    GlobalEngineLocker lock;
    return smart_ptr<I_Database>(new Database(storage, ownCaches));
}

}  // namespace brik
