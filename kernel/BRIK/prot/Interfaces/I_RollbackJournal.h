// The database's rollback journal as the volumes use it (the journal itself comes later).
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct JournalItem {
    u32 kind = 0;        // 1 data page, 2 volume length
    u32 checksum = 0;    // CRC32 of the page, 0 for kind 2
    u16 volumeIndex = 0;
    u64 offset = 0;      // page offset in the volume file, or the old length for kind 2
    const u8* page = nullptr;
};

struct I_RollbackJournal : public I_Unknown {
    virtual bool IsPageNeeded(u32 kind, u16 volumeIndex, u64 offset) = 0;
    virtual void RegisterPage(const JournalItem& item) = 0;
    virtual void Flush() = 0;
};

}  // namespace brik
