// The field base: a new field, its flag masks, its storage master per type, and one value per
// record with its old and default values.
#include <gtest/gtest.h>

#include "Properties/Properties.h"
#include "Services/Client/ClientContext.h"
#include "Services/Seams/DefaultExpression.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Fields/ZField_Numeric.h"
#include "Structure_Storage/FieldStorage/FldStorageMaster.h"
#include "CrashSeeds.h"
#include "TableTestKit.h"
#include "Values/Value_Registry.h"

namespace brik::test {
namespace {

// A field whose type is the row's, over a long value: enough for the master choice.
class TypedField : public Field_Imp {
    BRIK_FIELD_CLASS(TypedField)
  public:
    TypedField(u32 type) : Field_Imp(String("typed")), mType(type) {}
    u32 get_Type() const override { return mType; }
    void CreateValues(u32, u16 flags, I_PropertyContainer*) override {
        mValue = smart_ptr<I_Value>(internal::CreateValue(8, static_cast<u16>(flags & 1)));
        mOldValue = mValue->Clone(false);
    }
    u32 mType;
};

// Constants evaluate to their number; a text that names "f" reads a field.
class StubDefault : public I_CompiledDefault {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(StubDefault)
  public:
    explicit StubDefault(std::string text) : mText(std::move(text)) {}
    bool get_RefersToField() const override { return mText.find('f') != std::string::npos; }
    void Evaluate(I_Value* value) override { value->put_Long(std::stoi(mText)); }
    std::string mText;
};

smart_ptr<I_CompiledDefault> CompileStub(I_Table*, const String& text) {
    return smart_ptr<I_CompiledDefault>(new StubDefault(Utf8(text)));
}

class FieldBase : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "t", 3);
        SetDefaultExpressionCompiler(&CompileStub);
    }
    void TearDown() override {
        SetDefaultExpressionCompiler(nullptr);
        table = nullptr;
    }
    // A nullable Long field "f" with records 1 = 10 and 2 = NULL.
    Field_Imp& LongWithTwoRecords() {
        smart_ptr<I_Field> f = table->CreateField(String("f"), 8, kFldNullable, nullptr);
        Field_Imp& field = *FieldImp(f);
        AddThroughBuffer(*table, [&] { field.get_Value(kForAdd)->put_Long(10); });
        AddThroughBuffer(*table, [&] { field.put_IsNull(true, kForAdd); });
        return field;
    }

    CrashKernel kernel;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
};

TEST_F(FieldBase, NewFieldAndFlagMasks) {
    smart_ptr<ZField_Numeric_imp> f(new ZField_Numeric_imp(String("n")));  // the base masks
    EXPECT_EQ(f->get_ID(), 0u);
    EXPECT_TRUE(f->get_DefaultExpression().isEmpty());
    EXPECT_FALSE(f->get_DefaultValue());
    EXPECT_EQ(f->get_FlagsAlwaysOFF(), 0x0240u);
    EXPECT_EQ(f->get_FlagsAlwaysON(), 0u);
    EXPECT_FALSE(f->get_IndexStyle());

    struct Row {
        u16 requested;
        const char* property;
        u16 expected;
    };
    const Row rows[] = {
        {0x0004, nullptr, 0x0006},       {0x0004, "METHOD_TEXT", 0x0026}, {0x0001, "METHOD_TREE", 0x0021},
        {0x0240, nullptr, 0x0000},       {0x0002, "OTHER", 0x0002},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.requested);
        smart_ptr<PropertyContainer> props;
        if (row.property) {
            props = smart_ptr<PropertyContainer>(new PropertyContainer());
            props->Add(smart_ptr<I_Property>(new PropertyString(String(row.property))));
        }
        EXPECT_EQ(f->ComputeFlags(row.requested, props.get()), row.expected);
    }
}

TEST_F(FieldBase, AlwaysNullableWinsOverTheFlags) {
    smart_ptr<I_Field> f = table->CreateField(String("n"), 8, 0, nullptr);
    EXPECT_FALSE(f->get_Nullable());
    FieldEx(f)->MakeAlwaysNullable();
    EXPECT_TRUE(f->get_Nullable());
}

TEST_F(FieldBase, StorageMasterPerTypeAndNullability) {
    enum Kind { None, Method, Null, NullStr, NullLen2, Plain, PlainStr, PlainLen2 };
    struct Row {
        u32 type;
        u16 flags;
        Kind master;
    };
    const Row rows[] = {
        {8, 0x20, Method},   {23, 0x20, None},    {19, 0, PlainStr},  {21, 0, PlainLen2}, {14, 0, None},
        {28, 0, None},       {41, 0, None},       {8, 0, Plain},      {19, 1, NullStr},   {21, 1, NullLen2},
        {23, 1, Plain},      {40, 1, Plain},      {31, 1, None},      {13, 1, Null},      {1, 1, None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "type " << row.type << " flags " << row.flags);
        smart_ptr<TypedField> f(new TypedField(row.type));
        f->FinishCreate(table.get(), row.type, row.flags, nullptr);
        I_FldStorageMaster* m = f->get_StorageMaster();
        switch (row.master) {
            case None: EXPECT_EQ(m, nullptr); break;
            case Method: EXPECT_TRUE(dynamic_cast<Master_Method*>(m)); break;
            case Null: EXPECT_TRUE(dynamic_cast<Master_Null*>(m)); break;
            case NullStr: EXPECT_TRUE(dynamic_cast<Master_NullStr*>(m)); break;
            case NullLen2: EXPECT_TRUE(dynamic_cast<Master_NullLen2*>(m)); break;
            case Plain: EXPECT_TRUE(dynamic_cast<Master_Plain*>(m)); break;
            case PlainStr: EXPECT_TRUE(dynamic_cast<Master_PlainStr*>(m)); break;
            case PlainLen2: EXPECT_TRUE(dynamic_cast<Master_PlainLen2*>(m)); break;
        }
        table->get_RecordPtr()->RemoveField(f.get());
    }
}

TEST_F(FieldBase, NullOnNullLeavesTheFieldClean) {
    Field_Imp& f = LongWithTwoRecords();
    ASSERT_TRUE(table->put_RecID(2));
    f.put_IsNull(true, kForUpdate);
    EXPECT_FALSE(f.get_IsDirty());
    EXPECT_EQ(f.get_ChangeState(), 0u);
    f.put_IsNull(false, kForUpdate);
    EXPECT_TRUE(f.get_IsDirty());
    EXPECT_EQ(f.get_ChangeState(), 2u);
}

TEST_F(FieldBase, OldValueIsSavedOnceAndNotForAdd) {
    Field_Imp& f = LongWithTwoRecords();
    ASSERT_TRUE(table->put_RecID(1));
    f.get_Value(kForUpdate)->put_Long(20);
    f.get_Value(kForUpdate)->put_Long(30);
    EXPECT_EQ(f.get_OldValue(1)->get_Long(), 10);
    EXPECT_EQ(f.get_Value()->get_Long(), 30);
    EXPECT_TRUE(f.get_IsValueChanged());

    ASSERT_TRUE(table->put_RecID(1));
    EXPECT_FALSE(f.get_IsDirty());
    f.get_OldValue(0)->put_Long(-1);
    f.get_Value(kForAdd)->put_Long(50);
    EXPECT_EQ(f.get_ChangeState(), 1u);
    EXPECT_EQ(f.get_OldValue(0)->get_Long(), -1);
}

TEST_F(FieldBase, DefaultsExcludeEachOtherAndBlank) {
    Field_Imp& f = LongWithTwoRecords();
    ASSERT_TRUE(table->put_RecID(1));
    f.SetBlank(kForAdd);
    EXPECT_TRUE(f.get_IsNull());

    f.put_DefaultExpression(String("7"));
    EXPECT_TRUE(f.get_IsDefaultExpressionCorrect());
    f.SetBlank(kForAdd);
    EXPECT_EQ(f.get_Value()->get_Long(), 7);

    smart_ptr<I_Value> five(internal::CreateValue(8, 0));
    five->put_Long(5);
    f.put_DefaultValue(five);
    EXPECT_TRUE(f.get_DefaultExpression().isEmpty());
    five->put_Long(6);  // the field keeps its own copy
    f.SetBlank(kForUpdate);
    EXPECT_EQ(f.get_Value()->get_Long(), 5);
    EXPECT_EQ(f.MakeDefaultValue()->get_Long(), 5);
}

TEST_F(FieldBase, DefaultExpressionReadingAFieldIsRefused) {
    Field_Imp& f = LongWithTwoRecords();
    WarningsCapture warnings;
    try {
        f.put_DefaultExpression(String("f + 1"));
        FAIL() << "no error";
    } catch (xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x80514u);
        EXPECT_EQ(MessageOf(e), "Default expression for field \"f\" can not depend on any field.");
    }
    EXPECT_EQ(Utf8(f.get_DefaultExpression()), "f + 1");  // the text stays, nothing compiled
    EXPECT_FALSE(f.get_IsDefaultExpressionCorrect());
    const auto lines = warnings.Lines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Default expression compilation failed -  : t.f - \"f + 1\".");
}

TEST_F(FieldBase, WithoutACompilerADefaultExpressionIsNotAvailable) {
    Field_Imp& f = LongWithTwoRecords();
    SetDefaultExpressionCompiler(nullptr);
    EXPECT_THROW(f.put_DefaultExpression(String("1")), xFeatureError);
    ASSERT_TRUE(table->put_RecID(1));
    f.SetBlank(kForAdd);  // evaluation swallows the failure: NULL
    EXPECT_TRUE(f.get_IsNull());
}

TEST_F(FieldBase, ValuesCountReadsAndWrites) {
    Field_Imp& f = LongWithTwoRecords();
    const long long reads = f.get_Statistics().Get(3);
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(f.get_Statistics().Get(3), reads + 1);
    EXPECT_EQ(f.get_Statistics().Get(4), 2);
}

// A sequence the default expressions below use.
class UsedSequence : public Goods_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(UsedSequence)
    BRIK_INTERFACE(I_Goods, iid::I_Goods)
    BRIK_INTERFACE_TABLE_END()
  public:
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kSequence; }
    String get_Description() const override { return String("sequence 's'"); }
};

UsedSequence* gUsed = nullptr;
std::vector<std::string>* gCompiled = nullptr;

class DefaultUsingSequence : public StubDefault {
  public:
    using StubDefault::StubDefault;
    std::vector<I_Goods*> get_UsedObjects() const override { return {gUsed}; }
};

smart_ptr<I_CompiledDefault> CompileUsingSequence(I_Table*, const String& text) {
    gCompiled->push_back(Utf8(text));
    return smart_ptr<I_CompiledDefault>(new DefaultUsingSequence(Utf8(text)));
}

TEST_F(FieldBase, DefaultExpressionFollowsWhatItUses) {
    Field_Imp& f = LongWithTwoRecords();
    smart_ptr<UsedSequence> sequence(new UsedSequence());
    std::vector<std::string> compiled;
    gUsed = sequence.get();
    gCompiled = &compiled;
    SetDefaultExpressionCompiler(&CompileUsingSequence);

    f.put_DefaultExpression(String("3"));
    ASSERT_EQ(sequence->get_ConsumerCount(), 1u);
    EXPECT_EQ(sequence->get_Consumer(1), static_cast<I_Consumer*>(&f));

    // The sequence changed: the compiled default goes, and the field is let go.
    sequence->WarnConsumersAffected(String());
    EXPECT_EQ(sequence->get_ConsumerCount(), 0u);
    EXPECT_EQ(f.get_GoodsCount(), 0u);

    // The next use compiles again, under the table's database.
    SetCurrentDb(nullptr);
    ASSERT_TRUE(table->put_RecID(1));
    f.SetBlank(kForAdd);
    EXPECT_EQ(f.get_Value()->get_Long(), 3);
    EXPECT_EQ(sequence->get_ConsumerCount(), 1u);
    f.SetBlank(kForAdd);
    EXPECT_EQ(GetCurrentDb(), static_cast<I_Database*>(db.get()));
    SetCurrentDb(nullptr);

    // A new text: an old text left uncompiled is compiled first, so its users hear of the change.
    sequence->WarnConsumersAffected(String());
    f.put_DefaultExpression(String("4"));
    EXPECT_EQ(compiled, (std::vector<std::string>{"3", "3", "3", "4"}));
    EXPECT_EQ(sequence->get_ConsumerCount(), 1u);
    EXPECT_EQ(Utf8(f.get_AffectedName()), "t.f");

    f.put_DefaultExpression(String());
    EXPECT_EQ(sequence->get_ConsumerCount(), 0u);
    gUsed = nullptr;
    gCompiled = nullptr;
}

}  // namespace
}  // namespace brik::test
