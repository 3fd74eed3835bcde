#include "Sets/BitSet.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"
#include "Sets/ArraySet.h"

namespace brik {

namespace {

const BitSet* AsBitSet(const I_Set* s) {
    return s && s->get_Kind() == BitSet_Kind ? dynamic_cast<const BitSet*>(s) : nullptr;
}
const ArraySet* AsArraySet(const I_Set* s) {
    return s && s->get_Kind() == ArraySet_Kind ? dynamic_cast<const ArraySet*>(s) : nullptr;
}

u32 WordAt(const Bits& b, i64 index) {
    return index >= 0 && index < static_cast<i64>(b.WordCount()) ? b.GetWord(static_cast<u32>(index)) : 0;
}

smart_ptr<BitSet> NewEmptyFor(const BitSet& a, const BitSet& b) {
    return smart_ptr<BitSet>(new BitSet(std::max(a.get_MaxValue(), b.get_MaxValue())));
}

template <class Op>
void ComputeWords(Bits& out, const Bits& a, const Bits& b, i64 from, i64 to, Op op) {
    const i64 words = out.WordCount();
    if (to >= words) to = words - 1;
    for (i64 i = std::max<i64>(from, 0); i <= to; ++i)
        out.PutWord(static_cast<u32>(i), op(WordAt(a, i), WordAt(b, i)));
    out.ClearAboveMax();
    out.RefreshCount_1();
}

}  // namespace

// ---- BitSet

BitSet::BitSet(u32 maximum) : mBits(maximum) {}

BitSet::BitSet(u32 maximum, smart_ptr<ArraySet const> items) : mBits(maximum) {
    if (!items) return;
    for (REC_ID id : *items) mBits.Append(id);
}

BitSet::BitSet(const BitSet& other) : Set(other), mBits(other.mBits) {}

BitSet::BitSet(BitSet&& other) noexcept : Set(other), mBits(std::move(other.mBits)) {}

BitSet::~BitSet() = default;

smart_ptr<I_Set> BitSet::Clone(bool withItems) const {
    if (withItems) return smart_ptr<I_Set>(new BitSet(*this));
    return smart_ptr<I_Set>(new BitSet(get_MaxValue()));
}

bool BitSet::IsEqual(smart_ptr<I_Set const> other) const {
    if (const BitSet* b = AsBitSet(other.get())) return mBits.IsEqual(b->mBits);
    if (const ArraySet* a = AsArraySet(other.get())) return IsEqual(*a);
    return false;
}

smart_ptr<I_SetIterator> BitSet::MakeNewIterator() const {
    return smart_ptr<I_SetIterator>(new BitSetIterator(const_cast<BitSet&>(*this)));
}

u32& BitSet::operator()(u32 position) {
    mScratch = mBits.FindNth_1_Bit(position);
    return mScratch;
}

smart_ptr<I_Set> BitSet::Union(smart_ptr<I_Set const> other) {
    if (!other) return Clone(true);
    if (const BitSet* b = AsBitSet(other.get())) return NewBitSet_As_Union_BitSet_BitSet(*this, *b);
    if (const ArraySet* a = AsArraySet(other.get())) return NewBitSet_As_Union_BitSet_ArraySet(*this, *a);
    return nullptr;
}

smart_ptr<I_Set> BitSet::Intersection(smart_ptr<I_Set const> other) {
    if (!other) return nullptr;
    if (const BitSet* b = AsBitSet(other.get())) return NewBitSet_As_Intersection_BitSet_BitSet(*this, *b);
    if (const ArraySet* a = AsArraySet(other.get()))
        return NewBitSet_As_Intersection_BitSet_ArraySet(*this, *a);
    return nullptr;
}

smart_ptr<I_Set> BitSet::Difference(smart_ptr<I_Set const> other) {
    if (!other) return Clone(true);
    if (const BitSet* b = AsBitSet(other.get())) return NewBitSet_As_Difference_BitSet_BitSet(*this, *b);
    if (const ArraySet* a = AsArraySet(other.get())) return NewBitSet_As_Difference_BitSet_ArraySet(*this, *a);
    return nullptr;
}

smart_ptr<I_Set> BitSet::SymmetricDifference(smart_ptr<I_Set const> other) {
    if (!other) return Clone(true);
    if (const BitSet* b = AsBitSet(other.get()))
        return NewBitSet_As_SymmetricDifference_BitSet_BitSet(*this, *b);
    if (const ArraySet* a = AsArraySet(other.get()))
        return NewBitSet_As_SymmetricDifference_BitSet_ArraySet(*this, *a);
    return nullptr;
}

void BitSet::UnionInPlace(smart_ptr<I_Set const> other) {
    if (const BitSet* b = AsBitSet(other.get()))
        mBits.UnionInPlace(b->mBits);
    else if (const ArraySet* a = AsArraySet(other.get()))
        UnionInPlace(*a);
}

void BitSet::IntersectionInPlace(smart_ptr<I_Set const> other) {
    if (!other)
        mBits.ClearAll();
    else if (const BitSet* b = AsBitSet(other.get()))
        mBits.IntersectionInPlace(b->mBits);
    else if (const ArraySet* a = AsArraySet(other.get()))
        IntersectionInPlace(*a);
}

void BitSet::DifferenceInPlace(smart_ptr<I_Set const> other) {
    if (const BitSet* b = AsBitSet(other.get()))
        mBits.DifferenceInPlace(b->mBits);
    else if (const ArraySet* a = AsArraySet(other.get()))
        DifferenceInPlace(*a);
}

void BitSet::SymmetricDifferenceInPlace(smart_ptr<I_Set const> other) {
    if (const BitSet* b = AsBitSet(other.get()))
        mBits.SymmetricDifferenceInPlace(b->mBits);
    else if (const ArraySet* a = AsArraySet(other.get()))
        SymmetricDifferenceInPlace(*a);
}

bool BitSet::IsEqual(const ArraySet& items) const {
    if (items.get_IsEmpty()) return true;
    if (mBits.get_Bits_1_Count() == 0) return false;
    for (REC_ID id : items) {
        if (!mBits.Include(id)) return false;
    }
    return true;
}

void BitSet::UnionInPlace(const ArraySet& items) {
    for (REC_ID id : items) mBits.Append(id);
    mBits.RefreshCount_1();
}

void BitSet::IntersectionInPlace(const ArraySet& items) {
    if (items.get_IsEmpty()) {
        mBits.ClearAll();
        return;
    }
    const_cast<ArraySet&>(items).Sort();
    const u32 max = mBits.get_MaxValue();
    u32 prev = 0;
    for (REC_ID id : items) {
        if (id > max) break;
        if (id <= prev) continue;
        if (id > prev + 1) mBits.ClearBits(prev + 1, id - 1);
        prev = id;
    }
    if (prev < max) mBits.ClearBits(prev + 1, max);
    mBits.RefreshCount_1();
}

void BitSet::DifferenceInPlace(const ArraySet& items) {
    const_cast<ArraySet&>(items).Sort();
    for (REC_ID id : items) {
        if (mBits.get_Bits_1_Count() == 0) break;
        mBits.Remove(id);
    }
}

void BitSet::SymmetricDifferenceInPlace(const ArraySet& items) {
    const_cast<ArraySet&>(items).Sort();
    for (REC_ID id : items) {
        if (mBits.Include(id))
            mBits.Remove(id);
        else
            mBits.Append(id);
    }
}

void BitSet::To(I_PacketSnd* packet, bool) const {
    ItemCountGuard items(packet);
    packet->put_ULongParam(BitSet_Kind);
    if (mBits.get_ArrayPtr()) {
        packet->put_ULongParam(mBits.get_BytesInArray());
        packet->put_BinaryParam(mBits.get_ArrayPtr(), mBits.get_BytesInArray());
        packet->put_ULongParam(mBits.get_MaxValue());
    } else {
        packet->put_ULongParam(0);
    }
}

void BitSet::From(I_PacketRcv* packet, bool) {
    const u32 n = packet->get_ULongParam();
    if (n == 0) {
        // What was sent is a set without an array: this set becomes exactly that.
        mBits.InitSelf(0);
        return;
    }
    if (n > 0x1FFFFFFFu) throw xSetError(xSetError::kDefaultCode, "BitSet::From", "byte length out of range");
    Bits fresh(8 * n);
    packet->get_BinaryParam(fresh.get_ArrayPtr(), n);
    const u32 maximum = packet->get_ULongParam();
    if (static_cast<u64>(maximum) > static_cast<u64>(fresh.get_BytesInArray()) * 8)
        throw xSetError(xSetError::kDefaultCode, "BitSet::From", "maximum beyond the bit array");
    fresh.put_MaxValue(maximum);  // a lower maximum clears what lies above it
    fresh.ClearAboveMax();
    fresh.RefreshCount_1();
    mBits.Swap(fresh);
}

// ---- new-set functions

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    smart_ptr<BitSet> r = NewEmptyFor(a, b);
    i64 fa, la, fb, lb;
    a.get_NonZeroBounds(fa, la);
    b.get_NonZeroBounds(fb, lb);
    ComputeWords(r->get_Bits(), a.get_Bits(), b.get_Bits(), std::min(fa, fb), std::max(la, lb),
                 [](u32 x, u32 y) { return x | y; });
    return r;
}

smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    smart_ptr<BitSet> r = NewEmptyFor(a, b);
    i64 fa, la, fb, lb;
    a.get_NonZeroBounds(fa, la);
    b.get_NonZeroBounds(fb, lb);
    ComputeWords(r->get_Bits(), a.get_Bits(), b.get_Bits(), std::max(fa, fb), std::min(la, lb),
                 [](u32 x, u32 y) { return x & y; });
    return r;
}

smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    if (a.get_MaxValue() == 0 || b.get_MaxValue() == 0) return nullptr;
    smart_ptr<BitSet> r = NewEmptyFor(a, b);
    i64 fa, la;
    a.get_NonZeroBounds(fa, la);
    ComputeWords(r->get_Bits(), a.get_Bits(), b.get_Bits(), fa, la, [](u32 x, u32 y) { return x & ~y; });
    return r;
}

smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    const bool aEmpty = a.get_Count() == 0;
    const bool bEmpty = b.get_Count() == 0;
    if (aEmpty && bEmpty) return nullptr;
    if (aEmpty) return smart_ptr<BitSet>(new BitSet(b));
    if (bEmpty) return smart_ptr<BitSet>(new BitSet(a));
    smart_ptr<BitSet> r = NewEmptyFor(a, b);
    i64 fa, la, fb, lb;
    a.get_NonZeroBounds(fa, la);
    b.get_NonZeroBounds(fb, lb);
    ComputeWords(r->get_Bits(), a.get_Bits(), b.get_Bits(), std::min(fa, fb), std::max(la, lb),
                 [](u32 x, u32 y) { return x ^ y; });
    return r;
}

namespace {
BitSet BitSetOf(const BitSet& a, const ArraySet& b) {
    BitSet bits(a.get_MaxValue());
    for (REC_ID id : b) bits.Append(id);
    return bits;
}
}  // namespace

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    return NewBitSet_As_Union_BitSet_BitSet(a, BitSetOf(a, b));
}
smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    return NewBitSet_As_Intersection_BitSet_BitSet(a, BitSetOf(a, b));
}
smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    return NewBitSet_As_Difference_BitSet_BitSet(a, BitSetOf(a, b));
}
smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    return NewBitSet_As_SymmetricDifference_BitSet_BitSet(a, BitSetOf(a, b));
}

// ---- BitSetIterator

BitSetIterator::BitSetIterator(BitSet& set) : mSet(&set), mCursor(set.get_Bits()) {}
BitSetIterator::~BitSetIterator() = default;

// ---- BitSet_01

void BitSet_01::Append(REC_ID) {
    ThrowInternalError(0x99514, "BRIK_BitSet_01", "brik::BitSet_01::Append", 112, "BitSet_01::Append");
}

void BitSet_01::Remove(REC_ID) {
    ThrowInternalError(0x99514, "BRIK_BitSet_01", "brik::BitSet_01::Remove", 120, "BitSet_01::Remove");
}

void BitSet_01::DoNotCallThisMethod() {
    ThrowInternalError(0x99514, "BRIK_BitSet_01", "brik::BitSet_01::DoNotCallThisMethod", 428, "");
}

u32& BitSet_01::operator()(u32) {
    // One word per thread, so concurrent readers of different sets do not race on it.
    static thread_local u32 sWord = 0;
    sWord = mKind == kAllOnes ? 1 : 0;
    return sWord;
}

smart_ptr<I_Set> BitSet_01::Clone(bool) const { return smart_ptr<I_Set>(new BitSet_01(*this)); }

smart_ptr<I_SetIterator> BitSet_01::MakeNewIterator() const {
    return smart_ptr<I_SetIterator>(new BitSetIterator_01(const_cast<BitSet_01&>(*this)));
}

u32 BitSet_01::CountInRange(REC_ID low, REC_ID high) const {
    if (mKind != kAllOnes || low < 1 || low > mCount || low > high) return 0;
    return std::min(mCount, high) - low + 1;
}

smart_ptr<I_Set> BitSet_01::Union(smart_ptr<I_Set const> other) { return other ? nullptr : Clone(true); }
smart_ptr<I_Set> BitSet_01::Difference(smart_ptr<I_Set const> other) { return other ? nullptr : Clone(true); }
smart_ptr<I_Set> BitSet_01::SymmetricDifference(smart_ptr<I_Set const> other) {
    return other ? nullptr : Clone(true);
}

// ---- BitSetIterator_01

BitSetIterator_01::BitSetIterator_01(BitSet_01& set) : mSet(&set), mKind(set.get_SetKind()) {}
BitSetIterator_01::~BitSetIterator_01() = default;

bool BitSetIterator_01::First() {
    if (mKind == BitSet_01::kEmpty || mSet->get_StoredCount() == 0) return false;
    mPos = 1;
    return true;
}

bool BitSetIterator_01::Last() {
    if (mKind == BitSet_01::kEmpty) return false;
    mPos = mSet->get_StoredCount();
    return mPos > 0;
}

bool BitSetIterator_01::Next() {
    if (mKind == BitSet_01::kEmpty || mPos >= mSet->get_StoredCount()) return false;
    ++mPos;
    return true;
}

bool BitSetIterator_01::Prev() {
    if (mKind == BitSet_01::kEmpty || mPos <= 1) return false;
    --mPos;
    return true;
}

bool BitSetIterator_01::GoTo(u32 position) {
    if (position < 1 || position > mSet->get_StoredCount()) return false;
    mPos = position;
    return true;
}

}  // namespace brik
