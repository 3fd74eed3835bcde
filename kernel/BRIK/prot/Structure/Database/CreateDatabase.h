// The factory of kernel databases for applications that embed the kernel.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/SharedEnums.h"

namespace brik {

// Under the engine lock: a new, not yet created or opened Database holding the caller's one
// reference (kStorage_Default is disk). With ownCaches it holds four caches of its own, sized as
// the kernel's, freed with it. Then the database makes its system tables and the schema store
// over them (CreateSystemObjects).
smart_ptr<I_Database> CreateDatabase(EStorageType storage, bool ownCaches);

}  // namespace brik
