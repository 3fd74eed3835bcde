// The companions a table gets from its storage-layout code: its table storage and its record
// buffer, and where a record finds its fields.
#include <gtest/gtest.h>

#include "FactoryTestKit.h"
#include "Structure/Tables/Record_Imp.h"
#include "TableStorage/TableStorage.h"
#include "TableStorage/TableStorage_Indirect.h"

namespace brik::test {
namespace {

class RecordFactories : public FactoryTable {};

struct LayoutRow {
    u32 code;
    const std::type_info* storage;  // null: none
    const std::type_info* record;   // null: none
};

const LayoutRow kLayouts[] = {
    {0, nullptr, nullptr},
    {1, &typeid(TableStorage_Separate), &typeid(Record_Separate)},
    {2, &typeid(TableStorage_Solid), &typeid(Record_Solid)},
    {3, &typeid(TableStorage_BitSet), &typeid(Record_Separate)},
    {4, &typeid(TableStorage_ArraySet), &typeid(Record_Separate)},
    {5, nullptr, &typeid(Record_Join)},
    {6, nullptr, nullptr},
    {77, nullptr, nullptr},
};

TEST_F(RecordFactories, LayoutCodeChoosesStorageAndRecord) {
    for (const LayoutRow& row : kLayouts) {
        smart_ptr<I_TableStorage> storage(CreateTableStorage(table.get(), kTblTemporary, kTableStorage_RAM, row.code));
        if (row.storage) {
            ASSERT_TRUE(storage) << row.code;
            EXPECT_EQ(typeid(*storage), *row.storage) << row.code;
            // Only the separate storage takes the table's kind; the solid one is built with kind 0,
            // and the indirect ones keep result sets.
            const u32 kind = row.code == 1 ? u32(kTblTemporary) : row.code == 2 ? 0u : u32(kTblResultTable);
            EXPECT_EQ(storage->get_TableKind(), kind) << row.code;
        } else {
            EXPECT_FALSE(storage) << row.code;
        }
        smart_ptr<I_Record> record = CreateRecordBuffer(row.code, table.get(), false);
        if (row.record) {
            ASSERT_TRUE(record) << row.code;
            EXPECT_EQ(typeid(*record), *row.record) << row.code;
            EXPECT_EQ(record->QueryInterface(iid::I_Record), static_cast<void*>(record.get())) << row.code;
            EXPECT_EQ(record->QueryInterface(iid::I_Field), nullptr) << row.code;
            EXPECT_EQ(record->get_FieldCount(), 0u);
            EXPECT_EQ(record->get_RecID(), 0u);
        } else {
            EXPECT_FALSE(record) << row.code;
        }
    }
}

TEST_F(RecordFactories, FieldPositionsAreOneBasedAndZeroWhenAbsent) {
    smart_ptr<Table> other = MakeMemoryTable(db.get(), "other", 9);
    smart_ptr<I_Field> mine = table->CreateField(String("a"), 8, 0, nullptr);
    smart_ptr<I_Field> theirs = other->CreateField(String("a"), 8, 0, nullptr);
    I_Record* record = table->get_RecordPtr();
    EXPECT_EQ(record->get_FieldPosition(record->get_Fields()[0]), 1u);
    EXPECT_EQ(record->get_FieldPosition(table->get_Field(String("RecID")).get()), 1u);
    EXPECT_EQ(record->get_FieldPosition(mine.get()), 3u);
    EXPECT_EQ(record->get_FieldCount(), 3u);
    EXPECT_EQ(record->get_FieldPosition(theirs.get()), 0u);
    EXPECT_EQ(record->get_FieldPosition(nullptr), 0u);
}

}  // namespace
}  // namespace brik::test
