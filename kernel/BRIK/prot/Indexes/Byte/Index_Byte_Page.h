// The pages of the byte index: the data page (a sorted list of record ids of one value), the groups
// page (where each of the 256 values' run of pages starts and how many records it holds), the
// reserved catalog page, and the byte swapper for files of the other byte order.
#pragma once

#include <atomic>

#include "Indexes/Pages/Index_Page_imp.h"
#include "Interfaces/I_Page_ByteSwapper.h"

namespace brik {

class Index_Byte;
class Index_Byte_Page_Groups;

// Logical page 1: 256 entries {u32 FirstPage, u32 RecsCount}, entry v at offset 8 v.
class Index_Byte_Page_Groups : public Index_Page_Catalog {
  public:
    static constexpr u32 kValues = 256;

    explicit Index_Byte_Page_Groups(Index_Imp* index) : Index_Page_Catalog(index) {}

    u32 FirstPage(u8 v) const;
    u32 RecsCount(u8 v) const;
    void put_FirstPage(u8 v, u32 page);
    void put_RecsCount(u8 v, u32 count);
    // The last page of v's group: the page before the next group, else the last logical page.
    u32 LastPageOf(u8 v) const;
    // The value whose group holds page p (see the README for pages before every group).
    u8 GroupOfPage(u32 p) const;
    // The first value from v on that has a page, and that page; false when none.
    bool NextGroupFrom(u32 v, u8* value, u32* page) const;
    // A page was inserted at p for v: v's group starts there when it had none; later groups move up.
    void PageInserted(u8 v, u32 p);
    // Every group after v moves by delta pages.
    void ShiftAfter(u8 v, i32 delta);
    void MarkDirty() { Touch(); }
    // The groups check.
    bool DiagnoseSelf(I_OStream* stream, u32 level) override;
};

// Logical page 2: reserved, never read or written.
class Index_Byte_Page_Catalog : public Index_Page_Catalog {
  public:
    explicit Index_Byte_Page_Catalog(Index_Imp* index) : Index_Page_Catalog(index) {}
};

// A data page: u32 Count, then Count record ids, strictly ascending.
class Index_Byte_Page : public Index_Page_imp {
  public:
    static constexpr u16 kHeaderSize = 4;

    explicit Index_Byte_Page(Index_Byte* index);

    // I_Index_Page
    u16 FreeSpace() const override;
    u16 get_ValuesCount() const override { return 1; }
    void put_ValuesCount(u16) override {}
    u16 get_RecIDsCount() const override { return static_cast<u16>(Count()); }
    void ComparePosition(IndexLocator& locator) override;
    u16 InsertSize(IndexLocator&) override { return 4; }
    bool FindValue(const I_Value* value, u32* count) override;
    void AddValueRecIDs(I_Set* set, const I_Value* value, u32 limit) override;
    void EstimateRange(IndexKeyRange& range) override;
    bool AddRangeRecIDs(I_Set* set, const IndexKeyRange& range, u32 limit, I_ValueMatcher* filter) override;
    IndexKeyPosition LowerBound(const I_Value* value, bool inclusive, u32 prefixLength) override;
    IndexKeyPosition UpperBound(const I_Value* value, bool inclusive, u32 prefixLength) override;
    void Dump(I_OStream*, I_IndexIterator*, I_Value*) override {}

    // Index_Page_imp
    void InsertHere(IndexLocator& locator) override;
    void RemoveHere(IndexLocator& locator) override;
    bool LocateInPage(IndexLocator&) override { return false; }
    bool IsAppendPosition(IndexLocator&) override { return false; }
    void SplitInto(u8* copy) override;
    void Split(IndexLocator& locator) override;
    void MergeInto(u8* copy, u32 physical) override;
    bool NeedsMerge(IndexLocator& locator) override;
    bool PairExists(IndexLocator& locator) override;
    bool DiagnoseSelf(I_OStream* stream, u32 level) override;
    // The count of record ids fits the page.
    bool LayoutFits() const override { return Count() <= Capacity(); }
    // The record ids ascend strictly.
    bool KeysAscend() const override;

    u32 Count() const;
    const REC_ID* Ids() const { return reinterpret_cast<const REC_ID*>(mBody + kHeaderSize); }
    // Capacity of a page: (PageSize - 4) / 4 record ids.
    u32 Capacity() const { return (mPageSize - kHeaderSize) / 4; }
    // Appends r at the end of the loaded page (the caller keeps the order and the room).
    void AppendId(REC_ID r);
    // Appends the records of pages first..last to set while limit lasts; answers how many.
    u32 ReadRun(I_Set* set, u32 first, u32 last, u32 limit);

  private:
    REC_ID* MutableIds() { return reinterpret_cast<REC_ID*>(mBody + kHeaderSize); }
    void put_Count(u32 count);
    // Index of the first id not below r.
    u32 Find(REC_ID r) const;

    Index_Byte* mByteIndex;  // borrowed
};

// Converts byte index pages between the file's byte order and the machine's. The groups page is
// known by its file offset, which the index keeps up to date before the page can move there.
class Index_Byte_Page_ByteSwapper : public I_Page_ByteSwapper {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Index_Byte_Page_ByteSwapper)
    BRIK_INTERFACE(I_Page_ByteSwapper, iid::I_Page_ByteSwapper)
    BRIK_INTERFACE_TABLE_END()

  public:
    Index_Byte_Page_ByteSwapper(u32 pageSize, u64 groupsOffset) : mPageSize(pageSize), mGroupsOffset(groupsOffset) {}

    void SwapFromNative(const LockedPage& page) override;
    void SwapToNative(const LockedPage& page, Cache* cache) override;
    // The conversion itself, on a page image.
    void Swap(u8* data, bool groups, bool toNative) const;

    void put_GroupsOffset(u64 offset) { mGroupsOffset.store(offset); }
    u64 get_GroupsOffset() const { return mGroupsOffset.load(); }

  private:
    bool IsGroups(const LockedPage& page) const;

    u32 mPageSize;
    std::atomic<u64> mGroupsOffset;
};

}  // namespace brik
