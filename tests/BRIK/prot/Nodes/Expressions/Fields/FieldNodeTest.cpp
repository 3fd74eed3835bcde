// Field nodes: the class the factory picks per value type, the typed getters' conversions, and how
// a node binds to a record (stored record, record buffer, joined row, NEW and OLD rows) over a real
// table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <typeinfo>

#include "Interfaces/I_Type.h"
#include "Nodes/Expressions/Constants/ENode_Keywords.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Properties/Properties.h"
#include "CrashSeeds.h"
#include "TableTestKit.h"
#include "ValueFieldKit.h"

namespace brik::test {
namespace field_nodes {

u32 CodeOf(const std::function<void()>& action, std::string* param = nullptr) {
    try {
        action();
    } catch (xException& e) {
        if (param) *param = Utf8(String(e.get_Param(1)));
        return e.get_ErrorCode();
    }
    return 0;
}

smart_ptr<ENode_Field> NodeFor(I_Field* field, u32 mode = kRef_Current) { return CreateFieldNode(nullptr, field, mode); }

TEST(FieldNodeFactory, PicksTheClassOfEveryValueType) {
    struct Row {
        u32 type;
        const std::type_info& node;
    };
    const Row rows[] = {
        {2, typeid(ENode_TypeField<bool>)},
        {3, typeid(ENode_TypeField<unsigned char>)},
        {33, typeid(ENode_TypeField<unsigned char>)},
        {4, typeid(ENode_TypeField<short int>)},
        {5, typeid(ENode_TypeField<unsigned short int>)},
        {34, typeid(ENode_TypeField<unsigned short int>)},
        {6, typeid(ENode_TypeField<int>)},
        {8, typeid(ENode_TypeField<int>)},
        {16, typeid(ENode_TypeField<int>)},
        {7, typeid(ENode_TypeField<unsigned int>)},
        {9, typeid(ENode_TypeField<unsigned int>)},
        {17, typeid(ENode_TypeField<unsigned int>)},
        {28, typeid(ENode_TypeField<unsigned int>)},
        {30, typeid(ENode_TypeField<unsigned int>)},
        {10, typeid(ENode_TypeField<long long>)},
        {18, typeid(ENode_TypeField<long long>)},
        {11, typeid(ENode_TypeField<unsigned long long>)},
        {29, typeid(ENode_TypeField<unsigned long long>)},
        {12, typeid(ENode_TypeField<float>)},
        {13, typeid(ENode_TypeField<double>)},
        {15, typeid(ENode_TypeField<double>)},
        {19, typeid(ENode_StringField)},
        {20, typeid(ENode_StringField)},
        {21, typeid(ENode_StringField)},
        {22, typeid(ENode_StringField)},
        {24, typeid(ENode_TextField)},
        {37, typeid(ENode_MoneyField)},
        {39, typeid(ENode_ArrayField)},
        {23, typeid(ENode_Field)},
        {38, typeid(ENode_Field)},
        {40, typeid(ENode_Field)},
    };
    for (const Row& row : rows) {
        smart_ptr<ValueField> field(new ValueField("f", row.type));
        smart_ptr<ENode_Field> node = NodeFor(field.get());
        ASSERT_TRUE(node) << row.type;
        EXPECT_EQ(typeid(*node), row.node) << row.type;
        EXPECT_EQ(node->get_Kind(), kNode_Field) << row.type;
        EXPECT_EQ(node->get_Type(), NodeTypeOfValueType(row.type)) << row.type;
    }
    EXPECT_FALSE(NodeFor(nullptr));
}

TEST(FieldNodeFactory, OldReferenceToAFieldWithoutTypedNodeIsRefused) {
    for (u32 type : {23u, 38u, 25u}) {
        smart_ptr<ValueField> field(new ValueField("b", type));
        std::string param;
        EXPECT_EQ(CodeOf([&] { NodeFor(field.get(), kRef_Old); }, &param), 0xA000u) << type;
        EXPECT_EQ(param, "Using OLD alias against BLOB field");
        smart_ptr<ENode_Field> fresh = NodeFor(field.get(), kRef_New);
        EXPECT_EQ(typeid(*fresh), typeid(ENode_Field)) << type;
        EXPECT_EQ(fresh->get_Mode(), kRef_New);
    }
    // A typed field has an OLD node.
    smart_ptr<ValueField> number(new ValueField("n", 8));
    EXPECT_EQ(NodeFor(number.get(), kRef_Old)->get_Mode(), kRef_Old);
}

TEST(TypedFieldNodes, ReadTheNativeValueWithEachConversion) {
    struct Row {
        const char* what;
        u32 type;
        std::function<void(I_Value&)> put;
        i32 asLong;
        i64 asLLong;
        double asDouble;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"ULong above 2^31", 9, [](I_Value& v) { v.put_ULong(3000000000u); }, -1294967296, 3000000000LL, 3e9},
        {"ULLong above 2^63", 11, [](I_Value& v) { v.put_ULLong(9223372036854775809ULL); },
         1, -9223372036854775807LL, 9.223372036854776e18},
        {"Double 2.9", 13, [](I_Value& v) { v.put_Double(2.9); }, 2, 2, 2.9},
        {"Double -2.9", 13, [](I_Value& v) { v.put_Double(-2.9); }, -2, -2, -2.9},
        {"Double beyond i32", 13, [](I_Value& v) { v.put_Double(1e300); }, std::numeric_limits<i32>::max(),
         std::numeric_limits<i64>::max(), 1e300},
        {"Float -7.5", 12, [](I_Value& v) { v.put_Float(-7.5f); }, -7, -7, -7.5},
        {"Short -5", 4, [](I_Value& v) { v.put_Short(-5); }, -5, -5, -5.0},
        {"UShort 65535", 5, [](I_Value& v) { v.put_UShort(65535); }, 65535, 65535, 65535.0},
        {"Byte 255", 3, [](I_Value& v) { v.put_Byte(255); }, 255, 255, 255.0},
        {"Boolean", 2, [](I_Value& v) { v.put_Boolean(true); }, 1, 1, 1.0},
        {"LLong 2^40 + 7", 10, [](I_Value& v) { v.put_LLong((1LL << 40) + 7); }, 7, (1LL << 40) + 7, 1099511627783.0},
        {"Long -1", 8, [](I_Value& v) { v.put_Long(-1); }, -1, -1, -1.0},
    };
    for (const Row& row : rows) {
        smart_ptr<ValueField> field(new ValueField("f", row.type));
        row.put(*field->mValue);
        smart_ptr<ENode_Field> node = NodeFor(field.get());
        EXPECT_EQ(node->get_Long(0), row.asLong) << row.what;
        EXPECT_FALSE(node->get_IsNull()) << row.what;
        EXPECT_EQ(node->get_LLong(0), row.asLLong) << row.what;
        EXPECT_DOUBLE_EQ(node->get_Double(0), row.asDouble) << row.what;
    }
    // NaN reads as 0 as an integer.
    smart_ptr<ValueField> field(new ValueField("f", 13));
    field->mValue->put_Double(nan);
    EXPECT_EQ(NodeFor(field.get())->get_Long(0), 0);
    EXPECT_EQ(NodeFor(field.get())->get_LLong(0), 0);
    // NULL answers 0 with the flag set.
    field->mValue->put_IsNull(true);
    smart_ptr<ENode_Field> node = NodeFor(field.get());
    EXPECT_EQ(node->get_LLong(0), 0);
    EXPECT_TRUE(node->get_IsNull());
}

TEST(TypedFieldNodes, DatesAnswerTheirEncodingAndStringsParse) {
    smart_ptr<ValueField> date(new ValueField("d", 16));
    date->mValue->put_String(u"2024-03-05");
    i32 encoded = 0;
    std::memcpy(&encoded, date->mValue->begin(), sizeof encoded);
    ASSERT_NE(encoded, 0);
    smart_ptr<ENode_Field> node = NodeFor(date.get());
    EXPECT_EQ(node->get_Long(0), encoded);
    EXPECT_EQ(node->get_Type(), kExpr_DATE);
    EXPECT_DOUBLE_EQ(node->get_Double(0), static_cast<double>(encoded));

    smart_ptr<ValueField> text(new ValueField("s", 19));
    text->mValue->put_String(u"42");
    smart_ptr<ENode_Field> string = NodeFor(text.get());
    EXPECT_EQ(string->get_Long(0), 42);
    EXPECT_EQ(Utf8(string->get_String(0, -1)), "42");
    char16_t buffer[8];
    char16_t* end = string->get_String(0, buffer, 1);
    EXPECT_EQ(end - buffer, 1);
    EXPECT_EQ(buffer[0], u'4');
    text->mValue->put_IsNull(true);
    EXPECT_EQ(string->get_String(0, buffer, 7), nullptr);
    EXPECT_TRUE(string->get_IsNull());
}

// An enumeration type object, as the "EnumType" property holds it.
class EnumType : public I_Type {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(EnumType)
    BRIK_INTERFACE(I_Type, iid::I_Type)
    BRIK_INTERFACE_TABLE_END()
  public:
    String get_TypeName() const override { return String("colour"); }
    u32 get_MaxChars() const override { return 0; }
    String get_DefaultValue() const override { return String(); }
};

TEST(TypedFieldNodes, EnumNodesAreBoundToTheFieldsType) {
    smart_ptr<EnumType> type(new EnumType());
    smart_ptr<ValueField> field(new ValueField("e", kTypeEnum8));
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(u"EnumType", smart_ptr<I_Unknown>(type.get()))));
    field->mProperties = smart_ptr<I_PropertyContainer>(properties.get());
    smart_ptr<ENode_Field> node = NodeFor(field.get());
    EXPECT_EQ(typeid(*node), typeid(ENode_TypeField<unsigned char>));
    EXPECT_EQ(node->get_BoundObject().get(), static_cast<I_Unknown*>(static_cast<I_Type*>(type.get())));
    EXPECT_EQ(node->get_Type(), kExpr_ENUM);
    // Without the property, and for classes that do not look: no bound object.
    field->mProperties = nullptr;
    EXPECT_FALSE(NodeFor(field.get())->get_BoundObject());
}

// ---------------------------------------------------------------- binding over a real table

class FieldBinding : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "goods", 3);
        smart_ptr<I_Field> f = table->CreateField(String("price"), 8, kFldNullable, nullptr);
        price = FieldImp(f);
        r1 = AddThroughBuffer(*table, [&] { price->get_Value(kForAdd)->put_Long(10); });
        r2 = AddThroughBuffer(*table, [&] { price->put_IsNull(true, kForAdd); });
        r3 = AddThroughBuffer(*table, [&] { price->get_Value(kForAdd)->put_Long(30); });
    }
    void TearDown() override { table = nullptr; }

    CrashKernel kernel;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
    Field_Imp* price = nullptr;
    REC_ID r1 = 0, r2 = 0, r3 = 0;
};

TEST_F(FieldBinding, RecordIdsReadStoredRecordsAndZeroTheRecordBuffer) {
    smart_ptr<ENode_Field> node = NodeFor(price);
    EXPECT_EQ(node->get_Long(r1), 10);
    EXPECT_EQ(node->get_Long(r2), 0);
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_EQ(node->get_Long(r3), 30);
    EXPECT_FALSE(node->get_IsNull());

    // Read mode: the stored value through the field's stored-value buffer.
    smart_ptr<ENode_Field> stored = NodeFor(price);
    stored->put_ReadMode(true);
    EXPECT_EQ(stored->get_Long(r3), 30);
    EXPECT_EQ(stored->get_Long(r1), 10);

    price->get_Value(kForUpdate)->put_Long(77);
    EXPECT_EQ(node->get_Long(0), 77);
    // A loaded node keeps its value for record 0 until loaded again.
    node->ReadRecord(r3);
    EXPECT_EQ(node->get_Long(0), 30);
    node->put_ValueLoaded(false);
    EXPECT_EQ(node->get_Long(0), 77);
}

TEST_F(FieldBinding, JoinedRowsSelectTheNodesOwnTable) {
    smart_ptr<ENode_Field> node = NodeFor(price);
    node->put_JoinPosition(2);
    EXPECT_EQ(node->get_JoinIndex(), (JoinIndex{JoinIndex::Kind::SingleTable, 2}));
    const REC_ID matched[] = {r1, r3};
    node->put_CurrentRecords(matched);
    EXPECT_EQ(node->get_Long(0), 30);
    // The unmatched side of an outer join is NULL until loaded again.
    const REC_ID unmatched[] = {r1, 0};
    node->put_CurrentRecords(unmatched);
    EXPECT_EQ(node->get_Long(0), 0);
    EXPECT_TRUE(node->get_IsNull());
    EXPECT_EQ(node->get_Long(r1), 10);

    // Without a join position the node is no part of the join and keeps reading its table.
    smart_ptr<ENode_Field> loose = NodeFor(price);
    EXPECT_EQ(loose->get_JoinIndex(), (JoinIndex{JoinIndex::Kind::NoTable, 0}));
    price->get_Value(kForUpdate)->put_Long(5);
    const REC_ID one[] = {r3};
    loose->put_CurrentRecords(one);
    EXPECT_EQ(loose->get_Long(0), 5);
    EXPECT_FALSE(loose->get_ValueLoaded());
}

TEST_F(FieldBinding, NewReadsTheRecordBufferAndOldTheStoredRow) {
    // The row being updated: record 1 loaded, then changed (the field saves its old value).
    ASSERT_TRUE(table->GoToRecordEx(r1, nullptr));
    price->get_Value(kForUpdate)->put_Long(99);
    smart_ptr<ENode_Field> fresh = NodeFor(price, kRef_New);
    smart_ptr<ENode_Field> old = NodeFor(price, kRef_Old);
    smart_ptr<ENode_Field> current = NodeFor(price);
    for (REC_ID r : {REC_ID(0), r3}) {
        EXPECT_EQ(fresh->get_Long(r), 99) << r;
        EXPECT_EQ(old->get_Long(r), 10) << r;
    }
    EXPECT_EQ(current->get_Long(0), 99);
    EXPECT_EQ(current->get_Long(r3), 30);
    // Trigger rows ignore joined rows.
    const REC_ID rows[] = {r3};
    fresh->put_JoinPosition(1);
    fresh->put_CurrentRecords(rows);
    EXPECT_EQ(fresh->get_Long(0), 99);
}

TEST_F(FieldBinding, AssignWritesTheFieldAndCopiesNothingBoundOfItself) {
    smart_ptr<ENode_Field> node = NodeFor(price);
    node->Assign(smart_ptr<I_ENode>(new ENode_Long(12)));
    EXPECT_EQ(price->get_Value()->get_Long(), 12);
    EXPECT_TRUE(price->get_IsDirty());
    EXPECT_TRUE(node->get_IsDirty());
    node->Assign(smart_ptr<I_ENode>(new ENode_Null()));
    EXPECT_TRUE(price->get_Value()->get_IsNull());
    // A loaded node takes the value into its own buffer.
    node->ReadRecord(r3);
    node->Assign(smart_ptr<I_ENode>(new ENode_Long(4)));
    EXPECT_EQ(node->get_Long(0), 4);
    EXPECT_TRUE(price->get_Value()->get_IsNull());

    EXPECT_FALSE(node->I_ENode::Clone());
    EXPECT_EQ(Utf8(node->get_Description(kConst)), "ENode_Field( price )\n");
    EXPECT_EQ(node->get_Level(), kImmutable);
    EXPECT_EQ(node->get_SingleField(), static_cast<I_Field*>(price));
    EXPECT_EQ(node->get_Table().get(), static_cast<I_Table*>(table.get()));

    smart_ptr<FieldArray> fields(new FieldArray());
    node->CollectFields(fields);
    node->CollectFields(fields);
    EXPECT_EQ(fields->get_Count(), 1u);
    EXPECT_TRUE(node->AreFieldsIn(fields));
}

}  // namespace field_nodes
}  // namespace brik::test
