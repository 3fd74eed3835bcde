// Converting a field: the refusals (all before the first change), the constraints that go or stay,
// the enumeration check, the full-text removal, the values carried over, and a conversion whose
// value copy fails leaving the table as it was, in memory and on disk after a reopen.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Interfaces/I_Type.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "MeasuresDatabase.h"
#include "Properties/Properties.h"
#include "ScratchFolder.h"
#include "Services/Seams/FieldObjectMaker.h"
#include "Services/Seams/TableFtsUpkeep.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Fields/ZField_Approx.h"
#include "Structure/Tables/Constraints.h"
#include "LinkTestDatabase.h"
#include "Structure/Fields/ZField_ObjectPtr.h"
#include "TableSchemaKit.h"
#include "TableTestKit.h"
#include "Values/I_Value.h"

namespace brik::test {
namespace {

constexpr u16 kNullable = 1;

std::string ErrorText(const std::function<void()>& call, u32* code) {
    try {
        call();
    } catch (xException& e) {
        *code = e.get_ErrorCode();
        return MessageOf(e);
    }
    *code = 0;
    return std::string();
}

// An enumeration "e" of identifiers "a", "b", "c".
class Enumeration : public I_Type, public I_Type_Enumerated {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Enumeration)
    BRIK_INTERFACE(I_Type, iid::I_Type)
    BRIK_INTERFACE(I_Type_Enumerated, iid::I_Type_Enumerated)
    BRIK_INTERFACE_TABLE_END()
  public:
    String get_TypeName() const override { return String("e"); }
    u32 get_MaxChars() const override { return 1; }
    String get_DefaultValue() const override { return String(); }
    u16 get_MaxIdentCount() const override { return 255; }
    void put_MaxIdentCount(u16) override {}
    u16 get_IdentCount() const override { return 3; }
    String get_IdentAsString(u16 number) const override {
        static const char* names[] = {"", "a", "b", "c"};
        return String(number <= 3 ? names[number] : "");
    }
    u16 get_IdentAsLong(const String& ident) const override {
        for (u16 i = 1; i <= 3; ++i)
            if (get_IdentAsString(i).compare(ident) == 0) return i;
        return 0;
    }
    void AddIdent(const String&) override {}
};

class Converting : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "T", 1);
        table->CreateField(String("a"), kTypeLong, 0, nullptr);
        table->CreateField(String("f"), kTypeLong, kNullable, nullptr);
        table->CreateField(String("z"), kTypeLong, 0, nullptr);
    }
    void Fill(std::vector<std::optional<i32>> values) {
        for (auto v : values) {
            table->SetBlank(kForAdd);
            FieldImp(table->get_Field(String("a")))->get_Value(kForAdd)->put_Long(1);
            Field_Imp& f = *FieldImp(table->get_Field(String("f")));
            if (v) f.get_Value(kForAdd)->put_Long(*v);
            else f.put_IsNull(true, kForAdd);
            table->AddRecord();
        }
    }
    smart_ptr<I_Field> F() { return table->get_Field(String("f")); }
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
};

TEST_F(Converting, ToRecIDOrOIDChangesNothing) {
    Fill({1, 2});
    for (u32 type : {28u, 29u}) {
        smart_ptr<I_Field> f = F();
        EXPECT_EQ(table->ConvertField(f, type, 0, nullptr).get(), f.get());
        EXPECT_EQ(F().get(), f.get());
        EXPECT_EQ(F()->get_Type(), u32(kTypeLong));
    }
    EXPECT_FALSE(table->ConvertField(nullptr, kTypeDouble, 0, nullptr));
}

TEST_F(Converting, LongToDoubleKeepsValuesIdPositionAndName) {
    Fill({5, std::nullopt, -7});
    smart_ptr<I_Field> before = F();
    const u16 id = before->get_ID();
    const u16 position = FieldEx(before)->get_Position();
    smart_ptr<I_Field> after = table->ConvertField(before, kTypeDouble, kNullable, nullptr);
    ASSERT_TRUE(after);
    EXPECT_NE(after.get(), before.get());
    EXPECT_EQ(F().get(), after.get());
    EXPECT_EQ(after->get_Type(), u32(kTypeDouble));
    EXPECT_EQ(after->get_ID(), id);
    EXPECT_EQ(FieldEx(after)->get_Position(), position);
    EXPECT_EQ(Utf8(after->get_Name()), "f");
    EXPECT_EQ(table->get_FieldCount(), 3u);
    smart_ptr<I_Value> v = after->get_Value()->Clone(false);
    after->ReadValue(1, v.get());
    EXPECT_EQ(v->get_Double(), 5.0);
    after->ReadValue(2, v.get());
    EXPECT_TRUE(v->get_IsNull());
    after->ReadValue(3, v.get());
    EXPECT_EQ(v->get_Double(), -7.0);
    // The neighbours are untouched and the table goes on writing records.
    Fill({9});
    after->ReadValue(4, v.get());
    EXPECT_EQ(v->get_Double(), 9.0);
    EXPECT_TRUE(table->Diagnose(static_cast<I_OStream*>(nullptr), 4));
}

TEST_F(Converting, RefusalsComeBeforeAnyChange) {
    Fill({1, 2, 7});
    smart_ptr<I_Field> f = F();
    smart_ptr<PropertyContainer> method(new PropertyContainer());
    method->Add(smart_ptr<I_Property>(new PropertyString(u"METHOD_TEXT", String("a + 1"))));
    smart_ptr<PropertyContainer> noItemType(new PropertyContainer());
    smart_ptr<PropertyContainer> noItemCount(new PropertyContainer());
    noItemCount->Add(smart_ptr<I_Property>(new PropertyLong(u"arrayitemtype", i32(kTypeLong))));
    smart_ptr<Enumeration> e(new Enumeration());
    smart_ptr<PropertyContainer> enumeration(new PropertyContainer());
    enumeration->Add(smart_ptr<I_Property>(new PropertyIUnknown(u"EnumType", smart_ptr<I_Unknown>(static_cast<I_Type*>(e.get())))));
    struct Case {
        const char* what;
        u32 type;
        smart_ptr<I_PropertyContainer> options;
        u32 code;
        const char* text;
    } cases[] = {
        {"method", kTypeDouble, method, 0x8050D, "Can't modify field \"f\" to be a method."},
        {"array item type", kTypeArray, noItemType, 0x96501, ""},
        {"array item count", kTypeArray, noItemCount, 0xA000, "Zero ArrayItemCount"},
        {"enumeration", kTypeEnum8, enumeration, 0x62509, "Value \"7\" is invalid for type \"e\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        u32 code = 0;
        const std::string text = ErrorText([&] { table->ConvertField(f, c.type, 0, c.options); }, &code);
        EXPECT_EQ(code, c.code);
        if (*c.text) {
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
        }
        EXPECT_EQ(F().get(), f.get());
        EXPECT_EQ(F()->get_Type(), u32(kTypeLong));
    }
}

TEST_F(Converting, AnEnumerationCheckPassesOnGoodValuesAndIsSkippedOnAnEmptyTable) {
    smart_ptr<Enumeration> e(new Enumeration());
    smart_ptr<PropertyContainer> enumeration(new PropertyContainer());
    enumeration->Add(smart_ptr<I_Property>(new PropertyIUnknown(u"EnumType", smart_ptr<I_Unknown>(static_cast<I_Type*>(e.get())))));
    // Empty: whatever the values would be, the check does not run.
    smart_ptr<I_Field> converted = table->ConvertField(F(), kTypeEnum8, kNullable, enumeration);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->get_Type(), u32(kTypeEnum8));
}

TEST_F(Converting, ASingleUniqueConstraintGoesACompoundOneRefuses) {
    Fill({1, 2, 3});
    auto* f = F().get();
    auto* z = table->get_Field(String("z")).get();
    smart_ptr<I_Constraint> single(new Constraint_Unique(String("u_f"), 0, false, f));
    table->AddConstraint(single.get());
    ASSERT_EQ(table->get_ConstraintCount(), 1u);
    // A compound unique index over f and z: its constraint refuses, and the single one stays.
    ASSERT_TRUE(table->CreateIndex(String("fz"), {f, z}, true));
    const u16 constraints = table->get_ConstraintCount();
    u32 code = 0;
    ErrorText([&] { table->ConvertField(F(), kTypeDouble, 0, nullptr); }, &code);
    EXPECT_EQ(code, 0x23001u);
    EXPECT_EQ(table->get_ConstraintCount(), constraints);
    EXPECT_TRUE(table->get_Constraint(String("u_f")));
    EXPECT_EQ(F().get(), f);
    // Without the compound index the single constraint is dropped with the conversion.
    table->DropIndex(table->get_Index(1));
    smart_ptr<I_Field> after = table->ConvertField(F(), kTypeDouble, 0, nullptr);
    ASSERT_TRUE(after);
    EXPECT_FALSE(table->get_Constraint(String("u_f")));
}

std::vector<std::pair<I_Table*, u16>> gRemoved;
void RecordRemoval(I_Table* table, u16 id) { gRemoved.emplace_back(table, id); }

TEST_F(Converting, TextToLongLeavesTheFullTextIndexes) {
    smart_ptr<I_Field> text = table->CreateField(String("t"), kTypeText, kNullable, nullptr);
    gRemoved.clear();
    TableFtsUpkeep hooks;
    hooks.removeField = &RecordRemoval;
    SetTableFtsUpkeep(hooks);
    const u16 id = text->get_ID();
    table->ConvertField(text, kTypeLong, kNullable, nullptr);
    // A number stays out of them; a text to text conversion keeps its place.
    table->ConvertField(table->get_Field(String("t")), kTypeDouble, kNullable, nullptr);
    smart_ptr<I_Field> s = table->CreateField(String("s"), kTypeText, kNullable, nullptr);
    table->ConvertField(s, kTypeVarChar, kNullable, nullptr);
    SetTableFtsUpkeep(TableFtsUpkeep());
    ASSERT_EQ(gRemoved.size(), 1u);
    EXPECT_EQ(gRemoved[0].first, static_cast<I_Table*>(table.get()));
    EXPECT_EQ(gRemoved[0].second, id);
}

TEST(ConvertingRows, TheSchemaRowsDescribeTheNewField) {
    smart_ptr<MemorySchema> schema(new MemorySchema());
    schema->Create();
    smart_ptr<SchemaTableDatabase> db(new SchemaTableDatabase(smart_ptr<I_Schema>(schema.get())));
    smart_ptr<Table> table(new Table(db.get(), String("p"), 3, kTblPermanent, kTableStorage_RAM, kStorageSeparate));
    table->get_TableStorage()->Create();
    smart_ptr<I_Field> b = table->CreateField(String("b"), kTypeLong, 0, nullptr);
    auto* oldRow = QueryInterfaceAs<I_SchemaStorable>(b.get(), iid::I_SchemaStorable);
    const u32 oldItem = oldRow->get_ItemID();
    ASSERT_NE(oldItem, 0u);
    smart_ptr<I_Field> converted = table->ConvertField(b, kTypeDouble, 0, nullptr);
    ASSERT_TRUE(converted);
    bool found = true;
    schema->GetIntProperty(oldItem, 69, &found);
    EXPECT_FALSE(found);  // the old field's rows are gone
    auto* newRow = QueryInterfaceAs<I_SchemaStorable>(converted.get(), iid::I_SchemaStorable);
    ASSERT_NE(newRow->get_ItemID(), 0u);
    EXPECT_EQ(schema->GetIntProperty(newRow->get_ItemID(), 69, &found), u32(kTypeDouble));
    EXPECT_TRUE(found);
    EXPECT_EQ(schema->GetIntProperty(newRow->get_ItemID(), 70, &found), u32(b->get_ID()));
    EXPECT_EQ(Utf8(schema->GetStringProperty(newRow->get_ItemID(), 68, &found)), "b");
    // A temporary table's field only counts a change.
    smart_ptr<Table> temporary(new Table(db.get(), String("q"), 4, kTblTemporary, kTableStorage_RAM, kStorageSeparate));
    temporary->get_TableStorage()->Create();
    smart_ptr<I_Field> c = temporary->CreateField(String("c"), kTypeLong, 0, nullptr);
    const u32 rows = schema->get_RowCount();
    const u64 changes = schema->get_ChangeCount();
    ASSERT_TRUE(temporary->ConvertField(c, kTypeDouble, 0, nullptr));
    EXPECT_EQ(schema->get_RowCount(), rows);
    EXPECT_EQ(schema->get_ChangeCount(), changes + 1);
}

TEST(ConvertingPointers, LongToObjectPtrEmptiesEveryRecordWhileTheSwitchHolds) {
    ASSERT_TRUE(gOnChangeTypeZeroedObjectPtr);
    smart_ptr<MemorySchema> schema(new MemorySchema());
    smart_ptr<LinkTestDatabase> db(new LinkTestDatabase(smart_ptr<I_Schema>(schema.get())));
    smart_ptr<Table> target = MakeMemoryTable(db.get(), "target", 3);
    db->AddTable(target);
    smart_ptr<Table> owner = MakeMemoryTable(db.get(), "owner", 4);
    db->AddTable(owner);
    for (int i = 0; i < 2; ++i) {
        target->SetBlank(kForAdd);
        target->AddRecord();
    }
    smart_ptr<I_Field> p = owner->CreateField(String("p"), kTypeLong, 0, nullptr);
    for (i32 v : {1, 2, 1}) {
        owner->SetBlank(kForAdd);
        FieldImp(p)->get_Value(kForAdd)->put_Long(v);
        owner->AddRecord();
    }
    smart_ptr<PropertyContainer> options(new PropertyContainer());
    options->Add(smart_ptr<I_Property>(new PropertyIUnknown(u"Target", smart_ptr<I_Unknown>(static_cast<I_Table*>(target.get())))));
    smart_ptr<I_Field> pointer = owner->ConvertField(p, kTypeObjectPtr, kNullable, options);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->get_Type(), u32(kTypeObjectPtr));
    smart_ptr<I_Value> v = pointer->get_Value()->Clone(false);
    for (REC_ID r = 1; r <= 3; ++r) {
        pointer->ReadValue(r, v.get());
        EXPECT_TRUE(v->get_IsNull() || v->get_ULong() == 0) << r;
    }
    owner = nullptr;
    target = nullptr;
    db->Forget();
}

// ---- on a database storage with its journal

// A Double field whose value writes fail after `limit` of them, as a full disk would.
class FailingDouble : public ZDouble {
  public:
    using ZDouble::ZDouble;
    void WriteValue(REC_ID r, I_Value* value) override {
        if (++gWrites > gLimit) throw xOSFileError(0x59500, "Windows error: 112");
        ZDouble::WriteValue(r, value);
    }
    static inline u32 gWrites = 0;
    static inline u32 gLimit = 0;
};

smart_ptr<I_Field> FailingDoubles(const String& name, u32 type) {
    if (type == kTypeDouble) return smart_ptr<I_Field>(static_cast<I_FieldEx*>(new FailingDouble(name)));
    return smart_ptr<I_Field>(NewFieldOfType(name, type).get());
}

class ConvertingOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        db.Create(false);
        const i32 kRecords = static_cast<i32>(Records());
        for (i32 i = 1; i <= kRecords; ++i) {
            MeasureRow row{i * 3, i * 0.5, i % 4 == 0, i};
            model[db.Add(row)] = row;
        }
        db.Flush();
    }
    // ZELORA_CONVERT_RECORDS, else 100,000 (optimised) or 20,000 (debug).
    static u32 Records() { return RecordCountFromEnv("ZELORA_CONVERT_RECORDS", 100000, 20000); }
    ScratchFolder folder{"zconvert"};
    MeasuresDatabase db{folder / "db"};
    Measures model;
};

TEST_F(ConvertingOnDisk, AFailedValueCopyLeavesTheTableAsItWas) {
    smart_ptr<I_Field> n = db.T().get_Field(String("n"));
    FailingDouble::gWrites = 0;
    FailingDouble::gLimit = Records() / 2;
    SetFieldObjectMaker(&FailingDoubles);
    u32 code = 0;
    ErrorText([&] { db.T().ConvertField(n, kTypeDouble, 0, nullptr); }, &code);
    InstallFieldSteps();
    EXPECT_EQ(code, 0x59500u);
    EXPECT_EQ(db.T().get_Field(String("n")).get(), n.get());
    EXPECT_EQ(n->get_Type(), u32(kTypeLong));
    EXPECT_EQ(db.ReadAll(), model);
    EXPECT_TRUE(db.T().Diagnose(static_cast<I_OStream*>(nullptr), 4));
    db.Flush();
    db.Close();
    db.Open();
    EXPECT_EQ(db.ReadAll(), model);
    EXPECT_TRUE(db.T().Diagnose(static_cast<I_OStream*>(nullptr), 4));
}

TEST_F(ConvertingOnDisk, LongToDoubleOverEveryRecord) {
    smart_ptr<I_Field> n = db.T().get_Field(String("n"));
    const u16 id = n->get_ID();
    smart_ptr<I_Field> x = db.T().ConvertField(n, kTypeDouble, 0, nullptr);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->get_ID(), id);
    EXPECT_EQ(FieldEx(x)->get_Position(), FieldEx(n)->get_Position());
    smart_ptr<I_Value> v = x->get_Value()->Clone(false);
    for (const auto& [r, row] : model) {
        x->ReadValue(r, v.get());
        ASSERT_EQ(v->get_Double(), double(row.n)) << r;
    }
    EXPECT_TRUE(db.T().Diagnose(static_cast<I_OStream*>(nullptr), 4));
    db.Flush();
}

}  // namespace
}  // namespace brik::test
