// Index builds from a field: the bulk road of small integers, the batch road of doubles, NULL records
// counted but not inserted, record ids of equal values ascending, and unique violations.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>

#include "../../Structure/Fields/Upkeep/UpkeepKit.h"
#include "Files/File.h"
#include "IndexFactory/CreateIndex.h"
#include "Indexes/Build/FieldIndexBuild.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_IndexIterator.h"
#include "Structure/Fields/ZField_Approx.h"

namespace brik::test::indexbuild {
namespace {

struct Entry {
    double value;
    REC_ID recID;
    bool operator==(const Entry& o) const { return value == o.value && recID == o.recID; }
};

class IndexBuild : public upkeep::UpkeepTest {
  protected:
    // A new index of the kind over the field in a memory file, made and opened.
    smart_ptr<I_Index> MakeIndex(I_FieldEx& field, u32 kind, const char* name = "n_idx") {
        smart_ptr<I_Index> index(CreateIndex(kind, smart_ptr<I_Field>(&field), field.get_Value(),
                                             smart_ptr<I_File>(new File_RAM()), 0, String(name), nullptr, nullptr));
        return index;
    }
    void WriteLongs(ZLong& f, const std::vector<std::optional<i32>>& values) {
        for (const auto& v : values)
            Write([&] {
                if (v) f.get_Value(kForAdd)->put_Long(*v);
                else f.put_IsNull(true, kForAdd);
            });
    }
    // The index's pairs in its order.
    static std::vector<Entry> Entries(I_Index& index) {
        std::vector<Entry> out;
        smart_ptr<I_IndexIterator> it = index.CreateIterator();
        smart_ptr<I_Value> v = it->get_ValueTemplate()->Clone(false);
        bool starts = true;
        for (REC_ID r = it->First(); r != 0; r = it->Next(&starts)) {
            it->GetValue(v.get());
            out.push_back({v->get_Double(), r});
        }
        return out;
    }
};

TEST_F(IndexBuild, TableWithoutRecordsLeavesAnEmptyCreatedIndex) {
    ZLong& n = AddLong("n", 0);
    smart_ptr<I_Index> index = MakeIndex(n, 3);
    BuildFieldIndex(&n, index, nullptr);
    EXPECT_TRUE(index->get_IsOpen());
    EXPECT_EQ(index->get_RecordCount(), 0u);
    EXPECT_TRUE(Entries(*index).empty());
}

TEST_F(IndexBuild, NullRecordsAreCountedButNotInserted) {
    ZLong& n = AddLong("n", kFldNullable);
    WriteLongs(n, {4, std::nullopt, 2, 9, std::nullopt, 2, 7, std::nullopt, 1, 4});
    smart_ptr<I_Index> index = MakeIndex(n, 3);
    BuildFieldIndex(&n, index, nullptr);
    EXPECT_EQ(index->get_RecordCount(), 10u);
    EXPECT_EQ(Entries(*index),
              (std::vector<Entry>{{1, 9}, {2, 3}, {2, 6}, {4, 1}, {4, 10}, {7, 7}, {9, 4}}));
}

TEST_F(IndexBuild, BulkRoadKeepsSignedOrderAndRecordIdsOfEqualValuesAscending) {
    ZLong& n = AddLong("n", 0);
    WriteLongs(n, {INT_MAX, 7, 0, INT_MIN, 7, -1, 3, 8, 7});
    smart_ptr<I_Index> index = MakeIndex(n, 3);
    BuildFieldIndex(&n, index, nullptr);
    EXPECT_EQ(index->get_RecordCount(), 9u);
    EXPECT_EQ(Entries(*index), (std::vector<Entry>{{INT_MIN, 4},
                                                   {-1, 6},
                                                   {0, 3},
                                                   {3, 7},
                                                   {7, 2},
                                                   {7, 5},
                                                   {7, 9},
                                                   {8, 8},
                                                   {INT_MAX, 1}}));
}

TEST_F(IndexBuild, ASubsetIndexesOnlyItsRecords) {
    ZLong& n = AddLong("n", kFldNullable);
    WriteLongs(n, {5, std::nullopt, 3, 1});
    smart_ptr<BitSet> subset(new BitSet(4));
    for (REC_ID r : {2u, 3u, 4u}) subset->Append(r);
    smart_ptr<I_Index> index = MakeIndex(n, 3);
    BuildFieldIndex(&n, index, smart_ptr<I_Set>(subset.get()));
    EXPECT_EQ(index->get_RecordCount(), 3u);
    EXPECT_EQ(Entries(*index), (std::vector<Entry>{{1, 4}, {3, 3}}));
}

TEST_F(IndexBuild, UniqueIndexOverARepeatedValueFailsNamingTheIndex) {
    ZLong& n = AddLong("n", 0);
    WriteLongs(n, {1, 2, 3, 2});
    smart_ptr<I_Index> index = MakeIndex(n, 2, "n_unique");
    ASSERT_TRUE(index->get_IsUnique());
    try {
        BuildFieldIndex(&n, index, nullptr);
        FAIL() << "a repeated value went into a unique index";
    } catch (xIndexError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83504u);
        EXPECT_NE(MessageOf(e).find("n_unique"), std::string::npos) << MessageOf(e);
    }
}

// Doubles take the batch road through a value sorter; the result is the order of (value, record).
TEST_F(IndexBuild, BatchRoadOfDoublesEqualsSortedPairs) {
    ZDouble& d = Add(new ZDouble(String("d")), 13, kFldNullable);
    std::mt19937 random(7);
    std::vector<Entry> expected;
    for (REC_ID r = 1; r <= 300; ++r) {
        const bool isNull = random() % 10 == 0;
        const double v = static_cast<double>(static_cast<int>(random() % 50) - 25) / 4.0;
        Write([&] {
            if (isNull) d.put_IsNull(true, kForAdd);
            else d.get_Value(kForAdd)->put_Double(v);
        });
        if (!isNull) expected.push_back({v, r});
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.value < b.value; });
    smart_ptr<I_Index> index = MakeIndex(d, d.GetIndexKind(true));
    BuildFieldIndex(&d, index, nullptr);
    EXPECT_EQ(index->get_RecordCount(), 300u);
    EXPECT_EQ(Entries(*index), expected);
}

}  // namespace
}  // namespace brik::test::indexbuild

namespace brik::test::indexbuild {
namespace {

// A hashed index keeps hashes: its Long field is inserted record by record, not loaded as sorted pairs.
TEST_F(IndexBuild, HashedIndexFindsEachValueAfterTheBuild) {
    ZLong& n = AddLong("n", 0);
    WriteLongs(n, {7, -3, 7, 1000000, -3, 7});
    smart_ptr<I_Index> index = MakeIndex(n, 6, "n_hash");
    ASSERT_TRUE(index->get_IsHashed());
    BuildFieldIndex(&n, index, nullptr);
    EXPECT_EQ(index->get_RecordCount(), 6u);
    for (auto [value, ids] : {std::pair<i32, std::vector<REC_ID>>{7, {1, 3, 6}}, {-3, {2, 5}}, {1000000, {4}}}) {
        smart_ptr<I_RowSet> found = index->FindAsBitSet(upkeep::Long(value).get(), 6);
        EXPECT_EQ(Ids(found), ids) << value;
    }
}

}  // namespace
}  // namespace brik::test::indexbuild
