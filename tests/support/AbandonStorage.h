// Dropping what is left of a crashed run of a database's storage and journal.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_Volume.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik::test {

// Lets go of the journal and the storage, every failure swallowed: the crashed run's disk may
// refuse anything. Files over the storage go first (the caller's part).
inline void AbandonStorage(smart_ptr<DbStorage>& storage, smart_ptr<RollbackJournal>& journal) {
    // The volumes only borrow the journal: they let go of it before it goes.
    if (storage) {
        for (u16 slot = kSlotDescription; slot < kSlotTemporary; ++slot) {
            try {
                if (smart_ptr<I_Volume> v = storage->get_Volume(slot)) v->put_Journal(nullptr);
            } catch (...) {
            }
        }
    }
    try {
        if (journal) journal->Close();
    } catch (...) {
    }
    journal = nullptr;
    try {
        if (storage) storage->Close();
    } catch (...) {
    }
    storage = nullptr;
}

}  // namespace brik::test
