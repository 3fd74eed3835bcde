// The dense record-id set: one bit per record (kind 1), and the all-or-nothing set (kind 3).
#pragma once

#include "Sets/Bits.h"
#include "Sets/Set.h"

namespace brik {

class ArraySet;

class BitSet : public Set {
  public:
    explicit BitSet(u32 maximum);
    // Every item of the array set that is neither 0 nor above the maximum.
    BitSet(u32 maximum, smart_ptr<ArraySet const> items);
    BitSet(const BitSet& other);
    BitSet(BitSet&& other) noexcept;
    ~BitSet() override;

    static u32 get_TotalSize() { return Bits::get_TotalSize(); }

    // I_Set
    smart_ptr<I_Set> Clone(bool withItems = true) const override;
    u32 get_Count() const override { return mBits.get_Bits_1_Count(); }
    bool get_IsEmpty() const override { return mBits.get_IsEmpty(); }
    u32 get_Kind() const override { return BitSet_Kind; }
    bool get_IsSorted() const override { return true; }
    bool IsEqual(smart_ptr<I_Set const> other) const override;
    smart_ptr<I_SetIterator> MakeNewIterator() const override;
    void Append(REC_ID id) override { mBits.Append(id); }
    bool Include(REC_ID id) const override { return mBits.Include(id); }
    void Remove(REC_ID id) override { mBits.Remove(id); }
    // The position of the n-th id, in a word valid until the next call.
    u32& operator()(u32 position) override;
    void AppendSorted_123(REC_ID* first, REC_ID* last) override { mBits.AppendSorted_123(first, last); }
    void AppendSorted_321(REC_ID* before, REC_ID* lastItem) override {
        mBits.AppendSorted_321(before, lastItem);
    }
    void AppendSortedRange(REC_ID const* first, REC_ID const* last) override {
        mBits.AppendSorted_123(first, last);
    }
    void Clear() override { mBits.ClearAll(); }
    void SetItemsInRange(REC_ID low, REC_ID high) override { mBits.SetBits(low, high); }
    void Sort() override {}
    smart_ptr<I_Set> Subset(u32, u32) const override { return nullptr; }
    u32 CountInRange(REC_ID low, REC_ID high) const override { return mBits.CountInRange(low, high); }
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

    // The bit vector.
    Bits& get_Bits() { return mBits; }
    const Bits& get_Bits() const { return mBits; }
    u8* get_ArrayPtr() { return mBits.get_ArrayPtr(); }
    const u8* get_ArrayPtr() const { return mBits.get_ArrayPtr(); }
    u32 get_BytesInArray() const { return mBits.get_BytesInArray(); }
    u32 get_MaxValue() const { return mBits.get_MaxValue(); }
    void put_MaxValue(u32 maximum) { mBits.put_MaxValue(maximum); }
    u32 get_Bits_1_Count() const { return mBits.get_Bits_1_Count(); }
    u32 get_Bits_0_Count() const { return mBits.get_Bits_0_Count(); }
    void put_Count_1(u32 count) { mBits.put_Count_1(count); }
    void RefreshCount_1() { mBits.RefreshCount_1(); }
    u32 CountBits_1() const { return mBits.CountBits_1(); }
    u32 FindNth_1_Bit(u32 n) const { return mBits.FindNth_1_Bit(n); }
    void SetAll() { mBits.SetAll(); }
    void ClearAll() { mBits.ClearAll(); }
    void SetBits(u32 low, u32 high) { mBits.SetBits(low, high); }
    void ClearBits(u32 low, u32 high) { mBits.ClearBits(low, high); }
    void Invert() { mBits.Invert(); }
    void get_NonZeroBounds(i64& first, i64& last) const { mBits.get_NonZeroBounds(first, last); }
    BitSet& operator=(const BitSet& other) {
        mBits = other.mBits;
        return *this;
    }
    BitSet& operator=(const char* pattern) {
        mBits = pattern;
        return *this;
    }
    u32 get_BinaryRepresentationByteLength() const { return mBits.get_BinaryRepresentationByteLength(); }
    void ToBinaryRepresentation(char* out) const { mBits.ToBinaryRepresentation(out); }
    void FromBinaryRepresentation(const char* in) { mBits.FromBinaryRepresentation(in); }

    void UnionInPlace(const BitSet& other) { mBits.UnionInPlace(other.mBits); }
    void IntersectionInPlace(const BitSet& other) { mBits.IntersectionInPlace(other.mBits); }
    void DifferenceInPlace(const BitSet& other) { mBits.DifferenceInPlace(other.mBits); }
    void SymmetricDifferenceInPlace(const BitSet& other) { mBits.SymmetricDifferenceInPlace(other.mBits); }

    // With an array set (its items may be unsorted and repeat); all but IsEqual and
    // UnionInPlace sort the array set in place.
    bool IsEqual(const ArraySet& items) const;
    void UnionInPlace(const ArraySet& items);
    void IntersectionInPlace(const ArraySet& items);
    void DifferenceInPlace(const ArraySet& items);
    void SymmetricDifferenceInPlace(const ArraySet& items);

  private:
    Bits mBits;
    u32 mScratch = 0;
};

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_BitSet(const BitSet& a, const BitSet& b);
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_BitSet(const BitSet& a, const BitSet& b);
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_BitSet(const BitSet& a, const BitSet& b);
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_BitSet(const BitSet& a, const BitSet& b);
smart_ptr<BitSet> NewBitSet_As_Union_BitSet_ArraySet(const BitSet& a, const ArraySet& b);
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_ArraySet(const BitSet& a, const ArraySet& b);
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_ArraySet(const BitSet& a, const ArraySet& b);
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_ArraySet(const BitSet& a, const ArraySet& b);

class BitSetIterator : public SetIterator {
  public:
    explicit BitSetIterator(BitSet& set);
    ~BitSetIterator() override;

    I_Set const* get_Set() const override { return mSet.get(); }
    u32 operator*() const override { return mCursor.GetPosition(); }
    bool First() override { return mCursor.FirstBit_1(); }
    bool Last() override { return mCursor.LastBit_1(); }
    bool Next() override { return mCursor.NextBit_1(); }
    bool Prev() override { return mCursor.PrevBit_1(); }
    bool GoTo(u32 n) override { return mCursor.GoTo(n); }
    REC_ID FirstItem() override { return mCursor.FirstItem(); }
    REC_ID LastItem() override { return mCursor.LastItem(); }
    REC_ID NextItem() override { return mCursor.NextItem(); }
    REC_ID PrevItem() override { return mCursor.PrevItem(); }

    bool FirstBit_1() { return mCursor.FirstBit_1(); }
    bool LastBit_1() { return mCursor.LastBit_1(); }
    bool NextBit_1() { return mCursor.NextBit_1(); }
    bool PrevBit_1() { return mCursor.PrevBit_1(); }
    bool FirstBit_0() { return mCursor.FirstBit_0(); }
    bool LastBit_0() { return mCursor.LastBit_0(); }
    bool NextBit_0() { return mCursor.NextBit_0(); }
    bool PrevBit_0() { return mCursor.PrevBit_0(); }
    bool FirstBit() { return mCursor.FirstBit(); }
    bool LastBit() { return mCursor.LastBit(); }
    bool NextBit() { return mCursor.NextBit(); }
    bool PrevBit() { return mCursor.PrevBit(); }
    bool GoToBit(u32 position) { return mCursor.GoToBit(position); }
    bool is_1() const { return mCursor.is_1(); }
    u32 GetPosition() const { return mCursor.GetPosition(); }
    void SetCurrentBitTo(bool value) { mCursor.SetCurrentBitTo(value); }

  private:
    smart_ptr<BitSet> mSet;
    BitsIterator mCursor;
};

// All ids from 1 to the count (kind kAllOnes), or none (kind kEmpty). Never changes.
class BitSet_01 : public I_Set {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(BitSet_01)
        BRIK_INTERFACE(I_Set, iid::I_Set)
    BRIK_INTERFACE_TABLE_END()

  public:
    enum EKind : u32 { kAllOnes = 0, kEmpty = 1 };

    BitSet_01(EKind kind, u32 count) : mKind(kind), mCount(count) {}
    BitSet_01(const BitSet_01& other) : I_Set(), mKind(other.mKind), mCount(other.mCount) {}

    EKind get_SetKind() const { return mKind; }
    u32 get_StoredCount() const { return mCount; }

    smart_ptr<I_Set> Clone(bool withItems = true) const override;
    u32 get_Count() const override { return mKind == kEmpty ? 0 : mCount; }
    bool get_IsEmpty() const override { return mKind == kEmpty || mCount == 0; }
    u32 get_Kind() const override { return BitSet_01_Kind; }
    bool get_IsSorted() const override { return true; }
    bool IsEqual(smart_ptr<I_Set const>) const override { return false; }
    smart_ptr<I_SetIterator> MakeNewIterator() const override;
    void Append(REC_ID id) override;
    bool Include(REC_ID id) const override { return mKind == kAllOnes && id >= 1 && id <= mCount; }
    void Remove(REC_ID id) override;
    u32& operator()(u32 position) override;
    void AppendSorted_123(REC_ID*, REC_ID*) override { DoNotCallThisMethod(); }
    void AppendSorted_321(REC_ID*, REC_ID*) override { DoNotCallThisMethod(); }
    void AppendSortedRange(REC_ID const*, REC_ID const*) override { DoNotCallThisMethod(); }
    void Clear() override { DoNotCallThisMethod(); }
    void SetItemsInRange(REC_ID, REC_ID) override { DoNotCallThisMethod(); }
    void Sort() override { DoNotCallThisMethod(); }
    smart_ptr<I_Set> Subset(u32, u32) const override { DoNotCallThisMethod(); }
    u32 CountInRange(REC_ID low, REC_ID high) const override;
    smart_ptr<I_Set> Union(smart_ptr<I_Set const> other) override;
    smart_ptr<I_Set> Intersection(smart_ptr<I_Set const>) override { return nullptr; }
    smart_ptr<I_Set> Difference(smart_ptr<I_Set const> other) override;
    smart_ptr<I_Set> SymmetricDifference(smart_ptr<I_Set const> other) override;
    void UnionInPlace(smart_ptr<I_Set const>) override { DoNotCallThisMethod(); }
    void IntersectionInPlace(smart_ptr<I_Set const>) override { DoNotCallThisMethod(); }
    void DifferenceInPlace(smart_ptr<I_Set const>) override { DoNotCallThisMethod(); }
    void SymmetricDifferenceInPlace(smart_ptr<I_Set const>) override { DoNotCallThisMethod(); }

  private:
    [[noreturn]] static void DoNotCallThisMethod();

    EKind mKind;
    u32 mCount;
};

class BitSetIterator_01 : public SetIterator {
  public:
    explicit BitSetIterator_01(BitSet_01& set);
    ~BitSetIterator_01() override;

    I_Set const* get_Set() const override { return mSet.get(); }
    u32 operator*() const override { return mPos; }
    bool First() override;
    bool Last() override;
    bool Next() override;
    bool Prev() override;
    bool GoTo(u32 position) override;
    REC_ID FirstItem() override { return First() ? mPos : 0; }
    REC_ID LastItem() override { return Last() ? mPos : 0; }
    REC_ID NextItem() override { return Next() ? mPos : 0; }
    REC_ID PrevItem() override { return Prev() ? mPos : 0; }

  private:
    smart_ptr<BitSet_01> mSet;
    BitSet_01::EKind mKind;
    u32 mPos = 1;
};

}  // namespace brik
