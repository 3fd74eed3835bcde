// A logical file cut into fixed-size pages behind a 4096-byte header, with a map from
// logical to physical page numbers kept in inventory pages.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

class Page;
class InventoryPage;
struct I_OStream;

struct I_PageFile : public I_Unknown {
    virtual u32 get_HeaderSize() const = 0;
    virtual u32 get_PageSize() const = 0;
    virtual u32 get_MinPhysicalPageCount() const = 0;
    virtual u32 get_PhysicalPageCount() const = 0;
    virtual u32 get_LogicalPageCount() const = 0;
    virtual u8 get_Fragmentation() = 0;
    // The one page object the file lends to its users; not counted.
    virtual Page* get_Page(u32 kind) = 0;
    // Both answer the header bytes used (8).
    virtual u64 ReadHeader() = 0;
    virtual u64 WriteHeader() = 0;
    // 0 for a page number outside 1..P.
    virtual u64 get_PageOffset(u32 physical) const = 0;
    virtual u32 AppendPage() = 0;
    virtual void DeleteLastPhysicalPage() = 0;
    virtual void MakeNewPages() = 0;
    virtual void MovePhysicalPage(u32 from, u32 to, bool clearSource) = 0;
    // Inserts a new page at logical position index (1..L+1); answers its physical number.
    virtual u32 MakeNewLogicalPage(u32 index) = 0;
    virtual void DeleteLogicalPage(u32 index) = 0;
    virtual void OnMakeNewLogicalPage(u32 logical, u32 physical) = 0;
    virtual void OnDeleteLogicalPage(u32 logical, u32 physical) = 0;
    virtual u32 get_InventoryPageCount() const = 0;
    virtual void put_InventoryPageCount(u32 count) = 0;
    // Not counted.
    virtual InventoryPage* get_InventoryPage() const = 0;
    virtual void ReleasePlaceForInvPage() = 0;
    virtual bool Diagnose(I_OStream* stream, u32 level) = 0;
};

}  // namespace brik
