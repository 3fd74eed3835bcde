// Set algebra of bit sets and array sets against a reference std::set, single-threaded and with
// the pool running (large enough for the parallel counts, fills, copies, searches and fills).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "SetTestHelpers.h"

namespace brik {
namespace {

using testing::Ids;
using testing::TestPool;
using Ref = std::vector<REC_ID>;  // sorted, no repeats

struct Shape {
    u32 maximum;
    u32 countA;
    u32 countB;
};

Ref RandomIds(std::mt19937& rng, u32 maximum, u32 count) {
    std::uniform_int_distribution<u32> pick(1, maximum);
    std::vector<REC_ID> v;
    while (v.size() < count) {
        for (size_t i = v.size(); i < count; ++i) v.push_back(pick(rng));
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    return v;
}

smart_ptr<BitSet> BitsOf(const Ref& ids, u32 maximum) {
    smart_ptr<BitSet> s(new BitSet(maximum));
    for (REC_ID id : ids) s->Append(id);
    return s;
}

// Unsorted on purpose: the merges must sort first.
smart_ptr<ArraySet> ArrayOf(const Ref& ids, std::mt19937& rng) {
    std::vector<REC_ID> v(ids.begin(), ids.end());
    std::shuffle(v.begin(), v.end(), rng);
    smart_ptr<ArraySet> s(new ArraySet(static_cast<u32>(v.size())));
    for (REC_ID id : v) s->Append(id);
    return s;
}

std::vector<REC_ID> Sorted(const I_Set* s) {
    if (!s) return {};
    if (s->get_Kind() == ArraySet_Kind) {
        const ArraySet* a = static_cast<const ArraySet*>(s);
        std::vector<REC_ID> v(a->begin(), a->end());
        std::sort(v.begin(), v.end());
        return v;
    }
    return Ids(s);
}

enum Op { kUnion, kIntersection, kDifference, kSymmetric };

Ref Expected(const Ref& a, const Ref& b, Op op) {
    Ref r;
    switch (op) {
        case kUnion: std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r)); break;
        case kIntersection:
            std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r));
            break;
        case kDifference:
            std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r));
            break;
        case kSymmetric:
            std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r));
            break;
    }
    return r;
}

smart_ptr<I_Set> Apply(I_Set& a, smart_ptr<I_Set const> b, Op op) {
    switch (op) {
        case kUnion: return a.Union(b);
        case kIntersection: return a.Intersection(b);
        case kDifference: return a.Difference(b);
        case kSymmetric: return a.SymmetricDifference(b);
    }
    return nullptr;
}

void ApplyInPlace(I_Set& a, smart_ptr<I_Set const> b, Op op) {
    switch (op) {
        case kUnion: a.UnionInPlace(b); break;
        case kIntersection: a.IntersectionInPlace(b); break;
        case kDifference: a.DifferenceInPlace(b); break;
        case kSymmetric: a.SymmetricDifferenceInPlace(b); break;
    }
}

void CheckAllForms(const Shape& shape, u32 seed) {
    std::mt19937 rng(seed);
    const Ref a = RandomIds(rng, shape.maximum, shape.countA);
    const Ref b = RandomIds(rng, shape.maximum, shape.countB);
    const char* names[] = {"union", "intersection", "difference", "symmetric difference"};
    for (Op op : {kUnion, kIntersection, kDifference, kSymmetric}) {
        const Ref expected = Expected(a, b, op);
        const std::vector<REC_ID>& want = expected;
        SCOPED_TRACE(::testing::Message() << names[op] << " max " << shape.maximum << " seed " << seed);

        // Every pairing of the two kinds, as new sets.
        for (int kinds = 0; kinds < 4; ++kinds) {
            smart_ptr<I_Set> left = kinds & 1 ? smart_ptr<I_Set>(ArrayOf(a, rng)) : smart_ptr<I_Set>(BitsOf(a, shape.maximum));
            smart_ptr<I_Set> right = kinds & 2 ? smart_ptr<I_Set>(ArrayOf(b, rng)) : smart_ptr<I_Set>(BitsOf(b, shape.maximum));
            smart_ptr<I_Set> r = Apply(*left, smart_ptr<I_Set const>(right.get()), op);
            // The merges of two array sets give no set for an empty result.
            if (!r) {
                EXPECT_TRUE(want.empty()) << "kinds " << kinds;
                continue;
            }
            EXPECT_EQ(r->get_Count(), want.size()) << "kinds " << kinds;
            EXPECT_EQ(Sorted(r.get()), want) << "kinds " << kinds;

            smart_ptr<I_Set> target =
                kinds & 1 ? smart_ptr<I_Set>(ArrayOf(a, rng)) : smart_ptr<I_Set>(BitsOf(a, shape.maximum));
            ApplyInPlace(*target, smart_ptr<I_Set const>(right.get()), op);
            EXPECT_EQ(Sorted(target.get()), want) << "in place, kinds " << kinds;
        }
    }

    // Membership, range counts and inversion agree too.
    smart_ptr<BitSet> bits = BitsOf(a, shape.maximum);
    smart_ptr<ArraySet> arr = ArrayOf(a, rng);
    std::uniform_int_distribution<u32> pick(1, shape.maximum);
    for (int i = 0; i < 50; ++i) {
        REC_ID id = pick(rng);
        const bool in = std::binary_search(a.begin(), a.end(), id);
        EXPECT_EQ(bits->Include(id), in);
        EXPECT_EQ(arr->Include(id), in);
        REC_ID lo = pick(rng), hi = pick(rng);
        if (lo > hi) std::swap(lo, hi);
        u32 n = static_cast<u32>(std::upper_bound(a.begin(), a.end(), hi) - std::lower_bound(a.begin(), a.end(), lo));
        EXPECT_EQ(bits->CountInRange(lo, hi), n);
        EXPECT_EQ(arr->CountInRange(lo, hi), n);
    }
    EXPECT_EQ(bits->CountBits_1(), a.size());
    bits->Invert();
    EXPECT_EQ(bits->get_Count(), shape.maximum - a.size());
    EXPECT_EQ(bits->CountBits_1(), shape.maximum - a.size());
    ArraySet fromBits(*bits, 0xFFFFFFFF);
    EXPECT_EQ(fromBits.get_Count(), shape.maximum - a.size());
    for (REC_ID id : a) ASSERT_FALSE(bits->Include(id));
}

const Shape kSmallShapes[] = {{1, 1, 0}, {31, 5, 20}, {33, 33, 1}, {1000, 100, 900}, {65536, 3000, 3000}};

TEST(SetAlgebraTest, AgreesWithReferenceSingleThreaded) {
    u32 seed = 1;
    for (const Shape& s : kSmallShapes) CheckAllForms(s, seed++);
    CheckAllForms({2000000, 1000000, 400000}, 99);
}

TEST(SetAlgebraTest, AgreesWithReferenceOnThePool) {
    TestPool pool(4);
    u32 seed = 11;
    for (const Shape& s : kSmallShapes) CheckAllForms(s, seed++);
    // Array sets above 1,000,000 ids search in chunks and bit arrays above 100,000 bytes share
    // their passes with the pool.
    CheckAllForms({9000000, 1000001, 1000000}, 7);
    EXPECT_GT(TestPool::Tasks(), 0);
}

}  // namespace
}  // namespace brik
