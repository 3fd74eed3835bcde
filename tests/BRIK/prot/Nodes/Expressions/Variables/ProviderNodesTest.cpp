#include <cstdint>

#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Errors/ENode_ErrorConst.h"
#include "Nodes/Expressions/Variables/ENode_Indirect.h"
#include "Nodes/Expressions/Variables/ENode_Storage.h"
#include "Nodes/Expressions/Variables/ENode_Upsert.h"
#include "Sets/ArraySet.h"
#include "VariablesTestKit.h"

namespace brik::vartest {
namespace {

// Indirect reference

TEST(Indirect, ReadsNullBeforeAnyAssignment) {
    smart_ptr<ENode_Indirect> ref(new ENode_Indirect(nullptr));
    EXPECT_EQ(ref->get_LLong(0), 0);
    EXPECT_TRUE(ref->get_IsNull());
    EXPECT_EQ(ref->get_String(0, -1).length(), 0);
    EXPECT_TRUE(ref->get_IsNull());
    EXPECT_EQ(ref->get_Level(), kVolatile);
    EXPECT_TRUE(ref->get_IsIndirect());
    EXPECT_EQ(DumpText(*ref), "ENode_Indirect\n");
}

TEST(Indirect, OtherTypeReplacesTheTargetSameTypeCopiesIntoIt) {
    smart_ptr<ENode_Indirect> ref(new ENode_Indirect(nullptr));
    smart_ptr<I_ENode> first = Int(1);
    ref->Assign(first);
    EXPECT_EQ(ref->get_Target().get(), first.get());

    ref->Assign(Int(2));
    EXPECT_EQ(ref->get_Target().get(), first.get());
    EXPECT_EQ(first->get_LLong(0), 2);

    smart_ptr<I_ENode> text = Str("abc");
    ref->Assign(text);
    EXPECT_EQ(ref->get_Target().get(), text.get());
    EXPECT_EQ(ref->get_Type(), kExpr_STRING);
    EXPECT_EQ(Narrow(ref->get_String(0, -1)), "abc");
}

TEST(Indirect, DeclaredTypeConvertsThroughTheHolder) {
    smart_ptr<ENode_Indirect> ref(new ENode_Indirect(Int(0)));
    ref->Assign(Str("42"));
    EXPECT_EQ(ref->get_Type(), kExpr_INT);
    EXPECT_EQ(ref->get_Long(0), 42);
    EXPECT_FALSE(ref->get_IsNull());
    ref->Assign(smart_ptr<I_ENode>(new ENode_Null()));
    EXPECT_EQ(ref->get_Long(0), 0);
    EXPECT_TRUE(ref->get_IsNull());
}

TEST(Indirect, ExpressionTargetIsNullWhenItsOperandIs) {
    // The flag comes from evaluating the target, not from its state before.
    smart_ptr<ENode_Indirect> ref(new ENode_Indirect(nullptr));
    smart_ptr<I_ENode> operand = Int(4);
    ref->Assign(E(Sum({operand, Int(1)})));
    EXPECT_EQ(ref->get_LLong(0), 5);
    EXPECT_FALSE(ref->get_IsNull());
    operand->SetNull();
    EXPECT_EQ(ref->get_LLong(0), 0);
    EXPECT_TRUE(ref->get_IsNull());
}

TEST(Indirect, ExpressionOverItselfIsEvaluatedOnceWithTheOldValue) {
    struct Case {
        const char* name;
        bool typed;
    };
    for (const Case c : {Case{"untyped", false}, Case{"typed", true}}) {
        SCOPED_TRACE(c.name);
        smart_ptr<ENode_Indirect> ref(new ENode_Indirect(c.typed ? Int(0) : nullptr));
        ref->Assign(Int(5));
        // Deeper than a direct operand.
        ref->Assign(E(Sum({E(Sum({E(ref), Int(1)}))})));
        EXPECT_EQ(ref->get_LLong(0), 6);
        ref->Assign(E(Sum({E(ref), Int(10)})));
        EXPECT_EQ(ref->get_LLong(0), 16);
        EXPECT_FALSE(ExpressionReaches(ref->get_Target().get(), ref.get()));
    }
}

TEST(Indirect, ReachesFollowsOperandsAndStandInsAndStaysBounded) {
    smart_ptr<ENode_Indirect> ref(new ENode_Indirect(nullptr));
    smart_ptr<I_ENode> leaf = Int(1);
    smart_ptr<ENode_Indirect> standIn(new ENode_Indirect(nullptr));
    standIn->Assign(E(Sum({leaf})));
    smart_ptr<I_ENode> tree = E(Sum({Int(2), E(Sum({E(standIn)}))}));
    EXPECT_TRUE(ExpressionReaches(tree.get(), leaf.get()));
    EXPECT_FALSE(ExpressionReaches(tree.get(), ref.get()));

    // Forty levels that each use the level below twice: far too many paths to walk one by one.
    smart_ptr<I_ENode> shared = Int(1);
    for (int i = 0; i < 40; ++i) shared = E(Sum({shared, shared}));
    EXPECT_TRUE(ExpressionReaches(shared.get(), ref.get()));
}

TEST(Indirect, CloneTakesTargetAndHolderThroughTheRun) {
    smart_ptr<ENode_Indirect> ref(new ENode_Indirect(Int(0)));
    ref->Assign(Str("7"));
    smart_ptr<I_ENode> copy = test::CloneExpr(*ref);
    auto* indirect = dynamic_cast<ENode_Indirect*>(copy.get());
    ASSERT_NE(indirect, nullptr);
    EXPECT_NE(indirect->get_Target().get(), ref->get_Target().get());
    EXPECT_EQ(copy->get_Long(0), 7);
    ref->Assign(Str("8"));
    EXPECT_EQ(copy->get_Long(0), 7);
    ref->RestoreField();
    EXPECT_EQ(ref->get_Target(), nullptr);
    EXPECT_EQ(ref->get_Long(0), 0);
    EXPECT_TRUE(ref->get_IsNull());
}

// Upsert field reference

TEST(UpsertField, ReadsFailBeforeAProviderAndForwardAfter) {
    smart_ptr<ENode_DataProvider_Field_ForUpsert> field(new ENode_DataProvider_Field_ForUpsert(String("qty")));
    EXPECT_EQ(field->get_Kind(), 6);
    EXPECT_EQ(field->get_Level(), kVolatile);
    EXPECT_EQ(DumpText(*field), "qty\n");
    const std::function<void()> reads[] = {
        [&] { field->get_Long(0); },          [&] { field->get_LLong(0); },
        [&] { field->get_Double(0); },        [&] { field->get_String(0, -1); },
        [&] {
            char16_t buffer[8];
            field->get_String(0, buffer, 7);
        },
        [&] { field->get_Array(0); },         [&] { field->get_Variant(0); },
        [&] { field->get_Value(); },
    };
    for (const auto& read : reads) {
        try {
            read();
            ADD_FAILURE() << "read without provider";
        } catch (const xDBError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x51500u);
            EXPECT_EQ(MessageOf(e), "Identifier \"qty\" is not found.");
        }
    }
    smart_ptr<I_ENode> provider = Int(12);
    field->put_Provider(provider);
    EXPECT_EQ(field->get_LLong(0), 12);
    provider->SetNull();
    field->get_LLong(0);
    EXPECT_TRUE(field->get_IsNull());
    smart_ptr<I_ENode> copy = test::CloneExpr(*field);
    EXPECT_THROW(copy->get_Long(0), xDBError);
}

// Storage node

TEST(Storage, ReadsRecordIdsByPositionUnsigned) {
    smart_ptr<ArraySet> set(new ArraySet(2));
    set->Append(7);
    set->Append(3000000000u);
    smart_ptr<ENode_Storage> node(new ENode_Storage(set));
    EXPECT_EQ(node->get_Kind(), kNode_IntConst);
    EXPECT_EQ(node->get_Type(), kExpr_INT);
    EXPECT_EQ(node->get_Level(), kStable);

    struct Case {
        i32 position;
        i64 id;
        bool isNull;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, true, "0"}, {3, 0, true, "0"}, {1, 7, false, "7"}, {2, 3000000000, false, "3000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        node->put_StorageIndex(c.position);
        EXPECT_EQ(node->get_LLong(0), c.id);
        EXPECT_EQ(node->get_IsNull(), c.isNull);
        EXPECT_EQ(node->get_Double(0), static_cast<double>(c.id));
        EXPECT_EQ(static_cast<u32>(node->get_Long(0)), static_cast<u32>(c.id));
        char16_t buffer[12];
        char16_t* end = node->get_String(0, buffer, 11);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(Narrow(String(buffer)), c.text);
        EXPECT_EQ(Narrow(node->get_String(0, -1)), c.text);
        smart_ptr<I_Value> value = node->get_Value();
        ASSERT_TRUE(value);
        EXPECT_EQ(value->get_Type(), static_cast<u32>(kTypeULong));
        EXPECT_EQ(value->get_IsNull(), c.isNull);
        if (!c.isNull) {
            EXPECT_EQ(value->get_ULong(), static_cast<u32>(c.id));
        }
    }
    // A record id is taken as the position.
    EXPECT_EQ(node->get_LLong(1), 7);
    EXPECT_EQ(node->get_Position(), 1u);
    EXPECT_EQ(node->CalcStringLength(0), 10u);

    smart_ptr<I_ENode> copy = test::CloneExpr(*node);
    EXPECT_EQ(dynamic_cast<ENode_Storage*>(copy.get())->get_Position(), 0u);
    EXPECT_EQ(copy->get_LLong(2), 3000000000);
    EXPECT_EQ(DumpText(*node), "ENode_Storage\n");
}

// Error constants

TEST(ErrorConstants, CodeAndTextAreReadOnce) {
    smart_ptr<ENode_Error_Int> code(new ENode_Error_Int(0x80502));
    EXPECT_EQ(code->get_Level(), kVolatile);
    EXPECT_EQ(code->get_Long(0), 525570);
    EXPECT_EQ(code->get_Long(0), 0);
    // The text follows the cleared code.
    EXPECT_EQ(Narrow(code->get_String(0, -1)), "0");

    smart_ptr<ENode_Error_Int> textFirst(new ENode_Error_Int(0x80502));
    EXPECT_EQ(Narrow(textFirst->get_String(0, -1)), "525570");
    EXPECT_EQ(textFirst->get_LLong(0), 0);

    smart_ptr<ENode_ErrorStr> text(new ENode_ErrorStr(String("boom")));
    EXPECT_EQ(text->get_Level(), kVolatile);
    EXPECT_EQ(Narrow(text->get_String(0, -1)), "boom");
    EXPECT_EQ(Narrow(text->get_String(0, -1)), "");
    EXPECT_EQ(text->get_StringLength(0), 0u);

    smart_ptr<ENode_ErrorStr> number(new ENode_ErrorStr(String("12")));
    EXPECT_EQ(number->get_Long(0), 12);
    EXPECT_EQ(number->get_Long(0), 0);
}

TEST(ErrorConstants, ExceptionConstantKeepsACopy) {
    smart_ptr<ENode_Exception> node(new ENode_Exception(xDBError(0x51500, "qty")));
    EXPECT_EQ(node->get_Type(), kExpr_POINTER);
    EXPECT_EQ(node->get_Level(), kStable);
    const i64 address = node->get_LLong(0);
    ASSERT_NE(address, 0);
    const auto* kept = reinterpret_cast<const xException*>(static_cast<std::uintptr_t>(address));
    EXPECT_EQ(kept->get_ErrorCode(), 0x51500u);
    EXPECT_EQ(DumpText(*node), "");

    smart_ptr<ENode_Exception> other(new ENode_Exception(xTypeError(0x96501, "T")));
    node->Assign(E(other));
    EXPECT_EQ(node->get_Exception().get_ErrorCode(), 0x96501u);
    EXPECT_EQ(Param(node->get_Exception(), 1), "T");

    smart_ptr<I_ENode> copy = test::CloneExpr(*node);
    EXPECT_EQ(dynamic_cast<ENode_Exception*>(copy.get())->get_Exception().get_ErrorCode(), 0x96501u);

    node->SetNull();
    EXPECT_EQ(node->get_LLong(0), 0);
}

// A pointer-typed node that is not an exception: its number must never be taken for one.
class FakePointer : public ENode {
  public:
    FakePointer() { mType = kExpr_POINTER; }
    i64 get_LLong(REC_ID) override { return 0x1234; }
};

TEST(ErrorConstants, ExceptionCopiesOnlyFromAnExceptionConstant) {
    smart_ptr<ENode_Exception> node(new ENode_Exception(xDBError(0x51500, "qty")));
    for (const smart_ptr<I_ENode>& source : {Int(1), smart_ptr<I_ENode>(new FakePointer())}) {
        try {
            node->Assign(source);
            ADD_FAILURE() << "copied from a node that holds no exception";
        } catch (const xInternalError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
            EXPECT_NE(Param(e, 1).find("FUNCTION: brik::ENode_Exception::Assign LINE: "), std::string::npos);
            EXPECT_EQ(Param(e, 2), "");
        }
    }
    EXPECT_EQ(node->get_Exception().get_ErrorCode(), 0x51500u);

    // Through the indirect reference that stands for one.
    smart_ptr<ENode_Indirect> ref(new ENode_Indirect(nullptr));
    ref->Assign(E(smart_ptr<ENode_Exception>(new ENode_Exception(xTypeError(0x96513, "ru")))));
    node->Assign(E(ref));
    EXPECT_EQ(node->get_Exception().get_ErrorCode(), 0x96513u);

    // A null source makes the constant null.
    node->Assign(smart_ptr<I_ENode>(new ENode_Null()));
    EXPECT_EQ(node->get_LLong(0), 0);
}

}  // namespace
}  // namespace brik::vartest
