// The table sorter: the index fast path, the value-sorter path and the general path through sort
// maps, with group starts, level groups, added items and the distinct search that rests on it.
#include <gtest/gtest.h>

#include <climits>

#include "SorterKit.h"

namespace brik::test::sorter {
namespace {

const std::vector<std::optional<i32>> kNumbers = {5, std::nullopt, 3, 5, std::nullopt, 1, 3, 5};

TEST_F(SorterTest, IndexPathPutsNullsFirstAscendingAndLastDescendingKeepingRecIDOrderInGroups) {
    ZLong& n = LongField("n", kFldNullable | kFldIndexed, kNumbers);
    WriteRows(kNumbers.size());
    ASSERT_TRUE(n.get_Indexed());
    struct Case {
        bool ascending;
        std::vector<REC_ID> ids;
        std::vector<u32> starts;
    };
    for (const Case& c : {Case{true, {2, 5, 6, 3, 7, 1, 4, 8}, {1, 3, 4, 6}},
                          Case{false, {1, 4, 8, 3, 7, 6, 2, 5}, {1, 4, 6, 7}}}) {
        const Sorted s = SortBy({{&n, c.ascending}});
        EXPECT_EQ(s.ids, c.ids) << (c.ascending ? "ascending" : "descending");
        EXPECT_EQ(s.starts, c.starts) << (c.ascending ? "ascending" : "descending");
    }
}

TEST_F(SorterTest, IndexPathReadsOnlyTheRecordsOfASubset) {
    ZLong& n = LongField("n", kFldNullable | kFldIndexed, kNumbers);
    WriteRows(kNumbers.size());
    smart_ptr<BitSet> subset(new BitSet(8));
    for (REC_ID r : {1u, 2u, 3u, 6u, 8u}) subset->Append(r);
    const Sorted s = SortBy({{&n, true}}, {}, smart_ptr<I_Set>(subset.get()));
    EXPECT_EQ(s.ids, (std::vector<REC_ID>{2, 6, 3, 1, 8}));
    EXPECT_EQ(s.starts, (std::vector<u32>{1, 2, 3, 4}));
}

TEST_F(SorterTest, ValueSorterPathReversesTiesWhenDescending) {
    StringField& s = TextField("s", 0, {"b", "a", "b", "c", "b"});
    WriteRows(5);
    ASSERT_FALSE(s.get_Indexed());
    const Sorted up = SortBy({{&s, true}});
    EXPECT_EQ(up.ids, (std::vector<REC_ID>{2, 1, 3, 5, 4}));
    EXPECT_EQ(up.starts, (std::vector<u32>{1, 2, 5}));
    const Sorted down = SortBy({{&s, false}});
    EXPECT_EQ(down.ids, (std::vector<REC_ID>{4, 5, 3, 1, 2}));
    EXPECT_EQ(down.starts, (std::vector<u32>{1, 2, 5}));
    // The fast path leaves the field as it was.
    EXPECT_FALSE(s.get_Indexed());
}

// The general path orders ties in no particular way: compare the values at each position.
TEST_F(SorterTest, OrdinalMapPutsRecordsWithoutValueFirstAscendingAndLastDescending) {
    StringField& s = TextField("s", kFldNullable, {"m", std::nullopt, "a", "z", std::nullopt, "m"});
    ZLong& n = LongField("n", 0, {1, 2, 3, 4, 5, 6});
    WriteRows(6);
    const auto valueOf = [&](REC_ID r) -> std::string {
        const auto& v = texts[0].second[r - 1];
        return v ? *v : std::string("<null>");
    };
    struct Case {
        bool ascending;
        std::vector<std::string> values;
        std::vector<u32> starts;
    };
    for (const Case& c : {Case{true, {"<null>", "<null>", "a", "m", "m", "z"}, {1, 3, 4, 6}},
                          Case{false, {"z", "m", "m", "a", "<null>", "<null>"}, {1, 2, 4, 5}}}) {
        const Sorted sorted = SortBy({{&s, c.ascending}}, {false, false, true});
        std::vector<std::string> values;
        for (REC_ID r : sorted.ids) values.push_back(valueOf(r));
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(sorted.starts, c.starts);
    }
    // Kept: the string field was indexed to give its map, and stays indexed.
    EXPECT_TRUE(s.get_Indexed());
    // An integer of 4 bytes sorts through its own values and gets no index.
    const Sorted byN = SortBy({{&n, false}}, {false, false, true});
    EXPECT_EQ(byN.ids, (std::vector<REC_ID>{6, 5, 4, 3, 2, 1}));
    EXPECT_FALSE(n.get_Indexed());
}

TEST_F(SorterTest, LongExtremesSortInValueOrderRecordByRecordAndByBulkLoad) {
    ZLong& n = LongField("n", 0, {INT_MAX, INT_MIN, 0, -1});
    WriteRows(4);
    SM_OnFieldFile map(&n, 4);
    EXPECT_FALSE(map.get_HoldsOrdinals());
    std::vector<u32> keys;
    for (REC_ID r = 1; r <= 4; ++r) keys.push_back(map.GetKey(r));
    EXPECT_EQ(keys, (std::vector<u32>{0xFFFFFFFFu, 0u, 0x80000000u, 0x7FFFFFFFu}));
    ASSERT_TRUE(map.CanLoadToRam(4));
    smart_ptr<MapSet> bulk(new MapSet(4));
    smart_ptr<BitSet> all(new BitSet(4));
    all->SetAll();
    bulk->FillRecIDs(all.get());
    bulk->FillKeys(&map, 0);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(bulk->get_Pairs()[i].key, keys[i]) << i;
    EXPECT_EQ(SortBy({{&n, true}}, {false, false, true}).ids, (std::vector<REC_ID>{2, 4, 3, 1}));
}

TEST_F(SorterTest, CachedMapIsReusedUntilRecordsAreAddedThenRebuilt) {
    StringField& s = TextField("s", kFldIndexed, {"b", "a", "c", "d"});
    WriteRows(3);
    smart_ptr<I_SM> first = GetSortMapForField(&s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_Count(), 3u);
    EXPECT_EQ(first->GetKey(1), 2u);
    EXPECT_EQ(GetSortMapForField(&s).get(), first.get());
    Write([&] { s.get_Value(kForAdd)->put_String("0"); });
    smart_ptr<I_SM> second = GetSortMapForField(&s);
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->get_Count(), 4u);
    EXPECT_EQ(second->GetKey(4), 1u);
    EXPECT_EQ(second->GetKey(1), 3u);
}

class LevelData : public SorterTest {
  protected:
    void SetUp() override {
        SorterTest::SetUp();
        a = &LongField("a", 0, {1, 1, 1, 2, 2, 2});
        b = &TextField("b", 0, {"x", "x", "y", "x", "y", "y"});
        c = &LongField("c", 0, {3, 2, 1, 1, 2, 3});
        WriteRows(6);
    }
    ZLong* a = nullptr;
    StringField* b = nullptr;
    ZLong* c = nullptr;
};

TEST_F(LevelData, KeepLevelGroupsKeepsTheGroupsBeforeEachLaterItem) {
    smart_ptr<I_TableSorter> sorter(CreateTableSorter(smart_ptr<I_Table>(table.get()), All(),
                                                      Order({{a, true}, {b, true}, {c, true}}), {true, false, false}));
    sorter->Sort();
    const Sorted s = Read(*sorter);
    EXPECT_EQ(s.ids, (std::vector<REC_ID>{2, 1, 3, 4, 5, 6}));
    EXPECT_EQ(s.starts, (std::vector<u32>{1, 2, 3, 4, 5, 6}));
    smart_ptr<ArrayOfSmartPtrs<BitSet>> levels = sorter->get_LevelGroupStarts();
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->get_Count(), 2u);
    const std::vector<std::vector<u32>> expected = {{1, 4}, {1, 3, 4, 5}};
    for (u32 level = 0; level < 2; ++level) {
        std::vector<u32> bits;
        for (u32 p = 1; p <= 6; ++p)
            if ((*levels)[level]->Include(p)) bits.push_back(p);
        EXPECT_EQ(bits, expected[level]) << level;
    }
}

TEST_F(LevelData, AddSortItemsAfterSortEqualsOneSortByAllItems) {
    const Sorted once = SortBy({{a, false}, {b, true}, {c, false}}, {false, false, true});
    smart_ptr<I_TableSorter> sorter(
        CreateTableSorter(smart_ptr<I_Table>(table.get()), All(), Order({{a, false}}), {false, false, true}));
    sorter->Sort();
    EXPECT_EQ(Read(*sorter).starts, (std::vector<u32>{1, 4}));
    sorter->AddSortItems(Order({{b, true}, {c, false}}));
    const Sorted added = Read(*sorter);
    EXPECT_EQ(added.ids, once.ids);
    EXPECT_EQ(added.starts, once.starts);
    EXPECT_EQ(once.ids, (std::vector<REC_ID>{4, 6, 5, 1, 2, 3}));
}

TEST_F(SorterTest, DistinctFirstItemLeavesLaterItemsUnread) {
    ZLong& a = LongField("a", 0, {3, 1, 2});
    StringField& b = TextField("b", 0, {"x", "x", "x"});
    WriteRows(3);
    const Sorted s = SortBy({{&a, true}, {&b, true}});
    EXPECT_EQ(s.ids, (std::vector<REC_ID>{2, 3, 1}));
    EXPECT_EQ(s.starts, (std::vector<u32>{1, 2, 3}));
    // Reading the second item would have given it an index for its map.
    EXPECT_FALSE(b.get_Indexed());
}

TEST_F(SorterTest, EmptySetOrNoItemsLeaveNoResult) {
    ZLong& n = LongField("n", 0, {1, 2});
    WriteRows(2);
    smart_ptr<I_Set> none(new BitSet(2));
    for (auto [set, order] : {std::pair{none, Order({{&n, true}})}, std::pair{All(), Order({})}}) {
        smart_ptr<I_TableSorter> sorter(
            CreateTableSorter(smart_ptr<I_Table>(table.get()), set, order, {false, false, true}));
        sorter->Sort();
        EXPECT_FALSE(sorter->get_SortedSet());
        EXPECT_FALSE(sorter->get_GroupStarts());
    }
}

TEST_F(SorterTest, DistinctSearchSortsThroughTheSorter) {
    ZLong& n = LongField("n", kFldNullable, kNumbers);
    WriteRows(kNumbers.size());
    std::vector<REC_ID> ids = Ids(n.FindDistinct(nullptr));
    std::set<std::string> values;
    for (REC_ID r : ids) values.insert(kNumbers[r - 1] ? std::to_string(*kNumbers[r - 1]) : "null");
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(values, (std::set<std::string>{"1", "3", "5", "null"}));
}

// A join of two rows maps: row w holds records of tables 1 and 2; 0 for none.
class FakeRows : public I_JoinRows {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeRows)
  public:
    u32 get_JoinedTableCount() const override { return 2; }
    bool ReadRow(REC_ID row, REC_ID* ids) override {
        if (row == 0 || row > rows.size()) return false;
        ids[0] = rows[row - 1].first;
        ids[1] = rows[row - 1].second;
        return true;
    }
    u32 get_TableNumberOf(const I_Field*) const override { return 2; }
    std::vector<std::pair<REC_ID, REC_ID>> rows;
};

TEST(MapSetOnJoin, RowWithoutRecordOfTheTableHasKeyZeroAtEveryLevel) {
    smart_ptr<FakeRows> rows(new FakeRows());
    rows->rows = {{1, 2}, {2, 0}, {3, 1}, {1, 0}};
    smart_ptr<I_SM> map(new SM_OnArray_T<u32>(2));
    map->Create();
    map->PutKey(1, 7);
    map->PutKey(2, 5);
    smart_ptr<MapSet_OnJoin> pairs(new MapSet_OnJoin(4, smart_ptr<I_JoinRows>(rows.get())));
    smart_ptr<BitSet> all(new BitSet(4));
    all->SetAll();
    pairs->FillRecIDs(all.get());
    pairs->FillKeys(map.get(), 2);
    std::vector<u32> keys;
    for (u32 i = 0; i < 4; ++i) keys.push_back(pairs->get_Pairs()[i].key);
    EXPECT_EQ(keys, (std::vector<u32>{5, 0, 7, 0}));
    // A refinement by the same table keeps rows without a record together before the others.
    pairs->CheckTies();
    for (u32 i = 0; i < 4; ++i) pairs->get_Pairs()[i].key = 1;
    pairs->Refine(map.get(), 1, 2);
    std::vector<REC_ID> order;
    for (u32 i = 0; i < 4; ++i) order.push_back(pairs->get_Pairs()[i].recID);
    EXPECT_EQ(std::set<REC_ID>(order.begin(), order.begin() + 2), (std::set<REC_ID>{2, 4}));
    EXPECT_EQ(std::vector<REC_ID>(order.begin() + 2, order.end()), (std::vector<REC_ID>{1, 3}));
}

}  // namespace
}  // namespace brik::test::sorter

namespace brik::test::sorter {
namespace {

// Without a kept map, the index makes the field's map: a Long field's keys come from the field itself,
// and dropping that map leaves the field's files alone.
TEST_F(SorterTest, IndexOpensAndDropsTheMapOfItsField) {
    ZLong& n = LongField("n", kFldIndexed, {4, 2, 9});
    WriteRows(3);
    auto* storage = dynamic_cast<FldStorage*>(n.get_FldStorage());
    ASSERT_TRUE(storage && storage->get_Index());
    I_Index* index = storage->get_Index();
    index->put_SortMap(nullptr);
    index->OpenSortMap(&n);
    smart_ptr<I_SM> map = index->get_SortMap();
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->get_HoldsOrdinals());
    EXPECT_EQ(map->GetKey(2), 0x80000002u);
    index->DropSortMap(&n);
    EXPECT_FALSE(index->get_SortMap());
    smart_ptr<I_Value> v = n.get_Value()->Clone(false);
    n.ReadValue(3, v.get());
    EXPECT_EQ(v->get_Long(), 9);
}

}  // namespace
}  // namespace brik::test::sorter

namespace brik::test::sorter {
namespace {

// A hashed index walks its values in hash order: the ordinals come from the values themselves.
TEST_F(SorterTest, HashedIndexStillGivesOrdinalsInValueOrder) {
    StringField& s = TextField("s", kFldNullable | kFldIndexed | kFldIndexHashed, {"pear", "apple", "fig", std::nullopt, "apple", "kiwi"});
    WriteRows(6);
    ASSERT_TRUE(s.get_IndexHashed());
    smart_ptr<I_SM> map = GetSortMapForField(&s);
    ASSERT_TRUE(map);
    std::vector<u32> keys;
    for (REC_ID r = 1; r <= 6; ++r) keys.push_back(map->GetKey(r));
    EXPECT_EQ(keys, (std::vector<u32>{4, 1, 2, 0, 1, 3}));
    const Sorted down = SortBy({{&s, false}}, {false, false, true});
    EXPECT_EQ(down.ids.front(), 1u);
    EXPECT_EQ(down.ids.back(), 4u);
    EXPECT_EQ(down.starts, (std::vector<u32>{1, 2, 3, 4, 6}));
}

}  // namespace
}  // namespace brik::test::sorter
