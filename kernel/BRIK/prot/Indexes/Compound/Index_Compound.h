// The index over several fields whose compound values have variable length: not-unique pages whose
// entries are {u16 length L, L value bytes, u32 ValueCount}, found and removed by leading sub-values.
#pragma once

#include <vector>

#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/NotUnique/Index_NotUnique_Page.h"
#include "Interfaces/I_Page_ByteSwapper.h"

namespace brik {

class Index_Compound_Page : public Index_NotUnique_Page {
  public:
    // The smallest entry: an empty value's length word and its count.
    static constexpr u16 kMinEntrySize = 6;

    explicit Index_Compound_Page(Index_Imp* index);

    bool get_HasFixedEntries() const override { return false; }

    // I_Index_Page
    u16 InsertSize(IndexLocator& locator) override;
    u16 RemoveEntries(u16 from, u16 to) override;
    void AttachData(u8* data, bool reparse) override;

    // Index_Page_imp
    // Under a prefix the search for an upper bound stops at the last entry equal in the leading parts.
    bool LocateInPage(IndexLocator& locator) override;
    // A new value writes its own entry (the length word in the file's order); the rest is the base's.
    void InsertHere(IndexLocator& locator) override;

    // Layout hooks of the not-unique page: entries found through the offset array.
    u16 EntriesSize() const override;
    u8* Entry(u32 i) const override;
    // The length word and L value bytes.
    u32 ValueBytesAt(const u8* p) const override;
    u32 MinEntryBytes() const override { return kMinEntrySize; }
    u32 NewEntryBytes(const IndexLocator& locator) const override;
    void EntriesChanged() override { RebuildOffsets(); }

    // Value bytes L of the entry at byte offset at (from the first entry) of a page image.
    u32 LengthAt(const u8* image, u32 at) const;
    // Rebuilds the offsets from the loaded page; a walk leaving the entry area raises 0x83502.
    void RebuildOffsets() const;
    // Removes entries from..to (to clamped to the last) without the after-remove step.
    u32 CutEntries(u32 from, u32 to);
    // The RecIDs of the key range (no limit) and, when values is given, one value per distinct stored
    // value in key order; answers the entries (distinct values) seen.
    u32 AddRangeRecIDsAndValues(I_Set* set, const IndexKeyRange& range, IndexValueArray* values);

  private:
    // Writes the locator's value as a new entry at index i (count 0) and the offsets after it.
    void InsertEntry(u32 i, const IndexLocator& locator);
    void WriteLength(u8* at, u32 length) const;
    // The offsets stand for the page's current ValuesCount (a count dropped to 0 without a rebuild).
    void EnsureOffsets() const;

    // ValuesCount + 1 offsets from the first entry, the last one the entries' end.
    mutable std::vector<u32> mOffsetArray;
};

// Converts compound data pages between the machine's byte order and the file's: the two header words,
// each entry's ValueCount (the entries walked by their u16 length, kept in the file's order) and every
// RecID; value bytes stay as they are.
class Index_Compound_Page_ByteSwapper : public I_Page_ByteSwapper {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Index_Compound_Page_ByteSwapper)
    BRIK_INTERFACE(I_Page_ByteSwapper, iid::I_Page_ByteSwapper)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit Index_Compound_Page_ByteSwapper(u32 pageSize) : mPageSize(pageSize) {}

    void SwapFromNative(const LockedPage& page) override;
    void SwapToNative(const LockedPage& page, Cache* cache) override;
    void Swap(u8* data, bool toNative) const;

  private:
    u32 mPageSize;
};

class Index_Compound : public Index_NotUnique {
  public:
    // value: a compound value of variable length (its parts give the key's shape); fields: borrowed,
    // one per part; unique: equal compound values are refused (0x83504).
    Index_Compound(const I_Value* value, std::vector<I_FieldEx*> fields, smart_ptr<I_File> file, u32 id,
                   const String& name, bool unique);

    bool get_IsUnique() const override { return mUnique; }
    smart_ptr<Index_Page_imp> CreatePageObject() override;

    bool InsertValue(const I_Value* value, REC_ID r) override;
    // Pair by pair: the pages' bulk writers know fixed-size entries only.
    void AddValuesOfSet(smart_ptr<I_Set> values, REC_ID r) override;
    void AddValueWithSet(const I_Value* value, smart_ptr<I_Set> records) override;
    void LoadFromSortedPairs(MapSet* pairs) override;

    smart_ptr<I_RowSet> FindByPrefix(const I_Value* value) override { return FindByPrefix(value, nullptr); }
    // The records whose leading non-null sub-values equal value's; values (may be null) receives one
    // copy per distinct stored value in key order.
    smart_ptr<I_RowSet> FindByPrefix(const I_Value* value, IndexValueArray* values);
    smart_ptr<I_RowSet> RemoveByPrefix(const I_Value* value) override;
    using Index_Imp::RemoveBetween;
    // Removes exactly the entries from..to (positions of one key range) with their RecIDs.
    void RemoveBetween(IndexKeyPosition from, IndexKeyPosition to);

    Index_Compound_Page* get_CompoundPage() const;

  private:
    // The key range of the leading non-null sub-values; Estimate 0 when empty.
    IndexKeyRange PrefixRange(const I_Value* value);

    bool mUnique;
};

}  // namespace brik
