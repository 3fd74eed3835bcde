// The string page: the not-unique page with variable-size entries {length, value bytes, u32
// ValueCount}; an array of entry offsets, rebuilt by one walk, finds entry i.
#pragma once

#include <vector>

#include "Indexes/NotUnique/Index_NotUnique_Page.h"

namespace brik {

// The one length reader of every entry walk: one length byte, or, for binary keys whose first byte
// is 0x80 or more, a variable-length u32. Answers the prefix bytes; *length gets L.
u32 ReadStringEntryLength(const u8* p, bool varLength, u32* length);

class Index_String;

class Index_String_Page : public Index_NotUnique_Page {
  public:
    // Offsets kept for up to PageSize / 5 entries; a page holds at most 454.
    static constexpr u32 kOffsetCapacity = 4096 / 5;

    explicit Index_String_Page(Index_Imp* index);

    u16 BigPageCapacity() const override { return static_cast<u16>((mPageSize - 4 - 4) / 4); }
    bool get_HasFixedEntries() const override { return false; }
    u16 EntriesSize() const override;
    u8* Entry(u32 i) const override;
    u32 ValueBytesAt(const u8* p) const override;
    // A length byte and a ValueCount; a variable-length u32 takes at most 5 bytes.
    u32 MinEntryBytes() const override { return 5; }
    u32 NewEntryBytes(const IndexLocator& locator) const override;
    void EntriesChanged() override { mOffsetsValid = false; }

    void put_ValuesCount(u16 count) override;
    void AttachData(u8* data, bool reparse) override;
    u16 InsertSize(IndexLocator& locator) override;
    bool LocateInPage(IndexLocator& locator) override;
    bool DiagnoseSelf(I_OStream* stream, u32 level) override;

    // The first entry that compares greater than the locator's value under its prefix length.
    bool LocateUpper(IndexLocator& locator);
    // Walks the entries into the offset array; 0x83502 when an entry runs past the entry area.
    void RebuildOffsets() const;
    u32 IndexSizeOf(const IndexLocator& locator) const;

  protected:
    // With a converter the stored bytes are in its encoding: the key value, whose conversion flag
    // reads them back, compares the searched value with them.
    int CompareEntry(const IndexLocator& locator, u32 i, u32 prefixLength) const override;

  private:
    bool VarLength() const { return mVarLength; }
    // Gives an insert its value in the stored form, once.
    void EnsureIndexValue(IndexLocator& locator) const;

    bool mVarLength;
    Index_String* mString;  // the owning string index, null on another kind
    mutable bool mOffsetsValid = false;
    mutable std::vector<u32> mOffsets;  // ValuesCount + 1 offsets from the first entry
};

// Converts string pages: the header words, each ValueCount and every RecID; entries are walked by
// their length, value bytes stay.
class Index_String_Page_ByteSwapper : public Index_NotUnique_Page_ByteSwapper {
  public:
    Index_String_Page_ByteSwapper(const I_Value* key, u32 pageSize);

    void SwapFromNative(const LockedPage& page) override;
    void SwapToNative(const LockedPage& page, Cache* cache) override;
    void SwapPage(u8* data, bool toNative) const;

  private:
    bool mVarLength;
    u32 mPageSize;
};

}  // namespace brik
