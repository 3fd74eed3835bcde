#include <gtest/gtest.h>

#include <vector>

#include "Packets/MemoryPacket.h"
#include "SetTestHelpers.h"
#include "Sets/RowSet.h"

namespace brik {
namespace {

using testing::Ids;
using testing::Items;
using testing::MakeArray;
using testing::MakeBits;
using V = std::vector<REC_ID>;

std::vector<u8> Be32s(std::initializer_list<u32> values) {
    std::vector<u8> out;
    for (u32 v : values) {
        for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<u8>(v >> shift));
    }
    return out;
}

TEST(RowSetTest, MakeAndForward) {
    EXPECT_EQ(MakeNewRowSet(nullptr).get(), nullptr);
    smart_ptr<I_RowSet> r = MakeNewRowSet(MakeArray({}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_Count(), 0u);
    EXPECT_EQ(r->get_Kind(), 2u);
    EXPECT_NE(r->QueryInterface(iid::I_RowSet), nullptr);
    EXPECT_NE(r->QueryInterface(iid::I_Serializable), nullptr);
    EXPECT_NE(r->QueryInterface(iid::I_ForeignPlugin), nullptr);
    r->Append(4);
    r->Append(2);
    EXPECT_TRUE(r->Include(4));
    EXPECT_EQ((*r)(1), 4u);
    EXPECT_EQ(r->get_Set()->get_Count(), 2u);
    smart_ptr<I_RowSet> clone = r->Clone(true);
    clone->Append(9);
    EXPECT_EQ(r->get_Count(), 2u);
    EXPECT_EQ(clone->get_Count(), 3u);
}

TEST(RowSetTest, WithoutAWrappedSet) {
    smart_ptr<I_RowSet> r = MakeEmptyRowSet();
    EXPECT_EQ(r->get_Count(), 0u);
    EXPECT_TRUE(r->get_IsEmpty());
    EXPECT_EQ(r->get_Kind(), 0u);
    EXPECT_FALSE(r->get_IsSorted());
    EXPECT_FALSE(r->IsEqual(smart_ptr<I_Set const>(MakeArray({}).get())));
    EXPECT_EQ(r->MakeNewIterator().get(), nullptr);
    EXPECT_EQ(r->Subset(1, 1).get(), nullptr);
    EXPECT_EQ((*r)(5), 0u);
    r->Append(3);
    r->Sort();
    EXPECT_EQ(r->get_Count(), 0u);
    EXPECT_EQ(r->Union(nullptr).get(), nullptr);
    EXPECT_EQ(r->Clone(true)->get_Kind(), 0u);
}

TEST(RowSetTest, EnsureSortedSetForRead) {
    smart_ptr<ArraySet> a = MakeArray({7, 3});
    smart_ptr<I_RowSet> r = MakeNewRowSet(a);
    r->EnsureSortedSetForRead();
    EXPECT_EQ(Items(*a), (V{3, 7}));
    EXPECT_TRUE(a->get_IsSorted());
    smart_ptr<I_RowSet> b = MakeNewRowSet(MakeBits(10, {2}));
    b->EnsureSortedSetForRead();
    EXPECT_EQ(Ids(b->get_Set().get()), (V{2}));
}

TEST(RowSetTest, AlgebraThroughWrappedSets) {
    smart_ptr<I_RowSet> r = MakeNewRowSet(MakeArray({1}));
    smart_ptr<I_RowSet> u = r->Union(nullptr);
    ASSERT_TRUE(u);
    EXPECT_NE(u->get_Set().get(), r->get_Set().get());
    EXPECT_EQ(Items(*toArraySet(u)), (V{1}));
    EXPECT_EQ(r->Intersection(nullptr).get(), nullptr);
    smart_ptr<I_RowSet> other = MakeNewRowSet(MakeArray({1, 5}));
    EXPECT_EQ(Items(*toArraySet(r->SymmetricDifference(smart_ptr<I_RowSet const>(other.get())))), (V{5}));
    r->UnionInPlace(smart_ptr<I_RowSet const>(other.get()));
    EXPECT_EQ(Items(*toArraySet(r)), (V{1, 5}));
    r->DifferenceInPlace(smart_ptr<I_RowSet const>(MakeNewRowSet(MakeArray({5})).get()));
    EXPECT_EQ(Items(*toArraySet(r)), (V{1}));
}

TEST(RowSetTest, WireForms) {
    {
        MemoryPacketSnd out;
        smart_ptr<I_RowSet> none = MakeEmptyRowSet();
        static_cast<I_Serializable*>(none->QueryInterface(iid::I_Serializable))->To(&out, false);
        EXPECT_EQ(out.get_Payload(), Be32s({0}));
        EXPECT_EQ(out.get_ItemCount(), 1u);
        MemoryPacketRcv in(out);
        smart_ptr<I_RowSet> back = MakeNewRowSet(MakeArray({9}));
        static_cast<I_Serializable*>(back->QueryInterface(iid::I_Serializable))->From(&in, false);
        EXPECT_EQ(back->get_Set().get(), nullptr);
    }
    {
        smart_ptr<ArraySet> four(new ArraySet(1));
        four->Append(4);
        smart_ptr<I_RowSet> r = MakeNewRowSet(four);
        MemoryPacketSnd out;
        out.put_ItemCount(5);
        static_cast<I_Serializable*>(r->QueryInterface(iid::I_Serializable))->To(&out, false);
        std::vector<u8> expected = Be32s({2, 4, 4});
        expected.insert(expected.end(), {4, 0, 0, 0, 1});
        EXPECT_EQ(out.get_Payload(), expected);
        EXPECT_EQ(out.get_ItemCount(), 6u);
        MemoryPacketRcv in(out);
        smart_ptr<I_RowSet> back = MakeEmptyRowSet();
        static_cast<I_Serializable*>(back->QueryInterface(iid::I_Serializable))->From(&in, false);
        ASSERT_EQ(back->get_Kind(), 2u);
        EXPECT_TRUE(back->get_IsSorted());
        EXPECT_EQ(Items(*toArraySet(back)), (V{4}));
    }
    {
        smart_ptr<I_RowSet> r = MakeNewRowSet(MakeBits(0, {}));
        MemoryPacketSnd out;
        static_cast<I_Serializable*>(r->QueryInterface(iid::I_Serializable))->To(&out, false);
        EXPECT_EQ(out.get_Payload(), Be32s({1, 0}));
        MemoryPacketRcv in(out);
        smart_ptr<I_RowSet> back = MakeEmptyRowSet();
        static_cast<I_Serializable*>(back->QueryInterface(iid::I_Serializable))->From(&in, false);
        ASSERT_TRUE(toBitSet(back));
        EXPECT_EQ(toBitSet(back)->get_MaxValue(), 0u);
    }
}

TEST(RowSetTest, ConversionsAndAppends) {
    smart_ptr<I_RowSet> bits = MakeNewRowSet(MakeBits(10, {1}));
    EXPECT_EQ(toArraySet(bits).get(), nullptr);
    EXPECT_TRUE(toBitSet(bits));
    EXPECT_EQ(toArraySet(smart_ptr<I_RowSet>()).get(), nullptr);
    smart_ptr<I_RowSet> bits2 = MakeNewRowSet(MakeBits(10, {2}));
    Append(bits, bits2);
    EXPECT_EQ(Ids(bits->get_Set().get()), (V{1}));

    smart_ptr<I_RowSet> a = MakeNewRowSet(MakeArray({1}));
    Append(a, MakeNewRowSet(MakeArray({3, 2})));
    EXPECT_EQ(Items(*toArraySet(a)), (V{1, 3, 2}));

    REC_ID items[] = {10, 20, 30};
    smart_ptr<ArraySet> target = MakeArray({});
    AppendItems(target, items + 2, 3, false);
    EXPECT_EQ(Items(*target), (V{30, 20, 10}));
    AppendItems(target, items, 2, true);
    EXPECT_EQ(Items(*target), (V{30, 20, 10, 10, 20}));
    EXPECT_EQ(Union(smart_ptr<I_Set const>(target.get()), smart_ptr<I_Set const>(target.get())).get(), nullptr);
}

TEST(RowSetTest, CopiesShareTheWrappedSet) {
    smart_ptr<ArraySet> a = MakeArray({1});
    smart_ptr<I_RowSet> r = MakeNewRowSet(a);
    RowSet* raw = static_cast<RowSet*>(r.get());
    smart_ptr<I_RowSet> copy(new RowSet(*raw));
    copy->Append(2);
    EXPECT_EQ(r->get_Count(), 2u);
}

}  // namespace
}  // namespace brik
