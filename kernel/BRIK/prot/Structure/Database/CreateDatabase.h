// The factory of kernel databases.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/SharedEnums.h"

namespace brik {

// Under the engine lock: a new Database with its first reference. The system objects (the two
// system tables and the schema holder) are made by the database's life cycle once it exists;
// until then the database is made without them.
smart_ptr<I_Database> CreateDatabase(EStorageType storage, bool ownCaches);

}  // namespace brik
