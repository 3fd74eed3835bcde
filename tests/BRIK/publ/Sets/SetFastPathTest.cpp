// The word-at-a-time, vector and merge paths of the sets against the plain definitions on sorted
// vectors: random ids plus ids at 1, at the maximum and at 32- and 64-bit word edges, empty and
// full sets, operands whose maxima differ, repeated and out-of-range array items; on one thread
// and with the pool running (arrays above 100,000 bytes, 800,000 ids, share their passes with
// the pool).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "SetTestHelpers.h"

namespace brik {
namespace {

using testing::TestPool;
using Ref = std::vector<REC_ID>;  // sorted; repeats only where an array set may hold them

Ref RandomIds(std::mt19937& rng, u32 maximum, u32 count) {
    Ref v;
    if (maximum == 0) return v;
    std::uniform_int_distribution<u32> pick(1, maximum);
    for (u32 i = 0; i < count; ++i) v.push_back(pick(rng));
    const i64 m = maximum;
    for (i64 edge : {i64{1}, i64{31}, i64{32}, i64{33}, i64{63}, i64{64}, i64{65}, i64{96}, i64{97}, m - 32, m - 1, m})
        if (edge >= 1 && edge <= maximum && (rng() & 1)) v.push_back(static_cast<REC_ID>(edge));
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

Ref Within(const Ref& ids, u32 maximum) {
    Ref r;
    for (REC_ID id : ids)
        if (id >= 1 && id <= maximum) r.push_back(id);
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

enum Op { kUnion, kIntersection, kDifference, kSymmetric };
const char* const kOpNames[] = {"union", "intersection", "difference", "symmetric difference"};

// The multiset forms of the std algorithms are exactly the one-against-one pairing of the merges.
Ref Expected(const Ref& a, const Ref& b, Op op) {
    Ref r;
    auto out = std::back_inserter(r);
    switch (op) {
        case kUnion: std::set_union(a.begin(), a.end(), b.begin(), b.end(), out); break;
        case kIntersection: std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), out); break;
        case kDifference: std::set_difference(a.begin(), a.end(), b.begin(), b.end(), out); break;
        case kSymmetric: std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), out); break;
    }
    return r;
}

smart_ptr<BitSet> BitsOf(const Ref& ids, u32 maximum) {
    smart_ptr<BitSet> s(new BitSet(maximum));
    for (REC_ID id : ids) s->Append(id);
    return s;
}

// Every 1 bit of the whole array, padding included, read byte by byte.
Ref RawIds(const Bits& b) {
    Ref r;
    const u8* p = b.get_ArrayPtr();
    for (u32 i = 0; i < b.get_BytesInArray(); ++i)
        if (p[i])
            for (u32 k = 0; k < 8; ++k)
                if (p[i] & (1u << k)) r.push_back(i * 8 + k + 1);
    return r;
}

// The set holds exactly `want` under `maximum`, nothing above it, and its count agrees.
void ExpectBits(const BitSet* s, u32 maximum, const Ref& want, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_MaxValue(), maximum);
    EXPECT_EQ(s->get_BytesInArray(), Bits::ByteLengthFor(maximum));
    EXPECT_EQ(RawIds(s->get_Bits()), want);
    EXPECT_EQ(s->get_Count(), want.size());
}

std::vector<REC_ID> Items(const I_Set* s) {
    if (!s) return {};
    const ArraySet* a = dynamic_cast<const ArraySet*>(s);
    if (!a) {
        ADD_FAILURE() << "not an array set";
        return {};
    }
    return std::vector<REC_ID>(a->begin(), a->end());
}

// An array set of the ids in random order, some repeated, with 0 and ids above the maximum mixed
// in when `stray` is set.
smart_ptr<ArraySet> ArrayOf(const Ref& ids, std::mt19937& rng, bool repeats, bool stray, u32 maximum) {
    std::vector<REC_ID> v(ids.begin(), ids.end());
    if (repeats)
        for (size_t i = 0; i < ids.size(); i += 3) v.push_back(ids[i]);
    if (stray) {
        v.push_back(0);
        v.push_back(maximum + 1);
        v.push_back(maximum + 40);
    }
    std::shuffle(v.begin(), v.end(), rng);
    smart_ptr<ArraySet> s(new ArraySet(static_cast<u32>(v.size())));
    for (REC_ID id : v) s->Append(id);
    return s;
}

Ref SortedItems(const ArraySet& s) {
    Ref v(s.begin(), s.end());
    std::sort(v.begin(), v.end());
    return v;
}

// ---- bit set with bit set, counts and searches

void CheckBitsWithBits(const Ref& a, u32 maxA, const Ref& b, u32 maxB) {
    smart_ptr<BitSet> A = BitsOf(a, maxA), B = BitsOf(b, maxB);
    const u32 maxR = std::max(maxA, maxB);
    for (Op op : {kUnion, kIntersection, kDifference, kSymmetric}) {
        SCOPED_TRACE(kOpNames[op]);
        const Ref want = Expected(a, b, op);
        smart_ptr<BitSet> r;
        switch (op) {
            case kUnion: r = NewBitSet_As_Union_BitSet_BitSet(*A, *B); break;
            case kIntersection: r = NewBitSet_As_Intersection_BitSet_BitSet(*A, *B); break;
            case kDifference: r = NewBitSet_As_Difference_BitSet_BitSet(*A, *B); break;
            case kSymmetric: r = NewBitSet_As_SymmetricDifference_BitSet_BitSet(*A, *B); break;
        }
        if (op == kDifference && (maxA == 0 || maxB == 0)) {
            EXPECT_EQ(r.get(), nullptr);
        } else if (op == kSymmetric && a.empty() && b.empty()) {
            EXPECT_EQ(r.get(), nullptr);
        } else if (op == kSymmetric && (a.empty() || b.empty())) {
            ExpectBits(r.get(), a.empty() ? maxB : maxA, want, "copy of the non-empty one");
        } else {
            ExpectBits(r.get(), maxR, want, "new set");
        }

        // In place: this set's maximum stays, the other's ids above it do not come in.
        smart_ptr<BitSet> T = BitsOf(a, maxA);
        switch (op) {
            case kUnion: T->UnionInPlace(*B); break;
            case kIntersection: T->IntersectionInPlace(*B); break;
            case kDifference: T->DifferenceInPlace(*B); break;
            case kSymmetric: T->SymmetricDifferenceInPlace(*B); break;
        }
        ExpectBits(T.get(), maxA, Within(want, maxA), "in place");
    }
}

void CheckCountsAndSearches(const Ref& a, u32 maximum, std::mt19937& rng) {
    smart_ptr<BitSet> A = BitsOf(a, maximum);
    EXPECT_EQ(A->CountBits_1(), a.size());
    i64 first, last;
    A->get_NonZeroBounds(first, last);
    const i64 words = A->get_BytesInArray() / 4;
    if (a.empty()) {
        EXPECT_EQ(first, words);
        EXPECT_EQ(last, words - 1);
    } else {
        EXPECT_EQ(first, (a.front() - 1) / 32);
        EXPECT_EQ(last, (a.back() - 1) / 32);
    }
    EXPECT_EQ(A->get_Bits().FindFirst_1_Bit(), a.empty() ? 0u : a.front());
    if (maximum == 0) return;

    std::uniform_int_distribution<u32> pick(1, maximum);
    for (int i = 0; i < 40; ++i) {
        if (!a.empty()) {
            const u32 n = 1 + static_cast<u32>(rng() % a.size());
            EXPECT_EQ(A->FindNth_1_Bit(n), a[n - 1]) << "n " << n;
        }
        u32 lo = pick(rng), hi = pick(rng);
        if (lo > hi) std::swap(lo, hi);
        const u32 inRange = static_cast<u32>(std::upper_bound(a.begin(), a.end(), hi) - std::lower_bound(a.begin(), a.end(), lo));
        EXPECT_EQ(A->CountInRange(lo, hi), inRange) << lo << ".." << hi;
    }
    EXPECT_EQ(A->FindNth_1_Bit(static_cast<u32>(a.size()) + 1), 0u);

    // Next and previous 1 and 0 bits from random places, the edges among them.
    auto member = [&a](u32 p) { return std::binary_search(a.begin(), a.end(), p); };
    std::vector<u32> starts = {1, maximum};
    for (u32 p : {31u, 32u, 33u, 64u, 65u})
        if (p <= maximum) starts.push_back(p);
    for (int i = 0; i < 30; ++i) starts.push_back(pick(rng));
    BitsIterator_RO cursor(A->get_Bits());
    for (u32 p : starts) {
        for (bool one : {true, false}) {
            u32 next = 0, prev = 0;
            for (u32 q = p + 1; q <= maximum && q <= p + 200000 && !next; ++q)
                if (member(q) == one) next = q;
            for (u32 q = p - 1; q >= 1 && q + 200000 >= p && !prev; --q)
                if (member(q) == one) prev = q;
            ASSERT_TRUE(cursor.GoToBit(p));
            const bool up = one ? cursor.NextBit_1() : cursor.NextBit_0();
            if (next) {
                EXPECT_TRUE(up) << "from " << p << " one " << one;
                EXPECT_EQ(cursor.GetPosition(), next) << "from " << p << " one " << one;
            } else if (p + 200000 >= maximum) {
                EXPECT_FALSE(up) << "from " << p << " one " << one;
            }
            ASSERT_TRUE(cursor.GoToBit(p));
            const bool down = one ? cursor.PrevBit_1() : cursor.PrevBit_0();
            if (prev) {
                EXPECT_TRUE(down) << "from " << p << " one " << one;
                EXPECT_EQ(cursor.GetPosition(), prev) << "from " << p << " one " << one;
            } else if (p <= 200001) {
                EXPECT_FALSE(down) << "from " << p << " one " << one;
            }
        }
    }
    // Whole walks both ways.
    Ref up, down;
    for (REC_ID id = cursor.FirstItem(); id != 0; id = cursor.NextItem()) up.push_back(id);
    for (REC_ID id = cursor.LastItem(); id != 0; id = cursor.PrevItem()) down.push_back(id);
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(up, a);
    EXPECT_EQ(down, a);

    // Equality sees every word, and inversion keeps the padding clear.
    smart_ptr<BitSet> same = BitsOf(a, maximum);
    EXPECT_TRUE(A->get_Bits().IsEqual(same->get_Bits()));
    for (u32 p : starts) {
        if (a.empty() || member(p)) continue;
        same->Remove(a[rng() % a.size()]);  // same count, one bit moved
        same->Append(p);
        EXPECT_FALSE(A->get_Bits().IsEqual(same->get_Bits())) << "moved to " << p;
        break;
    }
    A->Invert();
    if (maximum > 100000) {
        EXPECT_EQ(A->get_Count(), maximum - a.size());
        EXPECT_EQ(A->CountBits_1(), maximum - a.size());
        return;
    }
    Ref rest;
    for (u32 p = 1; p <= maximum; ++p)
        if (!member(p)) rest.push_back(p);
    ExpectBits(A.get(), maximum, rest, "inverted");
}

// ---- bit set with array set

void CheckBitsWithArray(const Ref& a, u32 maxA, const Ref& b, u32 maxB, std::mt19937& rng) {
    smart_ptr<BitSet> A = BitsOf(a, maxA);
    for (bool repeats : {false, true}) {
        SCOPED_TRACE(repeats ? "repeated items" : "distinct items");
        for (Op op : {kUnion, kIntersection, kDifference, kSymmetric}) {
            SCOPED_TRACE(kOpNames[op]);
            smart_ptr<ArraySet> B = ArrayOf(b, rng, repeats, true, maxB);
            const Ref bIn = Within(SortedItems(*B), maxA);
            const Ref want = Expected(a, bIn, op);
            smart_ptr<BitSet> r;
            switch (op) {
                case kUnion: r = NewBitSet_As_Union_BitSet_ArraySet(*A, *B); break;
                case kIntersection: r = NewBitSet_As_Intersection_BitSet_ArraySet(*A, *B); break;
                case kDifference: r = NewBitSet_As_Difference_BitSet_ArraySet(*A, *B); break;
                case kSymmetric: r = NewBitSet_As_SymmetricDifference_BitSet_ArraySet(*A, *B); break;
            }
            if ((op == kDifference && maxA == 0) || (op == kSymmetric && a.empty() && bIn.empty()))
                EXPECT_EQ(r.get(), nullptr);
            else
                ExpectBits(r.get(), maxA, want, "new set");
            if (op == kSymmetric && B->get_IsSorted() == false) {
                // Once more with the array set sorted: the other path.
                smart_ptr<ArraySet> sorted(new ArraySet(*B));
                sorted->Sort();
                smart_ptr<BitSet> r2 = NewBitSet_As_SymmetricDifference_BitSet_ArraySet(*A, *sorted);
                if (a.empty() && bIn.empty())
                    EXPECT_EQ(r2.get(), nullptr);
                else
                    ExpectBits(r2.get(), maxA, want, "sorted items");
            }

            // In place. The symmetric difference flips once per item, repeats included.
            smart_ptr<BitSet> T = BitsOf(a, maxA);
            Ref wantInPlace = want;
            switch (op) {
                case kUnion: T->UnionInPlace(*B); break;
                case kIntersection: T->IntersectionInPlace(*B); break;
                case kDifference: T->DifferenceInPlace(*B); break;
                case kSymmetric: {
                    T->SymmetricDifferenceInPlace(*B);
                    Ref odd;
                    const Ref items = SortedItems(*B);
                    for (size_t i = 0; i < items.size();) {
                        size_t j = i;
                        while (j < items.size() && items[j] == items[i]) ++j;
                        if ((j - i) % 2 == 1 && items[i] >= 1 && items[i] <= maxA) odd.push_back(items[i]);
                        i = j;
                    }
                    wantInPlace = Expected(a, odd, kSymmetric);
                    break;
                }
            }
            ExpectBits(T.get(), maxA, wantInPlace, "in place");
            if (op != kUnion) {
                EXPECT_TRUE(B->get_IsSorted());  // sorted in place on the way
            }
        }
    }
}

// ---- array set with array set, and with bit set

void CheckArrayWithArray(const Ref& a, const Ref& b, std::mt19937& rng) {
    for (bool repeats : {false, true}) {
        SCOPED_TRACE(repeats ? "repeated items" : "distinct items");
        for (Op op : {kUnion, kIntersection, kDifference, kSymmetric}) {
            SCOPED_TRACE(kOpNames[op]);
            smart_ptr<ArraySet> A = ArrayOf(a, rng, repeats, false, 0);
            smart_ptr<ArraySet> B = ArrayOf(b, rng, repeats, false, 0);
            const Ref want = Expected(SortedItems(*A), SortedItems(*B), op);
            const SetOperation codes[] = {kSetUnion, kSetIntersection, kSetDifference, kSetSymmetricDifference};
            smart_ptr<ArraySet> r = ArraySet::MakeOperation(A, codes[op], B);
            if (want.empty()) {
                EXPECT_EQ(r.get(), nullptr);
            } else {
                ASSERT_NE(r.get(), nullptr);
                EXPECT_TRUE(r->get_IsSorted());
                EXPECT_EQ(Items(r.get()), want);
            }
            EXPECT_TRUE(A->get_IsSorted() || A->get_IsEmpty());
            EXPECT_TRUE(B->get_IsSorted() || B->get_IsEmpty());
        }
    }
}

void CheckArrayWithBits(const Ref& a, u32 maxA, const Ref& b, u32 maxB, std::mt19937& rng) {
    smart_ptr<BitSet> B = BitsOf(b, maxB);
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted array set" : "unsorted array set");
        for (Op op : {kUnion, kIntersection, kDifference, kSymmetric}) {
            SCOPED_TRACE(kOpNames[op]);
            smart_ptr<ArraySet> A = ArrayOf(a, rng, true, true, maxA);
            if (sorted) A->Sort();
            const Ref aIn = Within(SortedItems(*A), maxB);
            const Ref before(A->begin(), A->end());
            const Ref want = Expected(aIn, b, op);
            smart_ptr<I_Set> r;
            switch (op) {
                case kUnion: r = A->Union(smart_ptr<I_Set const>(B.get())); break;
                case kIntersection: r = A->Intersection(smart_ptr<I_Set const>(B.get())); break;
                case kDifference: r = A->Difference(smart_ptr<I_Set const>(B.get())); break;
                case kSymmetric: r = A->SymmetricDifference(smart_ptr<I_Set const>(B.get())); break;
            }
            if (op == kIntersection && want.empty()) {
                EXPECT_EQ(r.get(), nullptr);
            } else {
                EXPECT_EQ(Items(r.get()), want);
                if (r) {
                    EXPECT_TRUE(r->get_IsSorted());
                }
            }
            // Only the intersection sorts this set (as the merges do); the others leave it be.
            if (op == kIntersection)
                EXPECT_EQ(Ref(A->begin(), A->end()), SortedItems(*A));
            else
                EXPECT_EQ(Ref(A->begin(), A->end()), before);
        }
    }
    ArraySet positions(*B, 0xFFFFFFFFu);
    EXPECT_EQ(Items(&positions), b);
    const u32 take = static_cast<u32>(b.size() / 2);
    ArraySet some(*B, take);
    EXPECT_EQ(Items(&some), Ref(b.begin(), b.begin() + take));
}

struct Shape {
    u32 maxA;
    u32 maxB;
    u32 countA;
    u32 countB;
};

void CheckShape(const Shape& s, u32 seed) {
    SCOPED_TRACE(::testing::Message() << "maxima " << s.maxA << ", " << s.maxB << " counts " << s.countA << ", "
                                      << s.countB << " seed " << seed);
    std::mt19937 rng(seed);
    const Ref a = RandomIds(rng, s.maxA, s.countA);
    const Ref b = RandomIds(rng, s.maxB, s.countB);
    CheckBitsWithBits(a, s.maxA, b, s.maxB);
    CheckBitsWithBits(b, s.maxB, a, s.maxA);
    CheckCountsAndSearches(a, s.maxA, rng);
    CheckBitsWithArray(a, s.maxA, b, s.maxB, rng);
    CheckArrayWithArray(a, b, rng);
    CheckArrayWithBits(a, s.maxA, b, s.maxB, rng);
}

// Maxima at and around the 32- and 64-bit word edges, with empty, sparse, half and full sets.
std::vector<Shape> SmallShapes() {
    const u32 maxima[] = {0, 1, 31, 32, 33, 64, 65, 97, 1000, 5000};
    std::vector<Shape> shapes;
    u32 k = 0;
    for (u32 ma : maxima)
        for (u32 mb : maxima) {
            auto count = [&k](u32 m) {
                switch (k++ % 4) {
                    case 0: return 0u;
                    case 1: return m / 50 + 1;
                    case 2: return m / 2;
                    default: return m * 3;  // most
                }
            };
            const u32 ca = count(ma);
            const u32 cb = count(mb);
            shapes.push_back({ma, mb, ca, cb});
        }
    return shapes;
}

// Array sides far apart in size take the galloping merge.
const Shape kLopsided[] = {{500000, 500000, 60000, 1000}, {500000, 500000, 30, 50000}, {100000, 100000, 1, 60000}};

void CheckLopsided(const Shape& s, u32 seed) {
    SCOPED_TRACE(::testing::Message() << "counts " << s.countA << ", " << s.countB << " seed " << seed);
    std::mt19937 rng(seed);
    CheckArrayWithArray(RandomIds(rng, s.maxA, s.countA), RandomIds(rng, s.maxB, s.countB), rng);
}

TEST(SetFastPathTest, AgreesWithTheDefinitionsOnOneThread) {
    u32 seed = 1000;
    for (const Shape& s : SmallShapes()) CheckShape(s, seed++);
    for (const Shape& s : kLopsided) CheckLopsided(s, seed++);
    // Arrays of a few hundred kilobytes, maxima apart by many words.
    CheckShape({9000000, 8300000, 40000, 30000}, seed++);
}

TEST(SetFastPathTest, AgreesWithTheDefinitionsOnThePool) {
    TestPool pool(4);
    u32 seed = 5000;
    TestPool::ResetTasks();
    for (const Shape& s : SmallShapes()) CheckShape(s, seed++);
    EXPECT_EQ(TestPool::Tasks(), 0) << "work below the thresholds stays on the calling thread";
    CheckShape({9000000, 8300000, 40000, 30000}, seed++);
    CheckShape({8300000, 9000000, 300000, 40}, seed++);
    EXPECT_GT(TestPool::Tasks(), 0);
}

}  // namespace
}  // namespace brik
