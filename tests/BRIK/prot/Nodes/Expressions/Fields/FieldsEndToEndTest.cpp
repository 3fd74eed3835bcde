// End to end: a table with a column of every type the field classes build, rows with values and
// a row of NULLs; each column named in an environment resolves to a field node that reads per
// record exactly what the field stores. And a trigger body's NEW and OLD rows during an update.
#include <gtest/gtest.h>

#include "Interfaces/I_Database.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Values/Value_Registry.h"
#include "CrashSeeds.h"
#include "TableTestKit.h"

namespace brik::test {
namespace fields_end_to_end {

struct Column {
    u32 type;
    const char16_t* first;
    const char16_t* third;
};

// Texts every value class of the type parses.
const Column kColumns[] = {
    {2, u"1", u"0"},
    {3, u"200", u"7"},
    {4, u"-300", u"12"},
    {5, u"65000", u"1"},
    {6, u"-8000000", u"8000000"},
    {7, u"16000000", u"3"},
    {8, u"-2000000000", u"42"},
    {9, u"4000000000", u"5"},
    {10, u"-9000000000000", u"9000000000000"},
    {11, u"18000000000000000000", u"6"},
    {12, u"2.5", u"-0.25"},
    {13, u"-1234.5", u"1e100"},
    {16, u"2024-03-05", u"1999-12-31"},
    {17, u"13:45:10", u"00:00:01"},
    {18, u"2024-03-05 13:45:10", u"1970-01-01 00:00:00"},
    {19, u"text", u""},
    {20, u"variable", u"chars"},
    {37, u"12.34", u"-5"},
};

class Trigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Trigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE_TABLE_END()
  public:
    explicit Trigger(smart_ptr<I_Table> table) : mTable(std::move(table)) {}
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return kOnUpdate; }
    u16 get_ActionTime() const override { return kBefore; }
    bool get_ForEachRow() const override { return true; }
    u16 get_SubjectKind() const override { return kTriggerOnTable; }
    smart_ptr<I_Table> get_SubjectTable() const override { return mTable; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    void AddReferencedField(u16, i32) override {}
    String mName{"on_change"};
    smart_ptr<I_Table> mTable;
};

class FieldsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "every", 3);
        for (const Column& column : kColumns) {
            const std::string name = "c" + std::to_string(column.type);
            fields.push_back(table->CreateField(String(name.c_str()), column.type, kFldNullable, nullptr));
        }
        auto fill = [&](auto text) {
            return AddThroughBuffer(*table, [&] {
                for (size_t i = 0; i < fields.size(); ++i) {
                    const char16_t* value = text(kColumns[i]);
                    if (value) FieldImp(fields[i])->get_Value(kForAdd)->put_String(value);
                    else FieldImp(fields[i])->put_IsNull(true, kForAdd);
                }
            });
        };
        records.push_back(fill([](const Column& c) { return c.first; }));
        records.push_back(fill([](const Column&) -> const char16_t* { return nullptr; }));
        records.push_back(fill([](const Column& c) { return c.third; }));
        env = std::make_unique<Environment>(smart_ptr<I_Database>(db.get()), nullptr, nullptr);
        env->mTables->AddItem(new TableOrAlias(smart_ptr<I_Table>(table.get())));
    }
    void TearDown() override { env.reset(); }

    CrashKernel kernel;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    std::vector<smart_ptr<I_Field>> fields;
    std::vector<REC_ID> records;
    std::unique_ptr<Environment> env;
};

TEST_F(FieldsEndToEnd, EveryColumnReadsWhatItsFieldStores) {
    for (size_t i = 0; i < fields.size(); ++i) {
        I_Field* field = fields[i].get();
        const std::string name = Utf8(field->get_Name());
        smart_ptr<ENode_Field_Desc> desc(new ENode_Field_Desc(field->get_Name()));
        smart_ptr<I_ENode> resolved = desc->Preprocess(*env);
        ENode_Field* node = AsFieldNode(resolved.get());
        ASSERT_TRUE(node) << name;
        ASSERT_EQ(node->get_Field(), field) << name;
        EXPECT_EQ(node->get_Type(), NodeTypeOfValueType(field->get_Type())) << name;
        smart_ptr<I_Value> stored = field->get_Value()->Clone(false);
        for (REC_ID r : records) {
            field->ReadValue(r, stored.get());
            // Rows 1 and 3 hold values in every column, row 2 only NULLs.
            EXPECT_EQ(stored->get_IsNull(), r == records[1]) << name << " record " << r;
            const std::string text = Utf8(node->get_String(r, -1));
            EXPECT_EQ(node->get_IsNull(), stored->get_IsNull()) << name << " record " << r;
            EXPECT_EQ(text, stored->get_IsNull() ? "" : Utf8(stored->get_String(-1))) << name << " record " << r;
            const double number = node->get_Double(r);
            EXPECT_EQ(node->get_IsNull(), stored->get_IsNull()) << name << " record " << r;
            const VALUE_CATEGORY category = stored->get_Category();
            if (!stored->get_IsNull() && (category == vcInteger || category == vcUInteger || category == vcReal ||
                                          category == vcMoney)) {
                EXPECT_DOUBLE_EQ(number, stored->get_Double()) << name << " record " << r;
            }
            // The same value through the value buffer it keeps.
            EXPECT_EQ(node->get_Value()->get_IsNull(), stored->get_IsNull()) << name << " record " << r;
        }
    }
}

TEST_F(FieldsEndToEnd, TriggerBodiesReadTheUpdatedRowAndItsStoredRow) {
    smart_ptr<Trigger> trigger(new Trigger(smart_ptr<I_Table>(table.get())));
    env->mTrigger = trigger.get();
    smart_ptr<ENode_Field_Desc> newDesc(new ENode_Field_Desc(String("c8"), true));
    smart_ptr<ENode_Field_Desc> oldDesc(new ENode_Field_Desc(String("c8"), false));
    smart_ptr<I_ENode> fresh = newDesc->Preprocess(*env);
    smart_ptr<I_ENode> old = oldDesc->Preprocess(*env);

    // The update of record 3: its values loaded, then c8 changed in the record buffer.
    ASSERT_TRUE(table->GoToRecordEx(records[2], nullptr));
    Field_Imp* c8 = FieldImp(table->get_Field(String("c8")));
    c8->get_Value(kForUpdate)->put_Long(43);
    EXPECT_EQ(fresh->get_Long(0), 43);
    EXPECT_EQ(old->get_Long(0), 42);
    // Whatever record the statement hands over, the trigger rows stay the row being updated.
    EXPECT_EQ(fresh->get_Long(records[0]), 43);
    EXPECT_EQ(old->get_Long(records[0]), 42);
    env->mTrigger = nullptr;
}

}  // namespace fields_end_to_end
}  // namespace brik::test
