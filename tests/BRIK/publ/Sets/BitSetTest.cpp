#include <gtest/gtest.h>

#include <vector>

#include "Exceptions/Exceptions.h"
#include "Packets/MemoryPacket.h"
#include "SetTestHelpers.h"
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

std::vector<u8> Concat(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(BitSetTest, KindInterfacesAndPluginSlot) {
    smart_ptr<BitSet> s = MakeBits(20, {1});
    EXPECT_EQ(s->get_Kind(), 1u);
    EXPECT_TRUE(s->get_IsSorted());
    EXPECT_NE(s->QueryInterface(iid::I_Set), nullptr);
    EXPECT_NE(s->QueryInterface(iid::I_Serializable), nullptr);
    EXPECT_NE(s->QueryInterface(iid::I_ForeignPlugin), nullptr);
    EXPECT_EQ(s->QueryInterface(iid::I_Value), nullptr);
    EXPECT_EQ(s->QueryInterface(iid::I_Unknown), static_cast<void*>(static_cast<I_Set*>(s.get())));
}

TEST(BitSetTest, IteratorOverBits) {
    smart_ptr<BitSet> s = MakeBits(20, {3, 9, 17});
    EXPECT_EQ(Ids(s.get()), (V{3, 9, 17}));
    smart_ptr<I_SetIterator> it = s->MakeNewIterator();
    EXPECT_EQ(it->get_Set(), s.get());
    EXPECT_EQ(it->LastItem(), 17u);
    EXPECT_EQ(it->PrevItem(), 9u);
    EXPECT_TRUE(it->GoTo(3));
    EXPECT_EQ(**it, 17u);
    EXPECT_FALSE(it->GoTo(4));
    EXPECT_EQ((*s)(2), 9u);
    EXPECT_EQ((*s)(4), 0u);
}

TEST(BitSetTest, CloneSubsetSortAndRanges) {
    smart_ptr<BitSet> s = MakeBits(50, {5, 6, 7});
    smart_ptr<I_Set> copy = s->Clone(true);
    EXPECT_TRUE(copy->IsEqual(smart_ptr<I_Set const>(s.get())));
    smart_ptr<I_Set> empty = s->Clone(false);
    EXPECT_EQ(empty->get_Count(), 0u);
    EXPECT_EQ(static_cast<BitSet*>(empty.get())->get_MaxValue(), 50u);
    EXPECT_EQ(s->Subset(1, 2).get(), nullptr);
    s->SetItemsInRange(40, 60);
    EXPECT_EQ(s->get_Count(), 14u);
    EXPECT_EQ(s->CountInRange(0, 5), 0u);
    REC_ID run[] = {1, 2, 3};
    s->AppendSorted_321(run, run + 2);  // 3, 2
    EXPECT_TRUE(s->Include(2) && s->Include(3) && !s->Include(1));
    s->Clear();
    EXPECT_TRUE(s->get_IsEmpty());
}

TEST(BitSetTest, UnionWithArraySetKeepsIdsWithinTheMaximum) {
    smart_ptr<BitSet> s = MakeBits(10, {1});
    smart_ptr<I_Set> u = s->Union(smart_ptr<I_Set const>(MakeArray({5, 15}).get()));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->get_Kind(), 1u);
    EXPECT_EQ(Ids(u.get()), (V{1, 5}));
}

TEST(BitSetTest, SymmetricDifferenceCases) {
    auto a = MakeBits(200, {1});
    auto b = MakeBits(200, {100});
    EXPECT_EQ(Ids(NewBitSet_As_SymmetricDifference_BitSet_BitSet(*a, *b).get()), (V{1, 100}));
    auto none = MakeBits(200, {});
    auto five = MakeBits(300, {5});
    smart_ptr<BitSet> copyOfB = NewBitSet_As_SymmetricDifference_BitSet_BitSet(*none, *five);
    ASSERT_TRUE(copyOfB);
    EXPECT_EQ(copyOfB->get_MaxValue(), 300u);
    EXPECT_EQ(Ids(copyOfB.get()), (V{5}));
    EXPECT_EQ(NewBitSet_As_SymmetricDifference_BitSet_BitSet(*none, *MakeBits(5, {})).get(), nullptr);
}

TEST(BitSetTest, DifferenceCases) {
    auto a = MakeBits(200, {1, 2});
    EXPECT_EQ(NewBitSet_As_Difference_BitSet_BitSet(*a, *MakeBits(0, {})).get(), nullptr);
    EXPECT_EQ(Ids(NewBitSet_As_Difference_BitSet_BitSet(*a, *MakeBits(200, {})).get()), (V{1, 2}));
    EXPECT_EQ(Ids(a->Difference(nullptr).get()), (V{1, 2}));
}

TEST(BitSetTest, NullAndForeignOperands) {
    auto a = MakeBits(30, {4, 8});
    EXPECT_EQ(Ids(a->Union(nullptr).get()), (V{4, 8}));
    EXPECT_EQ(a->Intersection(nullptr).get(), nullptr);
    EXPECT_EQ(Ids(a->SymmetricDifference(nullptr).get()), (V{4, 8}));
    smart_ptr<I_Set const> ones(new BitSet_01(BitSet_01::kAllOnes, 3));
    EXPECT_EQ(a->Union(ones).get(), nullptr);
    EXPECT_EQ(a->Intersection(ones).get(), nullptr);
    a->UnionInPlace(ones);
    a->UnionInPlace(nullptr);
    EXPECT_EQ(Ids(a.get()), (V{4, 8}));
    EXPECT_FALSE(a->IsEqual(ones));
    a->IntersectionInPlace(nullptr);
    EXPECT_TRUE(a->get_IsEmpty());
}

TEST(BitSetTest, IntersectionInPlaceWithArraySetSortsIt) {
    auto bits = MakeBits(10, {1, 2, 3, 4, 5});
    auto items = MakeArray({5, 2, 2, 40});
    bits->IntersectionInPlace(smart_ptr<I_Set const>(items.get()));
    EXPECT_EQ(Ids(bits.get()), (V{2, 5}));
    EXPECT_EQ(bits->get_Count(), 2u);
    EXPECT_EQ(Items(*items), (V{2, 2, 5, 40}));
    EXPECT_TRUE(items->get_IsSorted());
    bits->IntersectionInPlace(smart_ptr<I_Set const>(MakeArray({}).get()));
    EXPECT_TRUE(bits->get_IsEmpty());
}

TEST(BitSetTest, InPlaceWithArraySet) {
    auto bits = MakeBits(10, {1, 2, 3});
    bits->DifferenceInPlace(smart_ptr<I_Set const>(MakeArray({3, 1, 77}).get()));
    EXPECT_EQ(Ids(bits.get()), (V{2}));
    bits->SymmetricDifferenceInPlace(smart_ptr<I_Set const>(MakeArray({4, 2, 4, 9}).get()));
    EXPECT_EQ(Ids(bits.get()), (V{9}));  // 4 flipped twice
    EXPECT_EQ(bits->get_Count(), 1u);
    bits->UnionInPlace(smart_ptr<I_Set const>(MakeArray({10, 11, 0}).get()));
    EXPECT_EQ(Ids(bits.get()), (V{9, 10}));
}

TEST(BitSetTest, IsEqualRules) {
    auto bits = MakeBits(10, {1, 2, 3});
    EXPECT_TRUE(bits->IsEqual(smart_ptr<I_Set const>(MakeArray({2}).get())));
    EXPECT_TRUE(bits->IsEqual(smart_ptr<I_Set const>(MakeArray({}).get())));
    EXPECT_FALSE(MakeBits(10, {})->IsEqual(smart_ptr<I_Set const>(MakeArray({2}).get())));
    EXPECT_FALSE(bits->IsEqual(smart_ptr<I_Set const>(MakeArray({2, 11}).get())));
    EXPECT_TRUE(bits->IsEqual(smart_ptr<I_Set const>(MakeBits(10, {3, 2, 1}).get())));
    EXPECT_FALSE(bits->IsEqual(smart_ptr<I_Set const>(MakeBits(11, {3, 2, 1}).get())));
}

TEST(BitSetTest, WireForm) {
    auto s = MakeBits(20, {1, 9});
    MemoryPacketSnd out;
    out.put_ItemCount(3);
    s->To(&out, false);
    EXPECT_EQ(out.get_ItemCount(), 4u);
    EXPECT_EQ(out.get_Payload(), Concat({Be32(1), Be32(4), {0x01, 0x01, 0x00, 0x00}, Be32(20)}));

    MemoryPacketRcv in(out);
    EXPECT_EQ(in.get_ULongParam(), 1u);  // the kind, read by the row set
    smart_ptr<BitSet> back(new BitSet(0));
    back->From(&in, false);
    EXPECT_EQ(back->get_MaxValue(), 20u);
    EXPECT_EQ(back->get_BytesInArray(), 8u);
    EXPECT_EQ(back->get_Count(), 2u);
    EXPECT_EQ(Ids(back.get()), (V{1, 9}));

    MemoryPacketSnd none;
    smart_ptr<BitSet>(new BitSet(0))->To(&none, false);
    EXPECT_EQ(none.get_Payload(), Concat({Be32(1), Be32(0)}));
}

// A set sent without an array reads back as exactly that, whatever the reader held before.
TEST(BitSetTest, ReadingAnEmptySetReplacesTheItems) {
    MemoryPacketSnd out;
    smart_ptr<BitSet>(new BitSet(0))->To(&out, false);
    MemoryPacketRcv in(out);
    in.get_ULongParam();
    auto reader = MakeBits(64, {3, 60});
    reader->From(&in, false);
    EXPECT_EQ(reader->get_Count(), 0u);
    EXPECT_EQ(reader->get_MaxValue(), 0u);
    EXPECT_TRUE(reader->IsEqual(smart_ptr<I_Set const>(MakeBits(0, {}).get())));
}

TEST(BitSetTest, MalformedWireInputIsRejected) {
    auto payload = Concat({Be32(4), {0xFF, 0xFF, 0xFF, 0xFF}, Be32(65)});  // beyond the room of 4 bytes
    MemoryPacketRcv in(payload.data(), static_cast<u32>(payload.size()));
    smart_ptr<BitSet> s(new BitSet(0));
    EXPECT_THROW(s->From(&in, false), xSetError);
    auto shortMax = Concat({Be32(4), {0xFF, 0xFF, 0xFF, 0xFF}, Be32(3)});
    MemoryPacketRcv in2(shortMax.data(), static_cast<u32>(shortMax.size()));
    s->From(&in2, false);
    EXPECT_EQ(Ids(s.get()), (V{1, 2, 3}));  // bits above the maximum dropped
}

TEST(BitSetTest, ParallelCountAndFillsAgreeWithSingleThread) {
    const u32 maximum = 90000000;  // 11.25 MB: counts, fills and copies go to the pool
    smart_ptr<BitSet> s(new BitSet(maximum));
    for (u32 id = 1; id <= maximum; id += 997) s->Append(id);
    const u32 expected = s->get_Count();
    s->SetBits(50000000, 50000010);
    const u32 expected2 = s->CountBits_1();
    {
        TestPool pool(4);
        // Counts share chunks with workers only when they are awake, so only the copies and
        // fills below, which always queue their chunks, show that the pool took part.
        EXPECT_EQ(s->CountBits_1(), expected2);
        BitSet copy(*s);
        EXPECT_TRUE(copy.get_Bits().IsEqual(s->get_Bits()));
        copy.ClearBits(50000000, 50000010);
        EXPECT_EQ(copy.CountBits_1(), expected);
        copy.SetAll();
        EXPECT_EQ(copy.CountBits_1(), maximum);
        copy.ClearAll();
        EXPECT_EQ(copy.CountBits_1(), 0u);
        EXPECT_GT(TestPool::Tasks(), 1);
    }
    EXPECT_EQ(s->CountBits_1(), expected2);
}

TEST(BitSet01Test, AllOnesKind) {
    smart_ptr<BitSet_01> s(new BitSet_01(BitSet_01::kAllOnes, 5));
    EXPECT_EQ(s->get_Kind(), 3u);
    EXPECT_EQ(s->get_Count(), 5u);
    EXPECT_TRUE(s->Include(5));
    EXPECT_FALSE(s->Include(6));
    EXPECT_FALSE(s->Include(0));
    EXPECT_EQ(s->CountInRange(2, 9), 4u);
    EXPECT_EQ(s->CountInRange(6, 9), 0u);
    EXPECT_EQ((*s)(77), 1u);
    EXPECT_EQ(Ids(s.get()), (V{1, 2, 3, 4, 5}));
    EXPECT_FALSE(s->IsEqual(smart_ptr<I_Set const>(s.get())));
    EXPECT_EQ(s->QueryInterface(iid::I_Serializable), nullptr);
    EXPECT_NE(s->QueryInterface(iid::I_Set), nullptr);
    try {
        s->Append(1);
        FAIL();
    } catch (const xInternalError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x99514u);
    }
    EXPECT_THROW(s->Remove(1), xInternalError);
    EXPECT_THROW(s->Sort(), xInternalError);
    EXPECT_THROW(s->Clear(), xInternalError);
    EXPECT_THROW(s->Subset(1, 2), xInternalError);
    EXPECT_THROW(s->UnionInPlace(nullptr), xInternalError);
}

TEST(BitSet01Test, EmptyKindCloneAndAlgebra) {
    smart_ptr<BitSet_01> e(new BitSet_01(BitSet_01::kEmpty, 5));
    EXPECT_EQ(e->get_Count(), 0u);
    EXPECT_TRUE(e->get_IsEmpty());
    EXPECT_FALSE(e->Include(1));
    EXPECT_EQ((*e)(1), 0u);
    EXPECT_EQ(e->CountInRange(1, 5), 0u);
    smart_ptr<I_SetIterator> it = e->MakeNewIterator();
    EXPECT_FALSE(it->First());
    EXPECT_FALSE(it->Last());
    EXPECT_TRUE(it->GoTo(5));  // the stored count, whatever the kind
    smart_ptr<I_Set> c = e->Clone(false);
    EXPECT_EQ(static_cast<BitSet_01*>(c.get())->get_SetKind(), BitSet_01::kEmpty);
    EXPECT_EQ(static_cast<BitSet_01*>(c.get())->get_StoredCount(), 5u);
    EXPECT_TRUE(e->Union(nullptr));
    EXPECT_FALSE(e->Union(smart_ptr<I_Set const>(e.get())));
    EXPECT_FALSE(e->Intersection(nullptr));

    smart_ptr<BitSet_01> zero(new BitSet_01(BitSet_01::kAllOnes, 0));
    EXPECT_FALSE(zero->MakeNewIterator()->First());
    EXPECT_EQ(zero->MakeNewIterator()->LastItem(), 0u);
}

}  // namespace
}  // namespace brik
