// A set of record ids as it leaves the kernel: wraps a set of any kind, carries its kind on the wire.
#pragma once

#include "Interfaces/I_Serializable.h"
#include "Records/ForeignPlugin.h"
#include "Sets/I_Set.h"

namespace brik {

class ArraySet;
class BitSet;

struct I_RowSet : public I_Unknown {
    virtual smart_ptr<I_RowSet> Clone(bool withItems = true) const = 0;
    virtual u32 get_Count() const = 0;
    virtual bool get_IsEmpty() const = 0;
    virtual u32 get_Kind() const = 0;
    virtual bool get_IsSorted() const = 0;
    virtual bool IsEqual(smart_ptr<I_Set const> other) const = 0;
    virtual smart_ptr<I_SetIterator> MakeNewIterator() const = 0;
    virtual void Append(REC_ID id) = 0;
    virtual bool Include(REC_ID id) const = 0;
    virtual void Remove(REC_ID id) = 0;
    virtual u32& operator()(u32 position) = 0;
    virtual void AppendSorted_123(REC_ID* first, REC_ID* last) = 0;
    virtual void AppendSorted_321(REC_ID* before, REC_ID* lastItem) = 0;
    virtual void AppendSortedRange(REC_ID const* first, REC_ID const* last) = 0;
    virtual void Clear() = 0;
    virtual void SetItemsInRange(REC_ID low, REC_ID high) = 0;
    virtual void Sort() = 0;
    virtual smart_ptr<I_Set> Subset(u32 fromPosition, u32 toPosition) const = 0;
    // Sorts a wrapped array set that is not sorted.
    virtual void EnsureSortedSetForRead() = 0;
    virtual smart_ptr<I_Set> get_Set() const = 0;
    virtual smart_ptr<I_RowSet> Union(smart_ptr<I_RowSet const> other) = 0;
    virtual smart_ptr<I_RowSet> Intersection(smart_ptr<I_RowSet const> other) = 0;
    virtual smart_ptr<I_RowSet> Difference(smart_ptr<I_RowSet const> other) = 0;
    virtual smart_ptr<I_RowSet> SymmetricDifference(smart_ptr<I_RowSet const> other) = 0;
    virtual void UnionInPlace(smart_ptr<I_RowSet const> other) = 0;
    virtual void IntersectionInPlace(smart_ptr<I_RowSet const> other) = 0;
    virtual void DifferenceInPlace(smart_ptr<I_RowSet const> other) = 0;
    virtual void SymmetricDifferenceInPlace(smart_ptr<I_RowSet const> other) = 0;
};

class RowSet : public I_RowSet, public I_Serializable, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(RowSet)
        BRIK_INTERFACE(I_RowSet, iid::I_RowSet)
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
        BRIK_INTERFACE(I_Serializable, iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Shares the wrapped set (one more reference).
    RowSet(const RowSet& other);
    ~RowSet() override;

    smart_ptr<I_RowSet> Clone(bool withItems = true) const override;
    u32 get_Count() const override { return mSet ? mSet->get_Count() : 0; }
    bool get_IsEmpty() const override { return mSet ? mSet->get_IsEmpty() : true; }
    u32 get_Kind() const override { return mSet ? mSet->get_Kind() : UnknownSet; }
    bool get_IsSorted() const override { return mSet ? mSet->get_IsSorted() : false; }
    bool IsEqual(smart_ptr<I_Set const> other) const override { return mSet ? mSet->IsEqual(other) : false; }
    smart_ptr<I_SetIterator> MakeNewIterator() const override {
        return mSet ? mSet->MakeNewIterator() : nullptr;
    }
    void Append(REC_ID id) override {
        if (mSet) mSet->Append(id);
    }
    bool Include(REC_ID id) const override { return mSet ? mSet->Include(id) : false; }
    void Remove(REC_ID id) override {
        if (mSet) mSet->Remove(id);
    }
    u32& operator()(u32 position) override;
    void AppendSorted_123(REC_ID* first, REC_ID* last) override {
        if (mSet) mSet->AppendSorted_123(first, last);
    }
    void AppendSorted_321(REC_ID* before, REC_ID* lastItem) override {
        if (mSet) mSet->AppendSorted_321(before, lastItem);
    }
    void AppendSortedRange(REC_ID const* first, REC_ID const* last) override {
        if (mSet) mSet->AppendSortedRange(first, last);
    }
    void Clear() override {
        if (mSet) mSet->Clear();
    }
    void SetItemsInRange(REC_ID low, REC_ID high) override {
        if (mSet) mSet->SetItemsInRange(low, high);
    }
    void Sort() override {
        if (mSet) mSet->Sort();
    }
    smart_ptr<I_Set> Subset(u32 from, u32 to) const override { return mSet ? mSet->Subset(from, to) : nullptr; }
    void EnsureSortedSetForRead() override;
    smart_ptr<I_Set> get_Set() const override { return mSet; }
    smart_ptr<I_RowSet> Union(smart_ptr<I_RowSet const> other) override;
    smart_ptr<I_RowSet> Intersection(smart_ptr<I_RowSet const> other) override;
    smart_ptr<I_RowSet> Difference(smart_ptr<I_RowSet const> other) override;
    smart_ptr<I_RowSet> SymmetricDifference(smart_ptr<I_RowSet const> other) override;
    void UnionInPlace(smart_ptr<I_RowSet const> other) override;
    void IntersectionInPlace(smart_ptr<I_RowSet const> other) override;
    void DifferenceInPlace(smart_ptr<I_RowSet const> other) override;
    void SymmetricDifferenceInPlace(smart_ptr<I_RowSet const> other) override;

    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

  protected:
    // Takes over the caller's reference.
    explicit RowSet(smart_ptr<I_Set> set);
    friend smart_ptr<I_RowSet> MakeNewRowSet(smart_ptr<I_Set> set);
    friend smart_ptr<I_RowSet> MakeEmptyRowSet();

    smart_ptr<I_Set> mSet;
};

// No row set for a null set.
smart_ptr<I_RowSet> MakeNewRowSet(smart_ptr<I_Set> set);
// A row set that wraps nothing, as a reader makes one before From.
smart_ptr<I_RowSet> MakeEmptyRowSet();

smart_ptr<ArraySet> toArraySet(smart_ptr<I_RowSet> rows);
smart_ptr<ArraySet const> toArraySet(smart_ptr<I_RowSet const> rows);
smart_ptr<BitSet> toBitSet(smart_ptr<I_RowSet> rows);
smart_ptr<BitSet const> toBitSet(smart_ptr<I_RowSet const> rows);
void Append(smart_ptr<I_RowSet> target, smart_ptr<I_RowSet> source);
// forward: items[0], items[1], ...; otherwise items[0], items[-1], ...
void AppendItems(smart_ptr<I_Set> set, REC_ID const* items, u32 n, bool forward);
// Kept for callers of the plain-set forms: they always answer no set.
smart_ptr<I_Set> Union(smart_ptr<I_Set const> a, smart_ptr<I_Set const> b);
smart_ptr<I_Set> Intersection(smart_ptr<I_Set const> a, smart_ptr<I_Set const> b);
smart_ptr<I_Set> Difference(smart_ptr<I_Set const> a, smart_ptr<I_Set const> b);
smart_ptr<I_Set> SymmetricDifference(smart_ptr<I_Set const> a, smart_ptr<I_Set const> b);

}  // namespace brik
