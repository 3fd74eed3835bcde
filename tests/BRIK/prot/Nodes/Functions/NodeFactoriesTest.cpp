#include "ArrayJsonTestKit.h"
#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"
#include "Nodes/Expressions/Fields/FieldNodeSeams.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Nodes/Expressions/Variables/ENode_Upsert.h"
#include "Nodes/Functions/NodeFactories.h"
#include "Services/Seams/FieldReference.h"
#include "Values/Value_Registry.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace factory_cases {

using namespace fntest;
using namespace arrtest;

smart_ptr<I_Value> NewValue(u32 type) { return smart_ptr<I_Value>(internal::CreateValue(type, 1)); }

TEST(NodeFactories, ConstantsOfValuesAndTypes) {
    EXPECT_FALSE(MakeConstNode(kTypeLDouble, nullptr, nullptr, nullptr));

    smart_ptr<I_Value> tenth = NewValue(kTypeFloat);
    tenth->put_Float(0.1f);
    tenth->put_IsNull(false);
    smart_ptr<I_ENode> widened = MakeConstNodeFromValue(tenth);
    EXPECT_EQ(widened->get_Type(), kExpr_DOUBLE);
    EXPECT_EQ(widened->get_Double(0), static_cast<double>(0.1f));
    EXPECT_NE(widened->get_Double(0), 0.1);

    smart_ptr<I_Value> number = NewValue(kTypeLong);
    number->put_Long(-7);
    number->put_IsNull(false);
    EXPECT_EQ(MakeConstNodeFromValue(number)->get_LLong(0), -7);
    number->put_IsNull(true);
    smart_ptr<I_ENode> nullNumber = MakeConstNodeFromValue(number);
    nullNumber->get_LLong(0);
    EXPECT_TRUE(nullNumber->get_IsNull());

    smart_ptr<ENode_TypeDef> varChar = TypeDef(kTypeVarChar, 20);
    smart_ptr<I_ENode> empty = MakeConstNodeFromTypeDef(*varChar);
    EXPECT_EQ(strtest::Show(Read(*empty)), "");

    smart_ptr<ENode_TypeDef> threeLongs = TypeDef(kTypeLong, 0, 3);
    smart_ptr<I_ENode> nulls = MakeConstNodeFromTypeDef(*threeLongs);
    smart_ptr<ENode_Array> array = nulls->get_Array(0);
    ASSERT_TRUE(array);
    ASSERT_EQ(array->get_ItemCount(), 3u);
    for (u32 i = 1; i <= 3; ++i) {
        EXPECT_TRUE(array->get_Item(i)->get_IsNull()) << i;
        EXPECT_EQ(array->get_Item(i)->get_ValueType(), static_cast<i32>(kTypeLong)) << i;
    }

    // An array value with a NULL second item.
    smart_ptr<I_Value> items = Arr({Int(1), Null(), Int(3)})->get_Value();
    smart_ptr<I_ENode> fromValue = MakeConstNodeFromValue(items);
    smart_ptr<ENode_Array> rebuilt = fromValue->get_Array(0);
    ASSERT_TRUE(rebuilt);
    ASSERT_EQ(rebuilt->get_ItemCount(), 3u);
    EXPECT_FALSE(rebuilt->get_Item(1)->get_IsNull());
    EXPECT_TRUE(rebuilt->get_Item(2)->get_IsNull());
    EXPECT_EQ(rebuilt->get_Item(3)->get_LLong(0), 3);
}

TEST(NodeFactories, TypesWithoutAConstantAreRefused) {
    struct Case {
        u32 type;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{kTypeEnum8, "Getting type info from value of ENUM8 type"},
                                           {kTypeBLOB, "Getting expression from value of "}}) {
        try {
            MakeConstNode(c.type, nullptr, nullptr, nullptr);
            ADD_FAILURE() << c.type << " made a constant";
        } catch (xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_EQ(Narrow(e.get_Param(1)).rfind(c.text, 0), 0u) << Narrow(e.get_Param(1));
        }
    }
}

TEST(NodeFactories, PredicatesElementsAndReferences) {
    smart_ptr<ENode_Func> one = MakeFunction("not", Args({Int(0)}));
    EXPECT_NE(dynamic_cast<ENode_Pred_Not*>(one.get()), nullptr);
    EXPECT_EQ(one->get_LLong(0), 1);
    EXPECT_EQ(Narrow(one->get_HelpText()), "Predicate 'NOT'");
    ExpectMethodError([] { MakeFunction("not", Args({Int(0), Int(1)})); }, 0x9050D, "not", "1");

    smart_ptr<ENode_Pred> expression = MakePredExpr(Dbl(0.5));
    EXPECT_STREQ(expression->get_DisplayName(), "Pred_Expr");
    EXPECT_EQ(expression->get_LLong(0), 1);
    smart_ptr<ENode_Pred> less = MakeComparison(Int(1), kPred_Less, Int(2));
    EXPECT_EQ(less->get_PredKind(), kPred_Less);
    EXPECT_EQ(less->get_LLong(0), 1);

    smart_ptr<I_ENode> element = MakeArrayElement(ArrNode({Str(u"a")}), Int(1));
    EXPECT_STREQ(dynamic_cast<ENode_Func*>(element.get())->get_DisplayName(), "ArrayElement");

    smart_ptr<I_ENode> upsert = MakeUpsertFieldRef(String("qty"));
    auto* reference = dynamic_cast<ENode_DataProvider_Field_ForUpsert*>(upsert.get());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(Narrow(reference->get_Name()), "qty");
    EXPECT_EQ(reference->get_TargetField(), nullptr);

    // Without the field nodes behind the seam a field reference is not available.
    SetFieldReferenceMaker(nullptr);
    try {
        MakeFieldDesc(String("f"));
        ADD_FAILURE() << "a field reference was made";
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(Narrow(e.get_Param(1)), "Field reference");
    }
    // Installed again, as the kernel start does: unresolved descriptors as written.
    InstallFieldNodeSeams();
    struct Reference {
        smart_ptr<I_ENode> node;
        const char* qualifier;
        u32 mode;
    };
    const Reference references[] = {
        {MakeFieldDesc(String("f")), "", kRef_Current},
        {MakeQualifiedFieldDesc(String("t"), String("f")), "t", kRef_Current},
        {MakeTriggerFieldDesc(String("f"), true), "", kRef_New},
        {MakeTriggerFieldDesc(String("f"), false), "", kRef_Old},
    };
    for (const Reference& reference : references) {
        auto* desc = dynamic_cast<ENode_Field_Desc*>(reference.node.get());
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(Narrow(desc->get_ColumnName()), "f");
        EXPECT_EQ(Narrow(desc->get_Qualifier()), reference.qualifier);
        EXPECT_EQ(desc->get_Mode(), reference.mode);
        EXPECT_EQ(desc->get_Field(), nullptr);
    }
}

}  // namespace factory_cases
}  // namespace brik
