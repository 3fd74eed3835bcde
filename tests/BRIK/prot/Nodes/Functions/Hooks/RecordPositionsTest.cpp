#include "Nodes/Functions/RecordPositions.h"
#include "TableStorage/TableStorage_Indirect.h"
#include "TableTestKit.h"

namespace brik {
namespace positionstest {

using namespace test;

std::vector<u32> Entries(const smart_ptr<ArraySet>& map) {
    return map ? std::vector<u32>(map->begin(), map->end()) : std::vector<u32>{};
}

TEST(RecordPositions, EntriesArePlacesInTheRecordSetAndZeroForDeletedRecords) {
    smart_ptr<TableTestDatabase> db(new TableTestDatabase());
    struct Case {
        u32 records;
        std::vector<REC_ID> deleted;
        std::vector<u32> expected;
    } cases[] = {
        {5, {}, {1, 2, 3, 4, 5}},
        {5, {2}, {1, 0, 2, 3, 4}},
        {4, {1, 3}, {0, 1, 0, 2}},
        {0, {}, {}},
    };
    for (const Case& c : cases) {
        smart_ptr<Table> table = MakeMemoryTable(db.get(), "t", 3);
        for (u32 i = 0; i < c.records; ++i) AddThroughBuffer(*table, [] {});
        for (REC_ID r : c.deleted) table->get_TableStorage()->RemoveRecord(r);
        smart_ptr<ArraySet> positions(new ArraySet(4));
        positions->Append(99);
        BuildRecordPositions(positions, smart_ptr<I_Table>(table.get()));
        ASSERT_TRUE(positions);
        EXPECT_EQ(Entries(positions), c.expected) << c.records << " records";
        EXPECT_EQ(positions->get_Count(), table->get_PhysicalRecordCount());
    }
}

TEST(RecordPositions, AnEmptiedTableGivesZerosAndANullTableLeavesTheMap) {
    smart_ptr<TableTestDatabase> db(new TableTestDatabase());
    smart_ptr<Table> table = MakeMemoryTable(db.get(), "t", 3);
    for (int i = 0; i < 3; ++i) AddThroughBuffer(*table, [] {});
    for (REC_ID r = 1; r <= 3; ++r) table->get_TableStorage()->RemoveRecord(r);
    smart_ptr<ArraySet> positions;
    BuildRecordPositions(positions, smart_ptr<I_Table>(table.get()));
    EXPECT_EQ(Entries(positions), std::vector<u32>(table->get_PhysicalRecordCount(), 0));

    smart_ptr<ArraySet> kept = positions;
    BuildRecordPositions(positions, nullptr);
    EXPECT_EQ(positions.get(), kept.get());
}

// A result table over a bit set: its physical count is the number of ids it holds, so a
// sparse set holds ids past the count.
class BitSetTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(BitSetTable)

  public:
    explicit BitSetTable(std::initializer_list<REC_ID> ids) : mStorage(this) {
        smart_ptr<BitSet> bits(new BitSet(64));
        for (REC_ID r : ids) bits->Append(r);
        mStorage.put_BitSet(bits);
    }
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override { return nullptr; }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }
    I_TableStorage* get_TableStorage() const override { return const_cast<TableStorage_BitSet*>(&mStorage); }

  private:
    TableStorage_BitSet mStorage;
};

TEST(RecordPositions, IdsPastThePhysicalCountAreSkipped) {
    smart_ptr<BitSetTable> table(new BitSetTable({2, 3, 9, 40}));
    smart_ptr<ArraySet> positions;
    BuildRecordPositions(positions, smart_ptr<I_Table>(table.get()));
    EXPECT_EQ(Entries(positions), (std::vector<u32>{0, 1, 2, 0}));
}

}  // namespace positionstest
}  // namespace brik
