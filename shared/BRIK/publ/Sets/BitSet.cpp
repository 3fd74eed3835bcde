#include "Sets/BitSet.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// A new set taking over the vector.
smart_ptr<BitSet> SetOf(Bits&& bits) {
    smart_ptr<BitSet> r(new BitSet(0));
    r->get_Bits().Swap(bits);
    return r;
}

smart_ptr<BitSet> Combine(const BitSet& a, const BitSet& b, simd::BitOp op, i64 from, i64 to) {
    return SetOf(Bits::Combination(a.get_Bits(), b.get_Bits(), op, from, to));
}

// Calls fn(id) for each item of the array set within 1..maximum, in the set's order.
template <class Fn>
void ForEachItemWithin(const ArraySet& items, u32 maximum, Fn fn) {
    for (REC_ID id : items) {
        if (id - 1 < maximum) fn(id);  // id 0 wraps above every maximum
    }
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
    if (!mBits.get_ArrayPtr()) return;
    // Word by word: each word keeps the bits of the items that fall in it, words without items
    // are cleared.
    const u32 max = mBits.get_MaxValue();
    const u32 words = mBits.WordCount();
    u8* bytes = mBits.get_ArrayPtr();
    u32 next = 0;  // first word not yet settled
    u32 count = 0;
    u32 word = 0xFFFFFFFFu;  // word of the mask being gathered
    u32 mask = 0;
    auto settle = [&](u32 w) {
        if (w > next) std::memset(bytes + 4 * static_cast<size_t>(next), 0, 4 * static_cast<size_t>(w - next));
        const u32 kept = mBits.GetWord(w) & mask;
        mBits.PutWord(w, kept);
        count += static_cast<u32>(std::popcount(kept));
        next = w + 1;
    };
    for (REC_ID id : items) {
        if (id == 0) continue;
        if (id > max) break;
        const u32 w = (id - 1) >> 5;
        if (w != word) {
            if (word != 0xFFFFFFFFu) settle(word);
            word = w;
            mask = 0;
        }
        mask |= 1u << ((id - 1) & 31);
    }
    if (word != 0xFFFFFFFFu) settle(word);
    if (words > next) std::memset(bytes + 4 * static_cast<size_t>(next), 0, 4 * static_cast<size_t>(words - next));
    mBits.put_Count_1(count);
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
    i64 fa, la, fb, lb;
    a.get_NonZeroBounds(fa, la);
    b.get_NonZeroBounds(fb, lb);
    return Combine(a, b, simd::BitOp::kOr, std::min(fa, fb), std::max(la, lb));
}

smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    i64 fa, la, fb, lb;
    a.get_NonZeroBounds(fa, la);
    b.get_NonZeroBounds(fb, lb);
    return Combine(a, b, simd::BitOp::kAnd, std::max(fa, fb), std::min(la, lb));
}

smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    if (a.get_MaxValue() == 0 || b.get_MaxValue() == 0) return nullptr;
    i64 fa, la;
    a.get_NonZeroBounds(fa, la);
    return Combine(a, b, simd::BitOp::kAndNot, fa, la);
}

smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_BitSet(const BitSet& a, const BitSet& b) {
    const bool aEmpty = a.get_Count() == 0;
    const bool bEmpty = b.get_Count() == 0;
    if (aEmpty && bEmpty) return nullptr;
    if (aEmpty) return smart_ptr<BitSet>(new BitSet(b));
    if (bEmpty) return smart_ptr<BitSet>(new BitSet(a));
    i64 fa, la, fb, lb;
    a.get_NonZeroBounds(fa, la);
    b.get_NonZeroBounds(fb, lb);
    return Combine(a, b, simd::BitOp::kXor, std::min(fa, fb), std::max(la, lb));
}

// With an array set B: the result is that of the bit-set form with B made into a bit set of A's
// maximum, reached by touching only B's items.

smart_ptr<BitSet> NewBitSet_As_Union_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    smart_ptr<BitSet> r(new BitSet(a));
    Bits& bits = r->get_Bits();
    ForEachItemWithin(b, a.get_MaxValue(), [&bits](REC_ID id) { bits.Append(id); });
    return r;
}

smart_ptr<BitSet> NewBitSet_As_Intersection_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    smart_ptr<BitSet> r(new BitSet(a.get_MaxValue()));
    Bits& bits = r->get_Bits();
    const Bits& in = a.get_Bits();
    if (a.get_Count() != 0)
        ForEachItemWithin(b, a.get_MaxValue(), [&bits, &in](REC_ID id) {
            if (in.Include(id)) bits.Append(id);
        });
    return r;
}

smart_ptr<BitSet> NewBitSet_As_Difference_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    if (a.get_MaxValue() == 0) return nullptr;
    smart_ptr<BitSet> r(new BitSet(a));
    Bits& bits = r->get_Bits();
    ForEachItemWithin(b, a.get_MaxValue(), [&bits](REC_ID id) { bits.Remove(id); });
    return r;
}

smart_ptr<BitSet> NewBitSet_As_SymmetricDifference_BitSet_ArraySet(const BitSet& a, const ArraySet& b) {
    if (!b.get_IsSorted()) {
        // Repeats are not neighbours: let a bit set of B fold them.
        BitSet bits(a.get_MaxValue());
        for (REC_ID id : b) bits.Append(id);
        return NewBitSet_As_SymmetricDifference_BitSet_BitSet(a, bits);
    }
    smart_ptr<BitSet> r(new BitSet(a));
    Bits& bits = r->get_Bits();
    REC_ID last = 0;
    bool any = false;
    ForEachItemWithin(b, a.get_MaxValue(), [&](REC_ID id) {
        if (id == last) return;
        last = id;
        any = true;
        if (bits.Include(id))
            bits.Remove(id);
        else
            bits.Append(id);
    });
    if (!any && a.get_Count() == 0) return nullptr;
    return r;
}

// ---- BitSetIterator

BitSetIterator::BitSetIterator(BitSet& set) : mSet(&set), mCursor(set.get_Bits()) {}
BitSetIterator::~BitSetIterator() = default;

// ---- BitSet_01

void BitSet_01::Append(REC_ID) {
    ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, "BRIK_BitSet_01", "brik::BitSet_01::Append", 112, "BitSet_01::Append");
}

void BitSet_01::Remove(REC_ID) {
    ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, "BRIK_BitSet_01", "brik::BitSet_01::Remove", 120, "BitSet_01::Remove");
}

void BitSet_01::DoNotCallThisMethod() {
    ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, "BRIK_BitSet_01", "brik::BitSet_01::DoNotCallThisMethod", 428, "");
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
