// The value sorters: fixed-size entries sorted in place, fixed-size entries sorted through a list of
// their addresses, and packed string entries; the factory that picks one for a value type.
#pragma once

#include <memory>
#include <vector>

#include "Base/smart_ptr.h"
#include "Indexes/Sorters/I_ValueSorter.h"

namespace brik {

struct I_Index;

// Entries of fixed size (record id, then the value in index form), heap-sorted in the buffer itself.
class ValueSorter_InPlace : public I_ValueSorter {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ValueSorter_InPlace)
    BRIK_INTERFACE(I_ValueSorter, iid::I_ValueSorter)
    BRIK_INTERFACE_TABLE_END()

  public:
    // index: the index to flush into, may be null; value: the type of the entries (cloned).
    ValueSorter_InPlace(I_Index* index, const I_Value* value);
    ~ValueSorter_InPlace() override;
    ValueSorter_InPlace(const ValueSorter_InPlace&) = delete;
    ValueSorter_InPlace& operator=(const ValueSorter_InPlace&) = delete;

    void Prepare(u64 count) override;
    bool get_IsByWords() const override { return false; }
    void Add(const I_Value* value, REC_ID recID) override;
    void BuildItems() override {}
    void ReleaseItems() override {}
    void SortItems() override;
    void Produce(ArraySet* out, BitSet* groupStarts, i32 direction) override;
    void FlushToIndex() override;

    virtual bool HasRoom(const I_Value* value) const;
    virtual void Append(const I_Value* value, REC_ID recID);
    // Nine tenths of the buffer.
    virtual u32 get_FlushThreshold() const;
    virtual u32 get_MaxEntries() const;
    virtual bool Check() const;

    u32 get_EntryCount() const { return mEntryCount; }
    u32 get_Capacity() const { return mCapacity; }
    u64 get_BufferSize() const { return mBufferSize; }

  protected:
    ValueSorter_InPlace(I_Index* index, const I_Value* value, u32 overhead);

    // The entry at walk position i (0-based) after sorting.
    virtual const u8* EntryAt(u32 i) const;
    // Bytes an entry takes that wrote `written` bytes of value.
    virtual u32 EntryBytes(u32 written) const { (void)written; return mEntrySize; }
    virtual void RecordItem(u8*) {}
    // Inserts the sorted entries into the index; the buffer is emptied whatever happens.
    void InsertSorted();
    virtual void Empty();
    // Entry order: by value, then by record id.
    bool Less(const u8* a, const u8* b) const;
    void AllocateBuffer(u64 bytes);

    smart_ptr<I_Index> mIndex;
    smart_ptr<I_Value> mPrototype;
    u32 mValueSize;
    u32 mEntrySize;
    u32 mOverhead;
    std::vector<u8> mSwap;
    u64 mBufferSize = 0;
    u64 mPreparedSize = 0;
    u32 mCapacity = 0;
    std::unique_ptr<u8[]> mBuffer;
    u8* mBegin = nullptr;
    u8* mEnd = nullptr;
    u32 mEntryCount = 0;
    u8* mWrite = nullptr;
};

// Fixed-size entries sorted through the list of their addresses, filled as they are appended.
class ValueSorter_Indirect : public ValueSorter_InPlace {
  public:
    ValueSorter_Indirect(I_Index* index, const I_Value* value) : ValueSorter_InPlace(index, value, 8) {}

    void Prepare(u64 count) override;
    void SortItems() override;
    // Raises 0x99000 when the address list does not cover the entries (BuildItems not called).
    void Produce(ArraySet* out, BitSet* groupStarts, i32 direction) override;
    void FlushToIndex() override;

  protected:
    const u8* EntryAt(u32 i) const override { return mItems[i]; }
    void RecordItem(u8* entry) override;
    void Empty() override;

    std::vector<u8*> mItems;
};

// Packed string entries (record id, length byte L, L bytes); the address list is built by walking the
// buffer before a sort.
class ValueSorter_Indirect_Str : public ValueSorter_Indirect {
  public:
    ValueSorter_Indirect_Str(I_Index* index, const I_Value* value) : ValueSorter_Indirect(index, value) {}

    void Prepare(u64 count) override;
    void BuildItems() override;
    void ReleaseItems() override;
    bool Check() const override;

  protected:
    u32 EntryBytes(u32 written) const override { return 4 + written; }
    void RecordItem(u8*) override {}
};

// The sorter for a value, or none: none without a value, when value sorters are switched off, and for
// types other than LLong, ULLong, Float, Double, Money (by address) and String, VarChar, Text.
smart_ptr<I_ValueSorter> CreateValueSorter(I_Index* index, const I_Value* value);

}  // namespace brik
