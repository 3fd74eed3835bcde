// The unique page: u32 ValuesCount, then ValuesCount entries {value in index form, u32 RecID}
// strictly ascending by value; the rest of the page is zero. Numbers are in the file's byte order.
#pragma once

#include "Indexes/Pages/Index_Page_imp.h"
#include "Interfaces/I_Page_ByteSwapper.h"

namespace brik {

class Index_Unique_Page : public Index_Page_imp {
  public:
    static constexpr u16 kHeaderSize = 4;

    explicit Index_Unique_Page(Index_Imp* index);

    // I_Index_Page
    u16 FreeSpace() const override;
    u16 get_ValuesCount() const override;
    void put_ValuesCount(u16 count) override;
    u16 get_RecIDsCount() const override { return get_ValuesCount(); }
    // A present value raises before a full page is split for it.
    void Insert(IndexLocator& locator) override;
    void ComparePosition(IndexLocator& locator) override;
    u16 InsertSize(IndexLocator&) override { return mEntrySize; }
    u16 RemoveEntries(u16, u16) override { return 0; }
    u16 RemoveEntries(u16) override { return 0; }
    bool FindValue(const I_Value* value, u32* count) override;
    void AddValueRecIDs(I_Set* set, const I_Value* value, u32 limit) override;
    void EstimateRange(IndexKeyRange& range) override;
    bool AddRangeRecIDs(I_Set* set, const IndexKeyRange& range, u32 limit, I_ValueMatcher* filter) override;
    IndexKeyPosition LowerBound(const I_Value* value, bool inclusive, u32 prefixLength) override;
    IndexKeyPosition UpperBound(const I_Value* value, bool inclusive, u32 prefixLength) override;
    void Dump(I_OStream*, I_IndexIterator*, I_Value*) override {}
    void AttachData(u8* data, bool reparse) override;
    smart_ptr<I_Value> FirstValue() override;

    // Index_Page_imp
    void InsertHere(IndexLocator& locator) override;
    void RemoveHere(IndexLocator& locator) override;
    bool LocateInPage(IndexLocator& locator) override;
    bool IsAppendPosition(IndexLocator&) override { return false; }
    void SplitInto(u8* copy) override;
    void MergeInto(u8* copy, u32 physical) override;

    // Page
    bool DiagnoseSelf(I_OStream* stream, u32 level) override;
    // The count of entries fits the page.
    bool LayoutFits() const override { return get_Count32() <= Capacity(); }
    bool KeysAscend() const override;

    // Own operations, on the loaded page.
    u32 Capacity() const { return (mPageSize - kHeaderSize) / mEntrySize; }
    u16 get_EntrySize() const { return mEntrySize; }
    u8* Entry(u32 i) const { return mBody + kHeaderSize + i * mEntrySize; }
    REC_ID RecIDOf(u32 i) const;
    void put_RecIDOf(u32 i, REC_ID r);
    u32 get_Count32() const;
    void put_Count32(u32 count);
    u16 get_Current() const { return mCurrent; }
    bool get_Found() const { return mFound; }
    bool Swap() const;

  private:
    int CompareEntry(const IndexLocator& locator, u32 i) const;
    // The count, refused when the page cannot hold it (0x83500).
    u32 CheckedCount() const;
    void OnFirstValueChanged();

    u16 mEntrySize;
    bool mFound = false;
    u16 mCurrent = 0;
};

// Converts unique data pages between the machine's byte order and the file's: the count and each
// entry's RecID; value bytes stay as they are.
class Index_Unique_Page_ByteSwapper : public I_Page_ByteSwapper {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Index_Unique_Page_ByteSwapper)
    BRIK_INTERFACE(I_Page_ByteSwapper, iid::I_Page_ByteSwapper)
    BRIK_INTERFACE_TABLE_END()

  public:
    Index_Unique_Page_ByteSwapper(const I_Value* key, u32 pageSize);

    void SwapFromNative(const LockedPage& page) override;
    void SwapToNative(const LockedPage& page, Cache* cache) override;
    // The conversion itself, on a page image.
    void Swap(u8* data, bool toNative) const;

  private:
    u32 mValueSize;
    u32 mEntrySize;
    u32 mPageSize;
};

}  // namespace brik
