// Expressions moved onto a joined table: each field node reads the joined field of its own join
// operand that shares its field's storage, whatever the names; IN's tested field is rebound too.
#include <gtest/gtest.h>

#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Fields/RebindFields.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_In.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Values/Value_Registry.h"
#include "CrashSeeds.h"
#include "TableTestKit.h"

namespace brik::test {
namespace rebind_fields {

// A field of a joined table: it comes from one join operand and shares its field's storage.
class JoinedField : public Field_Imp {
    BRIK_FIELD_CLASS(JoinedField)
  public:
    JoinedField(const char* name, I_Field* operandField, u32 operand) : Field_Imp(String(name)), mShared(operandField->get_FldStorage()) {
        CreateValues(8, 1, nullptr);
        put_JoinColumnIndex(operand);
    }
    u32 get_Type() const override { return 8; }
    I_FldStorage* get_FldStorage() const override { return mShared; }
    I_FldStorage* mShared;
};

class JoinedTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(JoinedTable)
    BRIK_INTERFACE(I_Table, iid::I_Table)
    BRIK_INTERFACE_TABLE_END()
  public:
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        throw xFeatureError(0xA000, "JoinedTable::CreateField");
    }
    smart_ptr<I_Field> get_Field(u16 index) const override {
        return index >= 1 && index <= mFields.size() ? mFields[index - 1] : nullptr;
    }
    u16 get_FieldCount() const override { return static_cast<u16>(mFields.size()); }
    std::vector<smart_ptr<I_Field>> mFields;
};

class RebindFields : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        left = MakeMemoryTable(db.get(), "l", 3);
        right = MakeMemoryTable(db.get(), "r", 4);
        leftA = left->CreateField(String("a"), 8, kFldNullable, nullptr);
        leftB = left->CreateField(String("b"), 8, kFldNullable, nullptr);
        rightA = right->CreateField(String("a"), 8, kFldNullable, nullptr);
        joined = smart_ptr<JoinedTable>(new JoinedTable());
        // The right operand's field first: order and names decide nothing.
        for (auto [field, operand, value] : {std::tuple{rightA.get(), 2u, 200}, std::tuple{leftA.get(), 1u, 100},
                                            std::tuple{leftB.get(), 1u, 101}}) {
            smart_ptr<JoinedField> f(new JoinedField("a", field, operand));
            f->get_Value()->put_Long(value);
            joined->mFields.push_back(smart_ptr<I_Field>(f.get()));
        }
    }
    smart_ptr<ENode_Field> Node(const smart_ptr<I_Field>& field, u32 joinIndex) {
        smart_ptr<ENode_Field> node = CreateFieldNode(nullptr, field.get(), kRef_Current);
        node->put_JoinPosition(joinIndex);
        return node;
    }

    CrashKernel kernel;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> left, right;
    smart_ptr<I_Field> leftA, leftB, rightA;
    smart_ptr<JoinedTable> joined;
};

TEST_F(RebindFields, EachNodeReadsTheJoinedFieldOfItsOperand) {
    smart_ptr<ENode_Field> a1 = Node(leftA, 1);
    smart_ptr<ENode_Field> a2 = Node(rightA, 2);
    smart_ptr<ENode_Field> loose = Node(leftB, 0);
    smart_ptr<FuncArgs> parts(new FuncArgs());
    parts->AddItem(CreateComparisonPredicate(a1, a2, kPred_Less, false).get());
    parts->AddItem(CreateComparisonPredicate(loose, smart_ptr<I_ENode>(new ENode_Long(0)), kPred_Greater, false).get());
    smart_ptr<I_ENode> where(new ENode_Pred_And(parts));

    FieldImp(leftB)->get_Value(kForUpdate)->put_Long(7);
    RebindFieldsToTable(smart_ptr<I_Table>(joined.get()), where);
    EXPECT_EQ(a1->get_Field(), joined->mFields[1].get());
    EXPECT_EQ(a2->get_Field(), joined->mFields[0].get());
    EXPECT_EQ(a1->get_Long(0), 100);
    EXPECT_EQ(a2->get_Long(0), 200);
    EXPECT_EQ(where->get_Long(0), 1);
    // A node of no operand is not rebound.
    EXPECT_EQ(loose->get_Field(), leftB.get());
    EXPECT_EQ(FindJoinedField(joined.get(), *a1), joined->mFields[1].get());

    // Back to its own table.
    a1->RestoreField();
    EXPECT_EQ(a1->get_Field(), leftA.get());
    EXPECT_EQ(a1->get_OriginalField(), leftA.get());

    // No corresponding field: unchanged.
    smart_ptr<ENode_Field> wrongOperand = Node(leftA, 2);
    EXPECT_FALSE(RebindFieldNode(smart_ptr<I_Table>(joined.get()), wrongOperand));
    EXPECT_EQ(wrongOperand->get_Field(), leftA.get());
}

TEST_F(RebindFields, InRebindsItsTestedField) {
    smart_ptr<ENode_Field> x = Node(rightA, 2);
    smart_ptr<FuncArgs> items(new FuncArgs());
    items->AddItem(new ENode_Long(200));
    items->AddItem(new ENode_Long(5));
    smart_ptr<ENode_Pred_In> in(new ENode_Pred_In(smart_ptr<I_ENode>(x.get()), items, false));
    RebindFieldsToTable(smart_ptr<I_Table>(joined.get()), smart_ptr<I_ENode>(in.get()));
    EXPECT_EQ(x->get_Field(), joined->mFields[0].get());
    EXPECT_EQ(in->FindSingleField(), joined->mFields[0].get());
    EXPECT_EQ(in->get_Long(0), 1);
}

}  // namespace rebind_fields
}  // namespace brik::test
