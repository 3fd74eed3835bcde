// The index of long values (strings, binaries, arrays, variants) by a 32-bit hash of each value: its
// pages are not-unique pages of u32 hashes; every search reads the records of a matching hash back
// through the field and keeps only those whose value equals the searched one.
#pragma once

#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/NotUnique/Index_NotUnique_Page.h"
#include "Interfaces/I_Field.h"

namespace brik {

class ArraySet;

// Exactly the not-unique page over 4-byte hashes.
class Index_Hash_Page : public Index_NotUnique_Page {
  public:
    explicit Index_Hash_Page(Index_Imp* index) : Index_NotUnique_Page(index) {}
};

class Index_Hash : public Index_NotUnique {
  public:
    // value: a value of the field's type (cloned); field: the indexed field, borrowed, whose records the
    // collision check reads (may be null for an index that serves no field: then every search of a
    // stored hash raises 0xA000); unique: kind 7 rather than 6.
    Index_Hash(const I_Value* value, I_Field* field, smart_ptr<I_File> file, u32 id, const String& name,
               bool unique);

    // The hash of bytes: the mix and final steps of lookup3 over 12-byte blocks, as stored files hold it.
    static u32 HashBytes(const void* data, u32 length);
    // The hash of a value's bytes; a compound value hashes as no bytes.
    static u32 HashOf(const I_Value* value);

    I_Value* get_FieldValueTemplate() const override { return mFieldValue.get(); }
    bool get_IsUnique() const override { return mUnique; }
    // Equal hashes are not equal values: the pages never refuse a pair by themselves.
    bool get_UniqueValues() const override { return false; }
    bool get_IsHashed() const override { return true; }

    bool InsertValue(const I_Value* value, REC_ID r) override;
    bool RemoveValue(const I_Value* value, REC_ID r) override;
    smart_ptr<I_IndexIterator> CreateIterator() override;
    void Dump(I_OStream* stream) override;

    bool FindCount(const I_Value* value, u32* count) override;
    smart_ptr<I_RowSet> FindAsBitSet(smart_ptr<IndexValueArray> values, smart_ptr<RangeList> ranges,
                                     u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsBitSet(smart_ptr<RangeList> ranges, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsBitSet(smart_ptr<IndexValueArray> values, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsBitSet(const Range* range, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsBitSet(const I_Value* value, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsArraySet(const Range* range, u32 limit) override;
    smart_ptr<I_RowSet> FindAsArraySet(const I_Value* value, u32 limit) override;
    smart_ptr<I_RowSet> FindFirstN(u32 count, u32 flag) override;
    smart_ptr<I_RowSet> FindStartsWith(const I_Value* value, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindEndsWith(const I_Value* value, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindContains(const I_Value* value, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindLike(I_ValueMatcher* matcher, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindRegEx(I_ValueMatcher* matcher, u32 maxRecID) override;

    smart_ptr<Index_Page_imp> CreatePageObject() override;

    I_Field* get_HashedField() const { return mReader; }

  private:
    // Puts the hash of value into the page value.
    void PutHash(const I_Value* value);
    // Drops the records whose field value differs from the searched one.
    void CheckCollisions(ArraySet& set);

    smart_ptr<I_Value> mFieldValue;
    bool mUnique;
    I_Field* mReader;  // borrowed
    smart_ptr<I_Value> mScratch;
    const I_Value* mSearched = nullptr;  // borrowed, during a search
};

}  // namespace brik
