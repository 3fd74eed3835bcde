// The not-unique page: a sorted run of distinct values, each with the list of its record ids.
// Format (numbers in the file's byte order): u16 ValuesCount, u16 RecIDsCount, then the entries
// {value in index form, u32 ValueCount}; the RecID lists of the entries, in entry order, grow from
// the page end downward, each list ascending from the higher address to the lower.
#pragma once

#include <vector>

#include "Indexes/Pages/Index_Page_imp.h"
#include "Interfaces/I_Page_ByteSwapper.h"

namespace brik {

class Index_NotUnique_Page : public Index_Page_imp {
  public:
    static constexpr u16 kHeaderSize = 4;

    explicit Index_NotUnique_Page(Index_Imp* index);

    // I_Index_Page
    u16 FreeSpace() const override;
    u16 get_ValuesCount() const override;
    void put_ValuesCount(u16 count) override;
    u16 get_RecIDsCount() const override;
    void ComparePosition(IndexLocator& locator) override;
    u16 InsertSize(IndexLocator& locator) override;
    u16 RemoveEntries(u16 from, u16 to) override;
    u16 RemoveEntries(u16 to) override { return RemoveEntries(0, to); }
    bool FindValue(const I_Value* value, u32* count) override;
    void AddValueRecIDs(I_Set* set, const I_Value* value, u32 limit) override;
    void EstimateRange(IndexKeyRange& range) override;
    bool AddRangeRecIDs(I_Set* set, const IndexKeyRange& range, u32 limit, I_ValueMatcher* filter) override;
    IndexKeyPosition LowerBound(const I_Value* value, bool inclusive, u32 prefixLength) override;
    IndexKeyPosition UpperBound(const I_Value* value, bool inclusive, u32 prefixLength) override;
    void Dump(I_OStream* stream, I_IndexIterator* iterator, I_Value* value) override;
    void AttachData(u8* data, bool reparse) override;
    smart_ptr<I_Value> FirstValue() override;

    // Index_Page_imp
    void InsertHere(IndexLocator& locator) override;
    void RemoveHere(IndexLocator& locator) override;
    bool LocateInPage(IndexLocator& locator) override;
    bool IsAppendPosition(IndexLocator& locator) override;
    void SplitInto(u8* copy) override;
    void Split(IndexLocator& locator) override;
    void MergeInto(u8* copy, u32 physical) override;
    bool NeedsMerge(IndexLocator& locator) override;
    bool PairExists(IndexLocator& locator) override;

    // Page
    bool DiagnoseSelf(I_OStream* stream, u32 level) override;
    // The entries, walked by their own sizes, end before the RecID lists, and the ValueCounts add
    // up to RecIDsCount: every list then lies inside the list area.
    bool LayoutFits() const override;
    bool KeysAscend() const override;

    // Own operations, on the loaded page.
    // The layout hooks: fixed-size entries here; a kind with variable-size entries (the string page)
    // gives its own, and every entry walk of this class goes through them.
    virtual u16 BigPageCapacity() const { return static_cast<u16>((mPageSize - mEntrySize - 4) / 4); }
    // Whether every entry has mEntrySize bytes. The bulk writers and appends size pages by it;
    // kinds with variable-size entries go pair by pair instead.
    virtual bool get_HasFixedEntries() const { return true; }
    virtual u16 EntriesSize() const { return static_cast<u16>(get_ValuesCount() * mEntrySize); }
    // Entry i; Entry(ValuesCount) is the end of the entries.
    virtual u8* Entry(u32 i) const { return mBody + kHeaderSize + i * mEntrySize; }
    // Bytes of the value part of the entry at p (its ValueCount follows them).
    virtual u32 ValueBytesAt(const u8* p) const {
        (void)p;
        return mValueSize;
    }
    // The fewest bytes an entry takes; the walk of LayoutFits reads an entry's size only when
    // this many bytes are left, so a length prefix is never read past the entry area.
    virtual u32 MinEntryBytes() const { return mEntrySize; }
    // Bytes of the entry the locator's value would make.
    virtual u32 NewEntryBytes(const IndexLocator& locator) const {
        (void)locator;
        return mEntrySize;
    }
    // Entries were added, removed or moved on the loaded page.
    virtual void EntriesChanged() {}
    u32 EntryBytesAt(const u8* p) const { return ValueBytesAt(p) + 4; }
    u16 get_EntrySize() const { return mEntrySize; }
    u16 get_ValueSize() const { return mValueSize; }
    u32 ValueCountOf(u32 i) const;
    void put_ValueCountOf(u32 i, u32 count);
    // S(i): RecIDs of the entries before entry i.
    u32 ListOffset(u32 i) const;
    // The k-th RecID from the page end (0-based).
    u32* Slot(u32 k) const { return reinterpret_cast<u32*>(mBody + mPageSize - 4 - 4 * k); }
    void put_RecIDsCount(u16 count);
    u16 get_Current() const { return mCurrent; }
    bool get_Found() const { return mFound; }
    bool IsBigPage() const;
    bool IsFirstBigPage() const;
    void OnFirstValueChanged();
    // Adds the RecIDs of entries from..to-1 in list order, at most limit of them.
    void AddEntriesRecIDs(I_Set* set, u32 from, u32 to, u32& limit);

    // Bulk writers: the loaded page is empty and nothing follows what they write in key order.
    // Entries {value, 1 RecID} from this page on, perPage to a page.
    void WriteSingleEntries(const std::vector<smart_ptr<I_Value>>& values, REC_ID r);
    // The value with its ascending RecIDs as a big run from this page on.
    void WriteBigRun(const I_Value* value, const std::vector<REC_ID>& ids);

  protected:
    virtual int CompareEntry(const IndexLocator& locator, u32 i, u32 prefixLength) const;
    // The entry just made at mCurrent lies between its neighbours, as the search that placed it
    // compared them (for its invariant check).
    bool NewEntryInPlace(const IndexLocator& locator) const;
    // Position of id among slots [from, from + count) (lower bound); found tells whether it is there.
    u32 FindSlot(u32 from, u32 count, REC_ID id, bool* found) const;
    void InsertSlot(u32 k, REC_ID id);
    void RemoveSlot(u32 k);
    void CopyValueInto(u8* entry, u32 bytes, const IndexLocator& locator);
    void CopyValueInto(u32 i, const IndexLocator& locator) { CopyValueInto(Entry(i), mValueSize, locator); }
    bool Swap() const;

    u16 mEntrySize;
    bool mIdsSorted = true;
    bool mFound = false;
    u16 mCurrent = 0;
};

// Converts not-unique data pages between the machine's byte order and the file's: the two header
// words, each entry's ValueCount and every RecID; value bytes stay as they are.
class Index_NotUnique_Page_ByteSwapper : public I_Page_ByteSwapper {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Index_NotUnique_Page_ByteSwapper)
    BRIK_INTERFACE(I_Page_ByteSwapper, iid::I_Page_ByteSwapper)
    BRIK_INTERFACE_TABLE_END()

  public:
    Index_NotUnique_Page_ByteSwapper(const I_Value* key, u32 pageSize);

    void SwapFromNative(const LockedPage& page) override;
    void SwapToNative(const LockedPage& page, Cache* cache) override;
    // The conversion itself, on a page image.
    void Swap(u8* data, bool toNative) const;

  private:
    smart_ptr<I_Value> mKey;
    u32 mValueSize;
    u32 mEntrySize;
    u32 mPageSize;
};

}  // namespace brik
