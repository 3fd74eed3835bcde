#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Packets/MemoryPacket.h"
#include "SetTestHelpers.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"

namespace brik {
namespace {

using testing::Be32;
using testing::Ids;
using testing::Items;
using testing::MakeArray;
using testing::MakeBits;
using testing::TestPool;
using V = std::vector<REC_ID>;

TEST(ArraySetTest, AppendSortFlagAndGrowth) {
    auto s = MakeArray({5, 3});
    EXPECT_EQ(s->get_Count(), 2u);
    EXPECT_FALSE(s->get_IsSorted());
    s->Sort();
    EXPECT_EQ(Items(*s), (V{3, 5}));
    EXPECT_TRUE(s->get_IsSorted());
    s->Append(5);
    EXPECT_TRUE(s->get_IsSorted());

    smart_ptr<ArraySet> g(new ArraySet(0));
    for (u32 i = 1; i <= 100; ++i) g->Append(i);
    EXPECT_EQ(g->get_MaxCount(), 100u);
    g->Append(101);
    EXPECT_EQ(g->get_MaxCount(), 200u);
    EXPECT_EQ(g->front(), 1u);
    EXPECT_EQ(g->back(), 101u);
    EXPECT_EQ(MakeArray({})->front(), 0u);
}

TEST(ArraySetTest, TotalSizeFollowsTheRoom) {
    const u32 before = ArraySet::get_TotalSize();
    {
        smart_ptr<ArraySet> s(new ArraySet(10));
        EXPECT_EQ(ArraySet::get_TotalSize(), before + 40);
        s->Resize(3);
        EXPECT_EQ(ArraySet::get_TotalSize(), before + 12);
    }
    EXPECT_EQ(ArraySet::get_TotalSize(), before);
}

TEST(ArraySetTest, MergingOperations) {
    struct Case {
        V a, b;
        SetOperation op;
        V expected;  // empty: no set
    } cases[] = {
        {{1, 3, 5}, {3, 4}, kSetUnion, {1, 3, 4, 5}},
        {{2, 2}, {2}, kSetUnion, {2, 2}},
        {{1, 3}, {2}, kSetIntersection, {}},
        {{5, 5}, {5}, kSetDifference, {5}},
        {{1, 2}, {2, 3}, kSetSymmetricDifference, {1, 3}},
        {{9, 1, 4}, {4, 8, 1}, kSetIntersection, {1, 4}},
        {{1, 1}, {1, 1}, kSetSymmetricDifference, {}},
    };
    for (const Case& c : cases) {
        smart_ptr<ArraySet> a(new ArraySet(0));
        for (REC_ID id : c.a) a->Append(id);
        smart_ptr<ArraySet> b(new ArraySet(0));
        for (REC_ID id : c.b) b->Append(id);
        smart_ptr<ArraySet> r = ArraySet::MakeOperation(a, c.op, b);
        if (c.expected.empty()) {
            EXPECT_EQ(r.get(), nullptr) << "op " << c.op;
        } else {
            ASSERT_TRUE(r) << "op " << c.op;
            EXPECT_EQ(Items(*r), c.expected) << "op " << c.op;
            EXPECT_TRUE(r->get_IsSorted());
        }
        EXPECT_TRUE(a->get_IsSorted() && b->get_IsSorted());  // both sorted in place
    }
    EXPECT_EQ(ArraySet::MakeOperation(MakeArray({1}), static_cast<SetOperation>(9), MakeArray({1})).get(), nullptr);
}

TEST(ArraySetTest, NullAndForeignOperands) {
    auto s = MakeArray({4, 2});
    smart_ptr<I_Set> u = s->Union(nullptr);
    ASSERT_TRUE(u);
    EXPECT_NE(u.get(), s.get());
    EXPECT_EQ(Items(*static_cast<ArraySet*>(u.get())), (V{4, 2}));
    EXPECT_EQ(s->Intersection(nullptr).get(), nullptr);
    smart_ptr<I_Set const> ones(new BitSet_01(BitSet_01::kAllOnes, 10));
    EXPECT_EQ(s->Union(ones).get(), nullptr);
    s->UnionInPlace(ones);
    EXPECT_EQ(s->get_Count(), 0u);
    auto t = MakeArray({1});
    t->IntersectionInPlace(nullptr);
    EXPECT_EQ(t->get_Count(), 0u);
}

TEST(ArraySetTest, AlgebraWithBitSets) {
    auto a = MakeArray({3, 50});
    smart_ptr<I_Set> u = a->Union(smart_ptr<I_Set const>(MakeBits(40, {7}).get()));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->get_Kind(), 2u);
    EXPECT_EQ(Items(*static_cast<ArraySet*>(u.get())), (V{3, 7}));
    smart_ptr<I_Set> i = a->Intersection(smart_ptr<I_Set const>(MakeBits(60, {3, 4, 50}).get()));
    EXPECT_EQ(Items(*static_cast<ArraySet*>(i.get())), (V{3, 50}));
    smart_ptr<I_Set> d = a->Difference(smart_ptr<I_Set const>(MakeBits(60, {3}).get()));
    EXPECT_EQ(Items(*static_cast<ArraySet*>(d.get())), (V{50}));
    smart_ptr<I_Set> x = a->SymmetricDifference(smart_ptr<I_Set const>(MakeBits(60, {3, 9}).get()));
    EXPECT_EQ(Items(*static_cast<ArraySet*>(x.get())), (V{9, 50}));
    a->DifferenceInPlace(smart_ptr<I_Set const>(MakeBits(60, {50}).get()));
    EXPECT_EQ(Items(*a), (V{3}));
}

TEST(ArraySetTest, FromBitSet) {
    auto bits = MakeBits(20, {4, 6, 9});
    EXPECT_EQ(ArraySet(*bits, 0).get_Count(), 0u);
    EXPECT_EQ(Items(ArraySet(*bits, 2)), (V{4, 6}));
    EXPECT_EQ(Items(ArraySet(*bits, 0xFFFFFFFF)), (V{4, 6, 9}));
    smart_ptr<BitSet> full(new BitSet(5));
    full->SetAll();
    ArraySet seq(*full, 0xFFFFFFFF);
    EXPECT_EQ(Items(seq), (V{1, 2, 3, 4, 5}));
    EXPECT_TRUE(seq.get_IsSorted());
    ArraySet none(smart_ptr<I_Set const>(), 5);
    EXPECT_TRUE(none.get_IsEmpty() && none.get_IsSorted());
    ArraySet other(smart_ptr<I_Set const>(new BitSet_01(BitSet_01::kAllOnes, 3)), 5);
    EXPECT_TRUE(other.get_IsEmpty());
    EXPECT_FALSE(other.get_IsSorted());
    ArraySet whole(smart_ptr<I_Set const>(MakeArray({9, 8, 7}).get()), 1);
    EXPECT_EQ(Items(whole), (V{9, 8, 7}));
}

TEST(ArraySetTest, SearchAndRemoveInUnsortedSet) {
    auto s = MakeArray({9, 7, 1});
    EXPECT_TRUE(s->Include(7));
    EXPECT_FALSE(s->Include(8));
    s->Remove(7);
    EXPECT_EQ(Items(*s), (V{9, 1}));
    s->Remove(42);
    EXPECT_EQ(s->get_Count(), 2u);
    EXPECT_FALSE(MakeArray({})->Include(0));
}

TEST(ArraySetTest, CountInRangeAndFindIndex) {
    auto sorted = MakeArray({1, 2, 2, 4, 6});
    EXPECT_EQ(sorted->CountInRange(2, 4), 3u);
    auto unsorted = MakeArray({6, 2, 4, 1, 2});
    EXPECT_EQ(unsorted->CountInRange(2, 4), 3u);
    EXPECT_EQ(sorted->CountInRange(5, 4), 0u);
    auto s = MakeArray({1, 2, 4, 6});
    EXPECT_EQ(s->FindIndex(6, 3, 0), 2u);
    EXPECT_EQ(s->FindIndex(6, 0, 3), 0u);
    EXPECT_EQ(s->FindIndex(1), 1u);
    EXPECT_EQ(unsorted->FindIndex(4, 2, 99), 2u);
}

TEST(ArraySetTest, Subsets) {
    auto s = MakeArray({10, 20, 30});
    smart_ptr<I_Set> sub = s->Subset(2, 3);
    EXPECT_EQ(Items(*static_cast<ArraySet*>(sub.get())), (V{20, 30}));
    smart_ptr<I_Set> none = s->Subset(0, 3);
    EXPECT_EQ(none->get_Count(), 0u);
    EXPECT_TRUE(none->get_IsSorted());
    smart_ptr<I_Set> clipped = s->Subset(3, 9);  // never past the items
    EXPECT_EQ(Items(*static_cast<ArraySet*>(clipped.get())), (V{30}));
}

TEST(ArraySetTest, AppendForms) {
    smart_ptr<ArraySet> s(new ArraySet(2));
    REC_ID run[] = {1, 2, 3, 4};
    s->AppendSorted_123(run, run + 4);
    EXPECT_EQ(s->get_MaxCount(), 4u);
    EXPECT_TRUE(s->get_IsSorted());
    s->AppendSorted_321(run, run + 3);  // 4, 3, 2
    EXPECT_EQ(Items(*s), (V{1, 2, 3, 4, 4, 3, 2}));
    EXPECT_TRUE(s->get_IsSorted());  // a promise, not a check
    s->AppendSortedRange(run, run);
    s->AppendItemsReverse(run, 2);
    EXPECT_FALSE(s->get_IsSorted());
    EXPECT_EQ(s->back(), 1u);
    s->AppendItems(nullptr, 3);
    EXPECT_EQ(s->get_Count(), 9u);

    smart_ptr<ArraySet> r(new ArraySet(0));
    r->SetItemsInRange(5, 7);
    r->SetItemsInRange(9, 8);
    EXPECT_EQ(Items(*r), (V{5, 6, 7}));
    EXPECT_TRUE(r->get_IsSorted());
    r->SetItemsInRange(1, 2);
    EXPECT_FALSE(r->get_IsSorted());
    r->AppendBitSetPositions(*MakeBits(100, {33, 64, 65, 100}));
    EXPECT_EQ(Items(*r), (V{5, 6, 7, 1, 2, 33, 64, 65, 100}));
    r->InsertItem(0, 99);
    EXPECT_EQ(r->front(), 99u);
    r->RemoveAt(1, 4);
    EXPECT_EQ(Items(*r), (V{1, 2, 33, 64, 65, 100}));
    r->RemoveAt(1, 100);
    EXPECT_TRUE(r->get_IsEmpty());
    EXPECT_TRUE(r->get_IsSorted());
}

TEST(ArraySetTest, RoomOperations) {
    auto s = MakeArray({1, 2, 3});
    s->Resize(5);
    EXPECT_EQ(s->get_MaxCount(), 5u);
    EXPECT_EQ(Items(*s), (V{1, 2, 3}));
    s->Resize(2);
    EXPECT_EQ(Items(*s), (V{1, 2}));
    s->Tune(100);
    EXPECT_EQ(s->get_MaxCount(), 4u);
    s->Tune(100);  // not full: nothing
    EXPECT_EQ(s->get_MaxCount(), 4u);
    smart_ptr<ArraySet> e(new ArraySet(0));
    e->Tune(6);
    EXPECT_EQ(e->get_MaxCount(), 6u);
    e->begin()[0] = 11;
    e->begin()[1] = 12;
    e->CommitAfterAppend(2);
    EXPECT_EQ(Items(*e), (V{11, 12}));
    EXPECT_THROW(e->SetItemsCount(7), xSetError);
    e->Clear();
    EXPECT_EQ(e->get_MaxCount(), 0u);
}

TEST(ArraySetTest, CopiesMovesAndEquality) {
    auto s = MakeArray({3, 1, 2}, 50);
    ArraySet copy(*s);
    EXPECT_EQ(copy.get_MaxCount(), 3u);
    EXPECT_FALSE(copy.get_IsSorted());
    EXPECT_TRUE(copy.IsEqual(*MakeArray({1, 2, 3})));
    EXPECT_FALSE(copy.IsEqual(*MakeArray({1, 2, 2})));
    ArraySet moved(std::move(copy));
    EXPECT_EQ(copy.get_Count(), 0u);
    EXPECT_FALSE(copy.get_IsSorted());
    EXPECT_EQ(moved.get_Count(), 3u);
    moved = moved;
    EXPECT_EQ(moved.get_Count(), 3u);
    EXPECT_TRUE(s->Clone(true)->IsEqual(smart_ptr<I_Set const>(s.get())));
    EXPECT_EQ(s->Clone(false)->get_Count(), 0u);
    EXPECT_TRUE(s->IsEqual(smart_ptr<I_Set const>(MakeBits(3, {1, 2, 3}).get())));
    EXPECT_FALSE(s->IsEqual(smart_ptr<I_Set const>(MakeBits(2, {1, 2}).get())));
}

TEST(ArraySetIteratorTest, RowsOfSeveralIds) {
    auto s = MakeArray({1, 2, 3, 4, 5, 6});
    ArraySetIterator* raw = new ArraySetIterator(*s);
    smart_ptr<I_SetIterator> holder(raw);
    raw->put_ColumnCount(3);
    EXPECT_TRUE(raw->GoTo(2));
    EXPECT_EQ(**raw, 4u);
    REC_ID row[3];
    raw->ReadRow(row);
    EXPECT_EQ(V(row, row + 3), (V{4, 5, 6}));
    EXPECT_FALSE(raw->GoTo(3));
    EXPECT_EQ(**raw, 0u);
    EXPECT_TRUE(raw->Last());
    EXPECT_EQ(**raw, 4u);
    EXPECT_FALSE(raw->Next());
    EXPECT_EQ(**raw, 4u);
    EXPECT_EQ(raw->PrevItem(), 1u);
    EXPECT_EQ(raw->PrevItem(), 0u);
}

TEST(ArraySetIteratorTest, EmptySetAndPlaceholder) {
    auto empty = MakeArray({});
    smart_ptr<I_SetIterator> it = empty->MakeNewIterator();
    EXPECT_FALSE(it->First());
    EXPECT_FALSE(it->Last());
    EXPECT_EQ(it->FirstItem(), 0u);
    EXPECT_EQ(it->LastItem(), 0u);
    smart_ptr<I_SetIterator> placeholder(new ArraySetIterator());
    EXPECT_FALSE(placeholder->Next());
    EXPECT_EQ(placeholder->get_Set(), nullptr);
}

TEST(ArraySetFreeFunctionsTest, CopyAndRemoveRows) {
    auto source = MakeArray({1, 7, 2, 8, 3, 9});
    smart_ptr<I_Set> rows = MakeArray({3, 1});
    smart_ptr<ArraySet> r = CopyItemsExcept(source, rows, 2);
    EXPECT_EQ(Items(*r), (V{3, 9, 1, 7}));
    EXPECT_FALSE(r->get_IsSorted());
    smart_ptr<ArraySet> none = CopyItemsExcept(source, MakeArray({}), 2);
    EXPECT_TRUE(none->get_IsEmpty() && none->get_IsSorted());
    EXPECT_THROW(CopyItemsExcept(source, MakeArray({4}), 2), xSetError);

    EXPECT_EQ(Items(*RemoveItemsExcept(source, MakeArray({2}), 2)), (V{2, 8}));
    smart_ptr<ArraySet> same = RemoveItemsExcept(source, MakeArray({1, 2, 3, 1, 2, 3}), 2);
    EXPECT_EQ(same.get(), source.get());
    smart_ptr<ArraySet> emptied = RemoveItemsExcept(source, MakeArray({}), 2);
    EXPECT_EQ(emptied.get(), source.get());
    EXPECT_TRUE(source->get_IsEmpty());
}

TEST(ArraySetFreeFunctionsTest, AppendIncludingToItself) {
    auto t = MakeArray({1});
    Append(t, MakeArray({5, 4}));
    EXPECT_EQ(Items(*t), (V{1, 5, 4}));
    smart_ptr<ArraySet> self(new ArraySet(3));
    self->Append(1);
    self->Append(2);
    self->Append(3);
    Append(self, self);  // grows while reading itself
    EXPECT_EQ(Items(*self), (V{1, 2, 3, 1, 2, 3}));
}

TEST(ArraySetTest, WireForm) {
    smart_ptr<ArraySet> s(new ArraySet(4));
    s->Append(1);
    s->Append(2);
    MemoryPacketSnd out;
    s->To(&out, false);
    EXPECT_EQ(out.get_ItemCount(), 1u);
    std::vector<u8> expected;
    for (u32 v : {2u, 16u, 8u}) {
        auto b = Be32(v);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    expected.insert(expected.end(), {1, 0, 0, 0, 2, 0, 0, 0, 1});
    EXPECT_EQ(out.get_Payload(), expected);

    MemoryPacketRcv in(out);
    EXPECT_EQ(in.get_ULongParam(), 2u);
    auto back = MakeArray({77});
    back->From(&in, false);
    EXPECT_EQ(back->get_MaxCount(), 4u);
    EXPECT_EQ(Items(*back), (V{1, 2}));
    EXPECT_TRUE(back->get_IsSorted());

    MemoryPacketSnd none;
    smart_ptr<ArraySet>(new ArraySet(0))->To(&none, false);
    auto two = Be32(2), zero = Be32(0);
    std::vector<u8> noneExpected(two);
    noneExpected.insert(noneExpected.end(), zero.begin(), zero.end());
    EXPECT_EQ(none.get_Payload(), noneExpected);
}

TEST(ArraySetTest, MalformedWireInputIsRejected) {
    std::vector<u8> payload;
    for (u32 v : {8u, 12u}) {  // more item bytes than room
        auto b = Be32(v);
        payload.insert(payload.end(), b.begin(), b.end());
    }
    payload.insert(payload.end(), 13, 0);
    MemoryPacketRcv in(payload.data(), static_cast<u32>(payload.size()));
    smart_ptr<ArraySet> s(new ArraySet(0));
    EXPECT_THROW(s->From(&in, false), xSetError);
}

TEST(ArraySetTest, ParallelSearchAndSequenceFill) {
    smart_ptr<ArraySet> big(new ArraySet(2500000));
    for (u32 i = 2500000; i >= 1; --i) big->Append(i * 2);
    ASSERT_FALSE(big->get_IsSorted());
    TestPool pool(4);
    TestPool::ResetTasks();
    EXPECT_FALSE(big->Include(3));
    EXPECT_EQ(TestPool::Tasks(), 3);
    TestPool::ResetTasks();
    EXPECT_TRUE(big->Include(2));  // in the last chunk
    EXPECT_TRUE(big->Include(5000000));
    big->Remove(4000000);
    EXPECT_EQ(big->get_Count(), 2499999u);
    EXPECT_FALSE(big->Include(4000000));

    smart_ptr<BitSet> full(new BitSet(3000001));
    full->SetAll();
    TestPool::ResetTasks();
    ArraySet seq(*full, 0xFFFFFFFF);
    EXPECT_GE(TestPool::Tasks(), 4);
    ASSERT_EQ(seq.get_Count(), 3000001u);
    for (u32 i = 0; i < seq.get_Count(); ++i) ASSERT_EQ(seq.begin()[i], i + 1);
}

}  // namespace
}  // namespace brik
