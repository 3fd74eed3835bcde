#include "Sets/ArraySet.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"
#include "Sets/BitSet.h"
#include "System/MemoryMT.h"

namespace brik {

std::atomic<u32> ArraySet::sTotalSize{0};

namespace {

constexpr u64 kParallelBytes = 10000000;

const BitSet* BitsOf(const I_Set* s) {
    return s && s->get_Kind() == BitSet_Kind ? dynamic_cast<const BitSet*>(s) : nullptr;
}
const ArraySet* ArrayOf(const I_Set* s) {
    return s && s->get_Kind() == ArraySet_Kind ? dynamic_cast<const ArraySet*>(s) : nullptr;
}

void CopyIds(REC_ID* to, const REC_ID* from, u64 count) {
    const u64 bytes = count * sizeof(REC_ID);
    if (bytes == 0) return;
    if (bytes >= kParallelBytes && IsGlobalThreadPoolRunning())
        details::memcpy_mt(to, from, bytes);
    else
        std::memcpy(to, from, static_cast<size_t>(bytes));
}

void ZeroIds(REC_ID* to, u64 count) {
    const u64 bytes = count * sizeof(REC_ID);
    if (bytes == 0) return;
    if (bytes > kParallelBytes && IsGlobalThreadPoolRunning())
        details::memset_mt(to, 0, bytes);
    else
        std::memset(to, 0, static_cast<size_t>(bytes));
}

[[noreturn]] void ThrowBadSetInput(const char* where, const char* what) {
    throw xSetError(xSetError::kDefaultCode, where, what);
}

u32 MinCountToUseMT() { return IsGlobalThreadPoolRunning() ? ArraySet::kItemsPerTask : 0xFFFFFFFFu; }

// Writes the positions of the 1 bits in ascending order, at most `limit` of them; returns the end.
REC_ID* PositionsOf(const Bits& bits, REC_ID* out, u64 limit) {
    const u8* p = bits.get_ArrayPtr();
    const u64 bytes = bits.get_BytesInArray();
    REC_ID* const stop = out + limit;
    for (u64 i = 0; i < bytes && out < stop; i += 8) {
        u64 w = 0;
        std::memcpy(&w, p + i, bytes - i >= 8 ? 8 : 4);  // the length is a multiple of 4
        const REC_ID base = static_cast<REC_ID>(i * 8 + 1);
        while (w && out < stop) {
            *out++ = base + static_cast<REC_ID>(std::countr_zero(w));
            w &= w - 1;
        }
    }
    return out;
}

// First position in the sorted run [p, e) whose item is not below v: steps doubling from p,
// then a binary search inside the last step.
const REC_ID* Gallop(const REC_ID* p, const REC_ID* e, REC_ID v) {
    if (p == e || *p >= v) return p;
    const size_t n = static_cast<size_t>(e - p);
    size_t lo = 0;  // p[lo] < v
    size_t step = 1;
    while (lo + step < n && p[lo + step] < v) {
        lo += step;
        step *= 2;
    }
    return std::lower_bound(p + lo + 1, p + std::min(lo + step, n), v);
}

REC_ID* CopyRun(REC_ID* out, const REC_ID* from, const REC_ID* to) {
    const size_t n = static_cast<size_t>(to - from);
    if (n) std::memcpy(out, from, n * sizeof(REC_ID));
    return out + n;
}

// The linear merge: no branch on the items' order, so random interleavings cost no mispredictions.
// Equal items pair off one against one.
template <SetOperation op>
REC_ID* MergeLinear(const REC_ID* a, const REC_ID* ae, const REC_ID* b, const REC_ID* be, REC_ID* out) {
    const size_t na = static_cast<size_t>(ae - a);
    const size_t nb = static_cast<size_t>(be - b);
    size_t i = 0;
    size_t j = 0;
    size_t k = 0;
    while (i < na && j < nb) {
        const REC_ID x = a[i];
        const REC_ID y = b[j];
        const bool takeA = x <= y;
        const bool takeB = y <= x;
        if constexpr (op == kSetUnion || op == kSetSymmetricDifference)
            out[k] = takeA ? x : y;
        else
            out[k] = x;
        if constexpr (op == kSetUnion) k += 1;
        if constexpr (op == kSetIntersection) k += takeA & takeB;
        if constexpr (op == kSetDifference) k += !takeB;
        if constexpr (op == kSetSymmetricDifference) k += takeA != takeB;
        i += takeA;
        j += takeB;
    }
    out += k;
    if constexpr (op != kSetIntersection) out = CopyRun(out, a + i, ae);
    if constexpr (op == kSetUnion || op == kSetSymmetricDifference) out = CopyRun(out, b + j, be);
    return out;
}

// The same result when one side is much smaller than the other: each item of the small side is
// found in the large one by galloping, and the runs of the large side between are copied whole.
template <SetOperation op>
REC_ID* MergeGalloping(const REC_ID* a, const REC_ID* ae, const REC_ID* b, const REC_ID* be, REC_ID* out) {
    const bool aSmall = ae - a < be - b;
    const REC_ID* s = aSmall ? a : b;
    const REC_ID* se = aSmall ? ae : be;
    const REC_ID* l = aSmall ? b : a;
    const REC_ID* const le = aSmall ? be : ae;
    // The large side's items below the current small item go out for union and symmetric
    // difference always, for difference only when the large side is A.
    const bool copyLarge = op == kSetUnion || op == kSetSymmetricDifference || (op == kSetDifference && !aSmall);
    // The small side's unmatched items go out for union and symmetric difference always, for
    // difference only when the small side is A.
    const bool takeSmall = op == kSetUnion || op == kSetSymmetricDifference || (op == kSetDifference && aSmall);
    for (; s != se; ++s) {
        const REC_ID v = *s;
        const REC_ID* q = Gallop(l, le, v);
        if (copyLarge) out = CopyRun(out, l, q);
        if (q != le && *q == v) {
            if (op == kSetUnion || op == kSetIntersection) *out++ = v;
            l = q + 1;
        } else {
            if (takeSmall) *out++ = v;
            l = q;
        }
    }
    if (copyLarge) out = CopyRun(out, l, le);
    return out;
}

template <SetOperation op>
REC_ID* MergeRuns(const REC_ID* a, const REC_ID* ae, const REC_ID* b, const REC_ID* be, REC_ID* out) {
    // Galloping pays once the large side is this many times the small one.
    constexpr u64 kGallopRatio = 32;
    const u64 na = static_cast<u64>(ae - a);
    const u64 nb = static_cast<u64>(be - b);
    if (na * kGallopRatio < nb || nb * kGallopRatio < na) return MergeGalloping<op>(a, ae, b, be, out);
    return MergeLinear<op>(a, ae, b, be, out);
}

}  // namespace

// ---- construction

ArraySet::ArraySet(u32 capacity) { InitSelf(capacity); }

ArraySet::ArraySet(const ArraySet& other) : Set(other) { InitSelfWithArraySet(other); }

ArraySet::ArraySet(ArraySet&& other) noexcept
    : Set(other), mBegin(other.mBegin), mEnd(other.mEnd), mEndOfRoom(other.mEndOfRoom), mSorted(other.mSorted) {
    other.mBegin = other.mEnd = other.mEndOfRoom = nullptr;
    other.mSorted = false;
}

ArraySet::ArraySet(const BitSet& bits, u32 maxCount) { InitSelfWithBitSet(bits, maxCount); }

ArraySet::ArraySet(smart_ptr<I_Set const> source, u32 maxCount) {
    if (!source) {
        InitSelf(0);
    } else if (const BitSet* b = BitsOf(source.get())) {
        InitSelfWithBitSet(*b, maxCount);
    } else if (const ArraySet* a = ArrayOf(source.get())) {
        InitSelfWithArraySet(*a);
    } else {
        InitSelf(0);
        mSorted = false;
    }
}

ArraySet::~ArraySet() { Release_Storage(); }

ArraySet& ArraySet::operator=(const ArraySet& other) {
    if (this != &other) InitSelfWithArraySet(other);
    return *this;
}

ArraySet& ArraySet::operator=(ArraySet&& other) noexcept {
    if (this != &other) {
        Release_Storage();
        mBegin = other.mBegin;
        mEnd = other.mEnd;
        mEndOfRoom = other.mEndOfRoom;
        mSorted = other.mSorted;
        other.mBegin = other.mEnd = other.mEndOfRoom = nullptr;
        other.mSorted = false;
    }
    return *this;
}

void ArraySet::Release_Storage() {
    if (mBegin) {
        sTotalSize.fetch_sub(4 * get_MaxCount());
        delete[] mBegin;
    }
    mBegin = mEnd = mEndOfRoom = nullptr;
}

void ArraySet::InitSelf(u32 capacity) {
    Release_Storage();
    if (capacity) {
        mBegin = new REC_ID[capacity];
        mEnd = mBegin;
        mEndOfRoom = mBegin + capacity;
        sTotalSize.fetch_add(4 * capacity);
    }
    mSorted = true;
}

void ArraySet::InitSelfWithArraySet(const ArraySet& other) {
    const u32 n = other.get_Count();
    InitSelf(n);
    CopyIds(mBegin, other.mBegin, n);
    mEnd = mBegin + n;
    mSorted = other.mSorted;
}

void ArraySet::InitSelfWithBitSet(const BitSet& bits, u32 maxCount) {
    const u32 count = bits.get_Count();
    InitSelf(count);
    const u32 take = std::min(maxCount, count);
    if (take == 0) return;
    if (count == bits.get_MaxValue()) {
        InitSelf_BySeq_1N(take);
        return;
    }
    mEnd = PositionsOf(bits.get_Bits(), mBegin, take);
    mSorted = true;
}

void ArraySet::InitSelf_BySeq_1N(u32 n) {
    if (get_MaxCount() < n) InitSelf(n);
    const u32 chunk = MinCountToUseMT();
    if (n < chunk) {
        for (u32 i = 0; i < n; ++i) mBegin[i] = i + 1;
    } else {
        REC_ID* base = mBegin;
        details::RunChunks_mt(n, chunk, [base](u64 offset, u64 length) {
            for (u64 i = offset; i < offset + length; ++i) base[i] = static_cast<REC_ID>(i + 1);
            return 0;
        });
    }
    mEnd = mBegin + n;
    mSorted = true;
}

smart_ptr<I_Set> ArraySet::Clone(bool withItems) const {
    if (withItems) return smart_ptr<I_Set>(new ArraySet(*this));
    return smart_ptr<I_Set>(new ArraySet(get_MaxCount()));
}

smart_ptr<I_SetIterator> ArraySet::MakeNewIterator() const {
    return smart_ptr<I_SetIterator>(new ArraySetIterator(*this));
}

// ---- room

void ArraySet::Grow(u32 capacity) {
    const u32 count = get_Count();
    if (capacity < count) capacity = count;
    REC_ID* fresh = capacity ? new REC_ID[capacity] : nullptr;
    CopyIds(fresh, mBegin, count);
    const bool sorted = mSorted;
    Release_Storage();
    mBegin = fresh;
    mEnd = fresh + count;
    mEndOfRoom = fresh + capacity;
    if (capacity) sTotalSize.fetch_add(4 * capacity);
    mSorted = sorted;
}

void ArraySet::EnsureRoomFor(u64 more) {
    const u64 need = static_cast<u64>(get_Count()) + more;
    if (need > 0xFFFFFFFFull) throw xInternalError(ERR_INTERNAL_ERROR, "ArraySet", "storage overflow");
    if (need > get_MaxCount()) Grow(static_cast<u32>(need));
}

void ArraySet::Resize(u32 capacity) {
    if (capacity == 0) {
        Release_Storage();
        return;
    }
    const u32 keep = std::min(get_Count(), capacity);
    REC_ID* fresh = new REC_ID[capacity];
    CopyIds(fresh, mBegin, keep);
    ZeroIds(fresh + keep, capacity - keep);
    const bool sorted = mSorted;
    Release_Storage();
    mBegin = fresh;
    mEnd = fresh + keep;
    mEndOfRoom = fresh + capacity;
    sTotalSize.fetch_add(4 * capacity);
    mSorted = sorted;
}

void ArraySet::Tune(u32 limit) {
    if (mEnd != mEndOfRoom) return;
    const u32 cap = get_MaxCount();
    const u64 target = cap == 0 ? std::min<u64>(10, limit) : std::min<u64>(2ull * cap, limit);
    if (target > cap) Grow(static_cast<u32>(target));
}

// ---- changing items

void ArraySet::Append(REC_ID id) {
    if (mEnd == mEndOfRoom) {
        const u32 cap = get_MaxCount();
        if (cap == 0xFFFFFFFFu) throw xInternalError(ERR_INTERNAL_ERROR, "ArraySet", "storage overflow");
        const u64 twice = 2ull * cap;
        Grow(cap == 0 ? 100 : (twice > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(twice)));
    }
    if (mEnd != mBegin && id < mEnd[-1]) mSorted = false;
    *mEnd++ = id;
}

void ArraySet::AppendItems(REC_ID const* items, u32 n) {
    if (!items || n == 0) return;
    if (static_cast<u64>(get_Count()) + n >= get_MaxCount()) EnsureRoomFor(n);
    CopyIds(mEnd, items, n);
    mEnd += n;
    mSorted = false;
}

void ArraySet::AppendItemsReverse(REC_ID const* items, u32 n) {
    if (!items || n == 0) return;
    if (static_cast<u64>(get_Count()) + n >= get_MaxCount()) EnsureRoomFor(n);
    for (u32 i = n; i-- > 0;) *mEnd++ = items[i];
    mSorted = false;
}

void ArraySet::AppendSorted_123(REC_ID* first, REC_ID* last) {
    if (!first || !last || last <= first) return;
    const u64 n = static_cast<u64>(last - first);
    EnsureRoomFor(n);
    CopyIds(mEnd, first, n);
    mEnd += n;
}

void ArraySet::AppendSortedRange(REC_ID const* first, REC_ID const* last) {
    if (first && last && last > first) {
        const u64 n = static_cast<u64>(last - first);
        EnsureRoomFor(n);
        CopyIds(mEnd, first, n);
        mEnd += n;
    }
    mSorted = true;
}

void ArraySet::AppendSorted_321(REC_ID* before, REC_ID* lastItem) {
    if (!before || !lastItem || lastItem <= before) return;
    EnsureRoomFor(static_cast<u64>(lastItem - before));
    for (REC_ID* p = lastItem; p > before; --p) *mEnd++ = *p;
}

void ArraySet::AppendBitSetPositions(const BitSet& bits) {
    EnsureRoomFor(bits.get_Count());
    mEnd = PositionsOf(bits.get_Bits(), mEnd, static_cast<u64>(mEndOfRoom - mEnd));
}

void ArraySet::SetItemsInRange(REC_ID low, REC_ID high) {
    if (high < low) return;
    const u64 n = static_cast<u64>(high) - low + 1;
    EnsureRoomFor(n);
    if (mEnd != mBegin && low < mEnd[-1]) mSorted = false;
    for (u64 i = 0; i < n; ++i) *mEnd++ = static_cast<REC_ID>(low + i);
}

void ArraySet::InsertItem(u32 index, REC_ID id) {
    const u32 count = get_Count();
    if (index > count) index = count;
    if (mEnd == mEndOfRoom) EnsureRoomFor(1);
    std::memmove(mBegin + index + 1, mBegin + index, (count - index) * sizeof(REC_ID));
    mBegin[index] = id;
    ++mEnd;
    mSorted = false;
}

void ArraySet::RemoveAt(u32 position, u32 n) {
    const u32 count = get_Count();
    if (position < 1 || position > count || n == 0) return;
    const u32 start = position - 1;
    if (n > count - start) n = count - start;
    std::memmove(mBegin + start, mBegin + start + n, (count - start - n) * sizeof(REC_ID));
    mEnd -= n;
    if (mEnd == mBegin) mSorted = true;
}

void ArraySet::Remove(REC_ID id) {
    const REC_ID* p = FindItem(id);
    if (!p) return;
    RemoveAt(static_cast<u32>(p - mBegin) + 1, 1);
}

void ArraySet::SetItemsCount(u32 n) {
    if (n > get_MaxCount()) ThrowBadSetInput("ArraySet::SetItemsCount", "count beyond the room");
    mEnd = mBegin + n;
    mSorted = false;
}

void ArraySet::CommitAfterAppend(u32 n) {
    if (static_cast<u64>(get_Count()) + n > get_MaxCount())
        ThrowBadSetInput("ArraySet::CommitAfterAppend", "count beyond the room");
    mEnd += n;
    mSorted = false;
}

void ArraySet::Sort() {
    if (mSorted || mBegin == mEnd) return;
    std::sort(mBegin, mEnd);
    mSorted = true;
}

// ---- reading

const REC_ID* ArraySet::FindItem(REC_ID id) const {
    if (mBegin == mEnd) return nullptr;
    if (mSorted) {
        const REC_ID* p = std::lower_bound(mBegin, mEnd, id);
        return p != mEnd && *p == id ? p : nullptr;
    }
    return FindItem_NotSorted(id);
}

const REC_ID* ArraySet::FindItem_NotSorted(REC_ID id) const {
    const u32 count = get_Count();
    if (count <= MinCountToUseMT()) {
        const REC_ID* p = std::find(static_cast<const REC_ID*>(mBegin), static_cast<const REC_ID*>(mEnd), id);
        return p != mEnd ? p : nullptr;
    }
    // Chunks on the pool; a chunk that starts after another has found the id returns at once.
    std::atomic<const REC_ID*> found{nullptr};
    const REC_ID* base = mBegin;
    details::RunChunks_mt(count, kItemsPerTask, [&found, base, id](u64 offset, u64 length) {
        if (found.load()) return 0;
        const REC_ID* first = base + offset;
        const REC_ID* last = first + length;
        const REC_ID* p = std::find(first, last, id);
        if (p != last) {
            const REC_ID* expected = nullptr;
            found.compare_exchange_strong(expected, p);
        }
        return 0;
    });
    return found.load();
}

bool ArraySet::Include(REC_ID id) const { return FindItem(id) != nullptr; }

u32 ArraySet::FindIndex(REC_ID id, u32 from, u32 to) const {
    const u32 count = get_Count();
    if (count == 0) return 0;
    if (from == 0) from = 1;
    if (to == 0 || to > count) to = count;
    if (from > to) return 0;
    const REC_ID* first = mBegin + (from - 1);
    const REC_ID* last = mBegin + to;
    const REC_ID* p;
    if (mSorted) {
        p = std::lower_bound(first, last, id);
        if (p == last || *p != id) return 0;
    } else {
        p = std::find(first, last, id);
        if (p == last) return 0;
    }
    return static_cast<u32>(p - first) + 1;
}

u32 ArraySet::CountInRange(REC_ID low, REC_ID high) const {
    if (mBegin == mEnd || high < low) return 0;
    if (mSorted)
        return static_cast<u32>(std::upper_bound(mBegin, mEnd, high) - std::lower_bound(mBegin, mEnd, low));
    return static_cast<u32>(std::count_if(static_cast<const REC_ID*>(mBegin), static_cast<const REC_ID*>(mEnd),
                                          [&](REC_ID x) { return x >= low && x <= high; }));
}

smart_ptr<I_Set> ArraySet::Subset(u32 fromPosition, u32 toPosition) const {
    const u32 count = get_Count();
    if (toPosition > count) toPosition = count;  // never read past the items
    if (fromPosition == 0 || fromPosition > toPosition) return smart_ptr<I_Set>(new ArraySet(0));
    smart_ptr<ArraySet> r(new ArraySet(toPosition - fromPosition + 1));
    for (u32 p = fromPosition; p <= toPosition; ++p) r->Append(mBegin[p - 1]);
    return r;
}

bool ArraySet::IsEqual(smart_ptr<I_Set const> other) const {
    if (const BitSet* b = BitsOf(other.get())) return IsEqual(*b);
    if (const ArraySet* a = ArrayOf(other.get())) return IsEqual(*a);
    return false;
}

bool ArraySet::IsEqual(const BitSet& bits) const {
    if (mBegin == mEnd) return true;
    if (bits.get_Count() == 0) return false;
    for (const REC_ID* p = mBegin; p != mEnd; ++p) {
        if (!bits.Include(*p)) return false;
    }
    return true;
}

bool ArraySet::IsEqual(const ArraySet& other) const {
    if (get_Count() != other.get_Count()) return false;
    if (mSorted && other.mSorted) return std::equal(static_cast<const REC_ID*>(mBegin), static_cast<const REC_ID*>(mEnd), other.mBegin);
    std::vector<REC_ID> a(static_cast<const REC_ID*>(mBegin), static_cast<const REC_ID*>(mEnd));
    std::vector<REC_ID> b(static_cast<const REC_ID*>(other.mBegin), static_cast<const REC_ID*>(other.mEnd));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// ---- merging

smart_ptr<ArraySet> ArraySet::Merge(ArraySet* other, SetOperation op) {
    if (!other) return op == kSetIntersection ? nullptr : smart_ptr<ArraySet>(new ArraySet(*this));
    Sort();
    other->Sort();
    const u32 na = get_Count();
    const u32 nb = other->get_Count();
    u64 room = 0;
    switch (op) {
        case kSetUnion:
        case kSetSymmetricDifference: room = static_cast<u64>(na) + nb; break;
        case kSetIntersection: room = std::min(na, nb); break;
        case kSetDifference: room = na; break;
    }
    if (room > 0xFFFFFFFFull) throw xInternalError(ERR_INTERNAL_ERROR, "ArraySet", "storage overflow");
    smart_ptr<ArraySet> r(new ArraySet(static_cast<u32>(room)));
    const REC_ID* a = mBegin;
    const REC_ID* ae = mEnd;
    const REC_ID* b = other->mBegin;
    const REC_ID* be = other->mEnd;
    REC_ID* out = r->mBegin;
    switch (op) {
        case kSetUnion: out = MergeRuns<kSetUnion>(a, ae, b, be, out); break;
        case kSetIntersection: out = MergeRuns<kSetIntersection>(a, ae, b, be, out); break;
        case kSetDifference: out = MergeRuns<kSetDifference>(a, ae, b, be, out); break;
        case kSetSymmetricDifference: out = MergeRuns<kSetSymmetricDifference>(a, ae, b, be, out); break;
    }
    r->mEnd = out;
    r->mSorted = true;
    if (r->mEnd == r->mBegin) return nullptr;
    return r;
}

smart_ptr<ArraySet> ArraySet::UnionWithArraySet(ArraySet* other) { return Merge(other, kSetUnion); }
smart_ptr<ArraySet> ArraySet::IntersectionWithArraySet(ArraySet* other) { return Merge(other, kSetIntersection); }
smart_ptr<ArraySet> ArraySet::DifferenceWithArraySet(ArraySet* other) { return Merge(other, kSetDifference); }
smart_ptr<ArraySet> ArraySet::SymmetricDifferenceWithArraySet(ArraySet* other) {
    return Merge(other, kSetSymmetricDifference);
}

smart_ptr<ArraySet> ArraySet::MakeOperation(smart_ptr<ArraySet> a, SetOperation op, smart_ptr<ArraySet> b) {
    if (!a) return nullptr;
    switch (op) {
        case kSetIntersection: return a->IntersectionWithArraySet(b.get());
        case kSetUnion: return a->UnionWithArraySet(b.get());
        case kSetDifference: return a->DifferenceWithArraySet(b.get());
        case kSetSymmetricDifference: return a->SymmetricDifferenceWithArraySet(b.get());
    }
    return nullptr;
}

// ---- algebra through I_Set

namespace {

smart_ptr<I_Set> ArrayOfBits(smart_ptr<BitSet> bits) {
    if (!bits) return nullptr;
    return smart_ptr<I_Set>(new ArraySet(*bits, 0xFFFFFFFFu));
}

// Writes each distinct id of the sorted run [first, last) (ids 1 to the bit array's maximum) whose
// bit equals `set`; returns the end. No branch on the bits.
REC_ID* TakeIfBitSet(const REC_ID* first, const REC_ID* last, const u8* bits, REC_ID* out, bool set) {
    const u32 want = set ? 1u : 0u;
    REC_ID previous = 0;
    for (const REC_ID* p = first; p != last; ++p) {
        const REC_ID x = *p;
        const u32 bit = (bits[(x - 1) >> 3] >> ((x - 1) & 7)) & 1u;
        *out = x;
        out += (bit == want) & (x != previous);
        previous = x;
    }
    return out;
}

BitSet BitsOfArray(const ArraySet& a, u32 maximum) {
    BitSet bits(maximum);
    for (REC_ID id : a) bits.Append(id);
    return bits;
}

}  // namespace

std::pair<const REC_ID*, const REC_ID*> ArraySet::IdsWithin(REC_ID maximum) const {
    const REC_ID* first = std::upper_bound(static_cast<const REC_ID*>(mBegin), static_cast<const REC_ID*>(mEnd), 0u);
    return {first, std::upper_bound(first, static_cast<const REC_ID*>(mEnd), maximum)};
}

smart_ptr<I_Set> ArraySet::Union(smart_ptr<I_Set const> other) {
    if (!other) return Clone(true);
    if (const BitSet* b = BitsOf(other.get())) return ArrayOfBits(NewBitSet_As_Union_BitSet_ArraySet(*b, *this));
    if (const ArraySet* a = ArrayOf(other.get())) return UnionWithArraySet(const_cast<ArraySet*>(a));
    return nullptr;
}

smart_ptr<I_Set> ArraySet::Intersection(smart_ptr<I_Set const> other) {
    if (!other) return nullptr;
    if (const BitSet* b = BitsOf(other.get())) {
        // Each distinct id of this set (sorted in place, as by the merge) whose bit is set.
        Sort();
        if (get_Count() == 0 || b->get_Count() == 0) return nullptr;
        const auto [first, last] = IdsWithin(b->get_MaxValue());
        smart_ptr<ArraySet> r(new ArraySet(static_cast<u32>(last - first)));
        r->mEnd = TakeIfBitSet(first, last, b->get_ArrayPtr(), r->mBegin, true);
        if (r->mEnd == r->mBegin) return nullptr;
        return r;
    }
    if (const ArraySet* a = ArrayOf(other.get())) return IntersectionWithArraySet(const_cast<ArraySet*>(a));
    return nullptr;
}

smart_ptr<I_Set> ArraySet::Difference(smart_ptr<I_Set const> other) {
    if (!other) return Clone(true);
    if (const BitSet* b = BitsOf(other.get())) {
        if (!mSorted) {
            // Unsorted (and left so): a bit set of this set folds repeats and orders the ids.
            BitSet bits = BitsOfArray(*this, b->get_MaxValue());
            bits.DifferenceInPlace(*b);
            return smart_ptr<I_Set>(new ArraySet(bits, 0xFFFFFFFFu));
        }
        // Each distinct id of this set within the other's maximum whose bit is clear.
        const auto [first, last] = IdsWithin(b->get_MaxValue());
        smart_ptr<ArraySet> r(new ArraySet(static_cast<u32>(last - first)));
        r->mEnd = TakeIfBitSet(first, last, b->get_ArrayPtr(), r->mBegin, false);
        return r;
    }
    if (const ArraySet* a = ArrayOf(other.get())) return DifferenceWithArraySet(const_cast<ArraySet*>(a));
    return nullptr;
}

smart_ptr<I_Set> ArraySet::SymmetricDifference(smart_ptr<I_Set const> other) {
    if (!other) return Clone(true);
    if (const BitSet* b = BitsOf(other.get()))
        return ArrayOfBits(NewBitSet_As_SymmetricDifference_BitSet_ArraySet(*b, *this));
    if (const ArraySet* a = ArrayOf(other.get()))
        return SymmetricDifferenceWithArraySet(const_cast<ArraySet*>(a));
    return nullptr;
}

void ArraySet::TakeResult(smart_ptr<I_Set> result) {
    const ArraySet* a = ArrayOf(result.get());
    if (a)
        *this = *a;
    else
        Resize(0);
}

void ArraySet::UnionInPlace(smart_ptr<I_Set const> other) {
    if (other) TakeResult(Union(other));
}

void ArraySet::IntersectionInPlace(smart_ptr<I_Set const> other) {
    if (!other)
        Resize(0);
    else
        TakeResult(Intersection(other));
}

void ArraySet::DifferenceInPlace(smart_ptr<I_Set const> other) {
    if (other) TakeResult(Difference(other));
}

void ArraySet::SymmetricDifferenceInPlace(smart_ptr<I_Set const> other) {
    if (other) TakeResult(SymmetricDifference(other));
}

// ---- wire form

void ArraySet::To(I_PacketSnd* packet, bool) const {
    ItemCountGuard items(packet);
    packet->put_ULongParam(ArraySet_Kind);
    if (!mBegin) {
        packet->put_ULongParam(0);
        return;
    }
    packet->put_ULongParam(4 * get_MaxCount());
    const u32 itemBytes = 4 * get_Count();
    packet->put_ULongParam(itemBytes);
    if (itemBytes) {
        packet->put_BinaryParam(mBegin, itemBytes);
        packet->put_ByteParam(mSorted ? 1 : 0);
    }
}

void ArraySet::From(I_PacketRcv* packet, bool) {
    Release_Storage();
    mSorted = true;
    const u32 capacityBytes = packet->get_ULongParam();
    if (capacityBytes == 0) return;
    if (capacityBytes % 4 != 0) ThrowBadSetInput("ArraySet::From", "capacity not a whole number of ids");
    InitSelf(capacityBytes / 4);
    const u32 itemBytes = packet->get_ULongParam();
    if (itemBytes == 0) return;
    if (itemBytes % 4 != 0 || itemBytes > capacityBytes)
        ThrowBadSetInput("ArraySet::From", "item bytes beyond the capacity");
    packet->get_BinaryParam(mBegin, itemBytes);
    mEnd = mBegin + itemBytes / 4;
    mSorted = packet->get_ByteParam() != 0;
}

// ---- free functions

smart_ptr<ArraySet> CopyItemsExcept(smart_ptr<ArraySet> source, smart_ptr<I_Set> rows, u32 columns, u32 rowCount) {
    if (columns == 0) columns = 1;
    if (rowCount == 0xFFFFFFFFu) rowCount = rows ? rows->get_Count() : 0;
    const u64 room = static_cast<u64>(rowCount) * columns;
    if (room > 0xFFFFFFFFull) throw xInternalError(ERR_INTERNAL_ERROR, "ArraySet", "storage overflow");
    smart_ptr<ArraySet> result(new ArraySet(static_cast<u32>(room)));
    if (!rows || !source) return result;
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    if (!it) return result;
    const u32 sourceRows = source->get_Count() / columns;
    REC_ID* out = result->begin();
    u32 copied = 0;
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        if (r > sourceRows) ThrowBadSetInput("CopyItemsExcept", "row beyond the source");
        if (copied >= rowCount) ThrowBadSetInput("CopyItemsExcept", "more rows than the row count");
        std::memcpy(out, source->begin() + static_cast<u64>(r - 1) * columns, columns * sizeof(REC_ID));
        out += columns;
        ++copied;
    }
    if (copied > 0) result->SetItemsCount(copied * columns);
    return result;
}

smart_ptr<ArraySet> RemoveItemsExcept(smart_ptr<ArraySet> source, smart_ptr<I_Set> rows, u32 columns) {
    if (!source) return nullptr;
    if (!rows || rows->get_Count() == 0) {
        source->Resize(0);
        return source;
    }
    const u32 n = rows->get_Count();
    if (n == source->get_Count()) return source;
    return CopyItemsExcept(source, rows, columns, n);
}

void Append(smart_ptr<ArraySet> target, smart_ptr<ArraySet> source) {
    if (!target || !source) return;
    const u32 n = source->get_Count();
    // By position: the target may be the source itself, whose storage moves as it grows.
    for (u32 i = 1; i <= n; ++i) target->Append((*source)(i));
}

// ---- iterator

ArraySetIterator::ArraySetIterator(const ArraySet& set) : mSet(&set), mCurrent(set.begin()) {
    if (set.get_IsEmpty()) mCurrent = nullptr;
}

ArraySetIterator::~ArraySetIterator() = default;

void ArraySetIterator::ReadRow(REC_ID* out) const {
    if (!mCurrent || !out) return;
    std::memcpy(out, mCurrent, mColumns * sizeof(REC_ID));
}

bool ArraySetIterator::First() {
    if (!mSet || mSet->get_Count() < mColumns) return false;
    mCurrent = mSet->begin();
    return true;
}

bool ArraySetIterator::Last() {
    if (!mSet || mSet->get_Count() < mColumns) return false;
    mCurrent = mSet->end() - mColumns;
    return true;
}

bool ArraySetIterator::Next() {
    if (!mSet || !mCurrent) return false;
    const REC_ID* next = mCurrent + mColumns;
    if (mSet->end() - next < static_cast<std::ptrdiff_t>(mColumns)) return false;
    mCurrent = next;
    return true;
}

bool ArraySetIterator::Prev() {
    if (!mSet || !mCurrent) return false;
    if (mCurrent - mSet->begin() < static_cast<std::ptrdiff_t>(mColumns)) return false;
    mCurrent -= mColumns;
    return true;
}

bool ArraySetIterator::GoTo(u32 row) {
    if (!mSet || row < 1 || row > mSet->get_Count() / mColumns) {
        mCurrent = nullptr;
        return false;
    }
    mCurrent = mSet->begin() + static_cast<u64>(row - 1) * mColumns;
    return true;
}

}  // namespace brik
