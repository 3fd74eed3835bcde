#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConstantsTestKit.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_DateTime.h"
#include "Nodes/Expressions/Constants/ENode_HexStr.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Values/Array/Value_Array.h"
#include "Values/Binary/I_ValueBinary.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/I_ValueArray.h"

namespace brik::constants_test {
namespace array_constant {

using ArrayConstant = ConstantsTest;

smart_ptr<ENode_Array> ArrayOf(std::vector<smart_ptr<I_ENode>> items) {
    smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ENodeItems>(new ENodeItems())));
    for (auto& item : items) array->AddItem(item);
    return array;
}

smart_ptr<I_ENode> Int(i64 v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }
smart_ptr<I_ENode> Text(const char* v) { return smart_ptr<I_ENode>(new ENode_Str(v)); }
smart_ptr<I_ENode> Null() { return smart_ptr<I_ENode>(new ENode_Null()); }

TEST_F(ArrayConstant, TextLengthTypeAndValue) {
    smart_ptr<ENode_Array> array = ArrayOf({Int(1), Null(), Int(3)});
    EXPECT_EQ(U(array->get_String(0, -1)), u"1,NULL,3");
    EXPECT_EQ(array->CalcStringLength(0), 8u);
    EXPECT_EQ(array->get_ItemType(), kExpr_INT);
    EXPECT_EQ(array->get_ItemKind(), kNode_IntConst);
    EXPECT_EQ(array->get_ItemCount(), 3u);
    EXPECT_EQ(array->get_Level(), kConst);
    smart_ptr<I_Value> value = array->get_Value();
    auto* face = QueryInterfaceAs<I_ValueArray>(value.get(), iid::I_ValueArray);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->get_ItemsType(), static_cast<u32>(kTypeLLong));
    EXPECT_EQ(face->get_DimSize(), 3u);
    EXPECT_EQ(face->get_ValueAt(1)->get_LLong(), 1);
    EXPECT_TRUE(face->get_ValueAt(2)->get_IsNull());
    EXPECT_EQ(face->get_ValueAt(3)->get_LLong(), 3);

    const String dash("-"), none(""), x("x");
    EXPECT_EQ(U(array->JoinItems(0, &dash, &none, -1)), u"1-3");
    EXPECT_EQ(U(array->JoinItems(0, &dash, &x, -1)), u"1-x-3");
    char16_t buffer[16] = {};
    EXPECT_EQ(array->get_String(0, buffer, 4), buffer + 4);
    EXPECT_EQ(std::u16string(buffer), u"1,NU");
    EXPECT_EQ(array->get_Array(0).get(), array.get());
    EXPECT_EQ(DumpOf(*array), u"");
}

TEST_F(ArrayConstant, ItemTypesAndCuts) {
    struct Case {
        std::vector<smart_ptr<I_ENode>> items;
        i32 itemType;
        u32 valueItemsType;
        const char16_t* text;
    };
    const Case cases[] = {
        {{}, kExpr_NULL, kTypeLong, u""},
        {{Int(1), Text("a")}, kExpr_VARIANT, kTypeVariant, u"1,a"},
        {{Null()}, kExpr_NULL, kTypeLong, u"NULL"},
        {{Text("abc"), Text("def")}, kExpr_STRING, kTypeText, u"abc,def"},
    };
    for (const Case& c : cases) {
        smart_ptr<ENode_Array> array = ArrayOf(c.items);
        EXPECT_EQ(array->get_ItemType(), c.itemType);
        EXPECT_EQ(U(array->get_String(0, -1)), c.text);
        smart_ptr<I_Value> value = array->get_Value();
        EXPECT_EQ(QueryInterfaceAs<I_ValueArray>(value.get(), iid::I_ValueArray)->get_ItemsType(), c.valueItemsType);
    }
    smart_ptr<ENode_Array> empty = ArrayOf({});
    EXPECT_EQ(empty->CalcStringLength(0), 0u);
    EXPECT_EQ(empty->get_StringLength(0), 0u);
    EXPECT_EQ(U(ArrayOf({Text("abc"), Text("def")})->JoinItems(0, nullptr, nullptr, 3)), u"abc");
    // A nested array answers its items' type.
    EXPECT_EQ(ArrayOf({smart_ptr<I_ENode>(ArrayOf({Int(1)}).get())})->get_ItemType(), kExpr_INT);
}

TEST_F(ArrayConstant, LevelFollowsTheItems) {
    smart_ptr<ENode_Int> stable(new ENode_Int(2));
    stable->put_Level(kStable);
    EXPECT_EQ(ArrayOf({Int(1), smart_ptr<I_ENode>(stable.get())})->get_Level(), kStable);
    EXPECT_EQ(smart_ptr<ENode_Array>(new ENode_Array())->get_Level(), kConst);
}

// Copies share the list; MakeENodeArrayCopy makes a list of its own; Clone copies the items,
// so a run's items are never the cached statement's (the clone shared them).
TEST_F(ArrayConstant, CopiesListsAndClones) {
    smart_ptr<ENode_Int> first(new ENode_Int(1));
    smart_ptr<ENode_Array> source = ArrayOf({smart_ptr<I_ENode>(first.get()), Int(2)});

    smart_ptr<ENode_Array> shared(new ENode_Array(*source));
    smart_ptr<ENode_Array> copy(MakeENodeArrayCopy(*source));
    smart_ptr<I_ENode> clone = static_cast<I_ENode*>(source.get())->Clone();
    source->AddItem(Int(3));
    EXPECT_EQ(shared->get_ItemCount(), 3u);
    EXPECT_EQ(copy->get_ItemCount(), 2u);
    EXPECT_EQ(copy->get_Item(1), static_cast<I_ENode*>(first.get()));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->get_ItemCount(), 2u);

    smart_ptr<ENode_Array> cloned = clone->get_Array(0);
    ASSERT_TRUE(cloned);
    EXPECT_NE(cloned->get_Item(1), static_cast<I_ENode*>(first.get()));
    first->put_LLong(42);
    EXPECT_EQ(U(cloned->get_String(0, -1)), u"1,2");
    EXPECT_EQ(U(source->get_String(0, -1)), u"42,2,3");

    // One item held twice stays one item in the clone.
    smart_ptr<ENode_Array> twice = ArrayOf({smart_ptr<I_ENode>(first.get()), smart_ptr<I_ENode>(first.get())});
    smart_ptr<ENode_Array> twiceClone = static_cast<I_ENode*>(twice.get())->Clone()->get_Array(0);
    EXPECT_EQ(twiceClone->get_Item(1), twiceClone->get_Item(2));

    smart_ptr<ENode_Array> bare(new ENode_Array());
    smart_ptr<ENode_Array> fromBare(MakeENodeArrayCopy(*bare));
    ASSERT_TRUE(fromBare->get_Items());
    fromBare->AddItem(Int(5));
    EXPECT_EQ(fromBare->get_ItemCount(), 1u);
    bare->AddItem(Int(5));
    EXPECT_EQ(bare->get_ItemCount(), 0u);
}

TEST_F(ArrayConstant, AssignAndAddItems) {
    smart_ptr<ENode_Array> target = ArrayOf({Int(9)});
    smart_ptr<ENode_Array> source = ArrayOf({Int(1), Int(2)});
    target->Assign(smart_ptr<I_ENode>(source.get()));
    EXPECT_EQ(U(target->get_String(0, -1)), u"1,2");
    source->AddItem(Int(3));
    EXPECT_EQ(target->get_ItemCount(), 2u);
    target->Assign(Int(4));
    EXPECT_TRUE(target->get_IsNull());
    EXPECT_EQ(target->get_String(0, -1).length(), 0);
    char16_t buffer[4] = {};
    EXPECT_EQ(target->get_String(0, buffer, 3), nullptr);

    smart_ptr<ENode_Array> bare(new ENode_Array());
    bare->AddItems(*source);
    EXPECT_EQ(bare->get_Items().get(), source->get_Items().get());
    source->AddItems(*source);
    EXPECT_EQ(U(source->get_String(0, -1)), u"1,2,3,1,2,3");
}

// An item node that reads the record it is asked for.
class RecordItem : public ENode_Const {
  public:
    RecordItem() : ENode_Const(kNode_Field) { mType = kExpr_INT; }
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new RecordItem(*this)); }
    i32 get_Level() override { return kVolatile; }
    i64 get_LLong(REC_ID record) override { return record; }
    String get_String(REC_ID record, i32) override {
        String text;
        text.setLLong(record);
        return text;
    }
    u32 get_StringLength(REC_ID record) override { return static_cast<u32>(get_String(record, -1).length()); }
    u32 CalcStringLength(REC_ID record) override { return get_StringLength(record); }
};

// Text and length read the items for the same record (the text read record 0).
TEST_F(ArrayConstant, ItemsReadForTheRecordAsked) {
    smart_ptr<ENode_Array> array = ArrayOf({smart_ptr<I_ENode>(new RecordItem()), Int(5)});
    EXPECT_EQ(U(array->get_String(123, -1)), u"123,5");
    EXPECT_EQ(array->CalcStringLength(123), static_cast<u32>(array->get_String(123, -1).length()));
    EXPECT_EQ(array->get_Level(), kVolatile);
}

TEST_F(ArrayConstant, PreparationReachesEveryItem) {
    smart_ptr<TestDatabase> db(new TestDatabase());
    Environment env(smart_ptr<I_Database>(db.get()), nullptr, nullptr);
    smart_ptr<ENode_Date> date(new ENode_Date("2024-02-29", nullptr));
    smart_ptr<ENode_Array> array = ArrayOf({Int(1), smart_ptr<I_ENode>(date.get())});
    EXPECT_EQ(array->get_Item(2)->get_Long(0), 0);
    EXPECT_FALSE(array->Preprocess(env));
    EXPECT_EQ(array->get_Item(2)->get_Long(0), 2024 * 512 + 2 * 32 + 29);
    EXPECT_EQ(U(array->get_String(0, -1)), u"1,2024-02-29");
}

smart_ptr<I_Value> ArrayValue(u32 itemType, std::vector<smart_ptr<I_Value>> items) {
    smart_ptr<I_Value> value(new Value_Array_null(smart_ptr<I_Database>()));
    auto* face = QueryInterfaceAs<I_ValueArray>(value.get(), iid::I_ValueArray);
    face->put_ItemsType(itemType);
    face->put_DimSize(static_cast<u32>(items.size()));
    value->put_IsNull(false);
    for (u32 i = 0; i < items.size(); ++i) face->put_ValueAt(i + 1, items[i]);
    return value;
}

TEST_F(ArrayConstant, FromArrayValues) {
    smart_ptr<ENode_Array> none = MakeENodeArrayFromValue(smart_ptr<I_Value>(new Value_Array_null()));
    EXPECT_FALSE(none->get_Items());
    EXPECT_EQ(none->get_String(0, -1).length(), 0);
    EXPECT_FALSE(none->get_IsNull());
    EXPECT_EQ(none->get_Type(), kExpr_ARRAY);
    EXPECT_FALSE(MakeENodeArrayFromValue(smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 0)))->get_Items());

    smart_ptr<I_Value> bytes(new Value_varbinary_null(2, 0));
    const u8 data[] = {0x0A, 0x1B};
    QueryInterfaceAs<I_ValueBinary>(bytes.get(), iid::I_ValueBinary)->put_Data(data, 2);
    smart_ptr<ENode_Array> binary = MakeENodeArrayFromValue(ArrayValue(kTypeVarBinary, {bytes}));
    ASSERT_EQ(binary->get_ItemCount(), 1u);
    I_ENode* item = binary->get_Item(1);
    EXPECT_TRUE(dynamic_cast<ENode_FixedBinary*>(item));
    EXPECT_EQ(item->get_ValueType(), static_cast<i32>(kTypeFixedBinary));
    EXPECT_EQ(item->get_Bytes()[1], 0x1B);
}

}  // namespace array_constant
}  // namespace brik::constants_test
