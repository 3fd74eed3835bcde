// The sparse record-id set: ids in a growable array, sorted or in append order (kind 2).
// Join results use it as rows of several ids (see ArraySetIterator::put_ColumnCount).
#pragma once

#include <atomic>
#include <utility>

#include "Sets/Set.h"

namespace brik {

class BitSet;

enum SetOperation : u32 {
    kSetIntersection = 1,
    kSetUnion = 2,
    kSetDifference = 3,
    kSetSymmetricDifference = 4,
};

class ArraySet : public Set {
  public:
    // Unsorted searches above this many items, and sequence fills of this many, use the pool.
    static constexpr u32 kItemsPerTask = 1000000;

    explicit ArraySet(u32 capacity = 0);
    ArraySet(const ArraySet& other);
    ArraySet(ArraySet&& other) noexcept;
    // The ids of the bit set in ascending order, at most maxCount of them.
    ArraySet(const BitSet& bits, u32 maxCount);
    // Null: empty and sorted; bit set: as above; array set: a whole copy; other kinds: empty, unsorted.
    ArraySet(smart_ptr<I_Set const> source, u32 maxCount);
    ~ArraySet() override;

    ArraySet& operator=(const ArraySet& other);
    ArraySet& operator=(ArraySet&& other) noexcept;

    static u32 get_TotalSize() { return sTotalSize.load(); }

    // I_Set
    smart_ptr<I_Set> Clone(bool withItems = true) const override;
    u32 get_Count() const override { return static_cast<u32>(mEnd - mBegin); }
    bool get_IsEmpty() const override { return mEnd == mBegin; }
    u32 get_Kind() const override { return ArraySet_Kind; }
    bool get_IsSorted() const override { return mSorted; }
    bool IsEqual(smart_ptr<I_Set const> other) const override;
    smart_ptr<I_SetIterator> MakeNewIterator() const override;
    void Append(REC_ID id) override;
    bool Include(REC_ID id) const override;
    void Remove(REC_ID id) override;
    // The caller keeps 1 <= position <= count.
    u32& operator()(u32 position) override { return mBegin[position - 1]; }
    void AppendSorted_123(REC_ID* first, REC_ID* last) override;
    void AppendSorted_321(REC_ID* before, REC_ID* lastItem) override;
    void AppendSortedRange(REC_ID const* first, REC_ID const* last) override;
    void Clear() override { Resize(0); }
    void SetItemsInRange(REC_ID low, REC_ID high) override;
    void Sort() override;
    smart_ptr<I_Set> Subset(u32 fromPosition, u32 toPosition) const override;
    u32 CountInRange(REC_ID low, REC_ID high) const override;
    smart_ptr<I_Set> Union(smart_ptr<I_Set const> other) override;
    smart_ptr<I_Set> Intersection(smart_ptr<I_Set const> other) override;
    smart_ptr<I_Set> Difference(smart_ptr<I_Set const> other) override;
    smart_ptr<I_Set> SymmetricDifference(smart_ptr<I_Set const> other) override;
    void UnionInPlace(smart_ptr<I_Set const> other) override;
    void IntersectionInPlace(smart_ptr<I_Set const> other) override;
    void DifferenceInPlace(smart_ptr<I_Set const> other) override;
    void SymmetricDifferenceInPlace(smart_ptr<I_Set const> other) override;

    // I_Serializable
    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

    u32 get_MaxCount() const { return static_cast<u32>(mEndOfRoom - mBegin); }
    u32 get_Size() const { return 4 * get_MaxCount(); }
    REC_ID* begin() { return mBegin; }
    REC_ID* end() { return mEnd; }
    const REC_ID* begin() const { return mBegin; }
    const REC_ID* end() const { return mEnd; }
    REC_ID front() const { return mBegin != mEnd ? *mBegin : 0; }
    REC_ID back() const { return mBegin != mEnd ? mEnd[-1] : 0; }

    void AppendItems(REC_ID const* items, u32 n);
    void AppendItemsReverse(REC_ID const* items, u32 n);
    void AppendBitSetPositions(const BitSet& bits);
    // 0-based index; the room must allow one more item.
    void InsertItem(u32 index, REC_ID id);
    void RemoveAt(u32 position, u32 n = 1);
    void SetItemsCount(u32 n);
    void CommitAfterAppend(u32 n);
    void Resize(u32 capacity);
    void Tune(u32 limit);
    // Position counted from the first searched position, or 0.
    u32 FindIndex(REC_ID id, u32 from = 0, u32 to = 0) const;

    bool IsEqual(const BitSet& bits) const;
    bool IsEqual(const ArraySet& other) const;

    // Merging operations: both sets are sorted in place first; an empty result is no set.
    smart_ptr<ArraySet> UnionWithArraySet(ArraySet* other);
    smart_ptr<ArraySet> IntersectionWithArraySet(ArraySet* other);
    smart_ptr<ArraySet> DifferenceWithArraySet(ArraySet* other);
    smart_ptr<ArraySet> SymmetricDifferenceWithArraySet(ArraySet* other);
    static smart_ptr<ArraySet> MakeOperation(smart_ptr<ArraySet> a, SetOperation op, smart_ptr<ArraySet> b);

  protected:
    void InitSelf(u32 capacity);
    void InitSelfWithArraySet(const ArraySet& other);
    void InitSelfWithBitSet(const BitSet& bits, u32 maxCount);
    void InitSelf_BySeq_1N(u32 n);

  private:
    // The run of a sorted set's ids from 1 to maximum.
    std::pair<const REC_ID*, const REC_ID*> IdsWithin(REC_ID maximum) const;
    void Release_Storage();
    void Grow(u32 capacity);  // keeps items
    void EnsureRoomFor(u64 more);
    const REC_ID* FindItem(REC_ID id) const;
    const REC_ID* FindItem_NotSorted(REC_ID id) const;
    smart_ptr<ArraySet> Merge(ArraySet* other, SetOperation op);
    void TakeResult(smart_ptr<I_Set> result);

    REC_ID* mBegin = nullptr;
    REC_ID* mEnd = nullptr;
    REC_ID* mEndOfRoom = nullptr;
    bool mSorted = true;

    static std::atomic<u32> sTotalSize;
};

// Copies the rows named by walking rows (row r: ids (r-1)*columns+1 .. r*columns of source).
smart_ptr<ArraySet> CopyItemsExcept(smart_ptr<ArraySet> source, smart_ptr<I_Set> rows, u32 columns,
                                    u32 rowCount = 0xFFFFFFFF);
smart_ptr<ArraySet> RemoveItemsExcept(smart_ptr<ArraySet> source, smart_ptr<I_Set> rows, u32 columns);
void Append(smart_ptr<ArraySet> target, smart_ptr<ArraySet> source);

class ArraySetIterator : public SetIterator {
  public:
    ArraySetIterator() = default;
    explicit ArraySetIterator(const ArraySet& set);
    ~ArraySetIterator() override;

    void put_ColumnCount(u32 columns) { mColumns = columns ? columns : 1; }
    // Copies the current row's ids into out.
    void ReadRow(REC_ID* out) const;

    I_Set const* get_Set() const override { return mSet.get(); }
    u32 operator*() const override { return mCurrent ? *mCurrent : 0; }
    bool First() override;
    bool Last() override;
    bool Next() override;
    bool Prev() override;
    bool GoTo(u32 row) override;
    REC_ID FirstItem() override { return First() ? *mCurrent : 0; }
    REC_ID LastItem() override { return Last() ? *mCurrent : 0; }
    REC_ID NextItem() override { return Next() ? *mCurrent : 0; }
    REC_ID PrevItem() override { return Prev() ? *mCurrent : 0; }

  private:
    smart_ptr<ArraySet const> mSet;
    const REC_ID* mCurrent = nullptr;
    u32 mColumns = 1;
};

}  // namespace brik
