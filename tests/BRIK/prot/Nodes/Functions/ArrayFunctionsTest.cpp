#include "ArrayJsonTestKit.h"
#include "Nodes/Functions/ENode_Func_Array.h"
#include "Nodes/Functions/NodeFactories.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace array_cases {

using namespace fntest;
using namespace arrtest;

const std::nullopt_t NUL = std::nullopt;

TEST(ArrayFunctions, ConstantCases) {
    RunCallCases({
        {"array_length", {ArrNode({Int(1), Int(2), Int(3)})}, u"3"},
        {"array_length", {ArrNode({})}, u"0"},
        {"array_length", {Null()}, NUL},
        {"array_position", {ArrNode({Int(10), Int(20), Int(30)}), Int(20)}, u"2"},
        {"array_position", {ArrNode({Int(10), Int(20), Int(30)}), Int(20), Int(3)}, u"0"},
        {"array_position", {ArrNode({Int(10), Int(20), Int(30)}), Int(20), Int(-5)}, u"2"},
        {"array_position", {ArrNode({Int(10), Int(20), Int(30)}), Int(20), Int(4)}, u"0"},
        {"array_position", {ArrNode({Int(10), Null(), Int(30)}), Null()}, u"2"},
        {"array_positions", {ArrNode({Int(1), Int(2), Int(1)}), Int(1)}, u"1,3"},
        {"array_positions", {ArrNode({Int(1), Int(2), Int(1)}), Int(5)}, u""},
        {"array_contains", {ArrNode({Int(1), Int(2), Int(3)}), ArrNode({Int(3), Int(1)})}, u"1"},
        {"array_contains", {ArrNode({Int(1)}), ArrNode({Int(1), Int(1)})}, u"0"},
        {"array_contains", {ArrNode({Int(1), Int(2)}), ArrNode({})}, u"0"},
        {"array_overlap", {ArrNode({Int(1), Int(2)}), ArrNode({Int(2), Int(5)})}, u"1"},
        {"array_overlap", {ArrNode({Int(1), Int(2)}), ArrNode({Int(7), Int(5)})}, u"0"},
        {"array_overlap", {ArrNode({Date("2024-03-05"), Date("2024-03-06")}), ArrNode({Date("2024-03-06")})}, u"1"},
        {"array_contains", {ArrNode({Date("2024-03-05")}), ArrNode({Date("2024-03-06")})}, u"0"},
        {"array_remove", {ArrNode({Int(1), Int(2), Int(2), Int(3)}), Int(2)}, u"1,3"},
        {"array_replace", {ArrNode({Int(1), Int(2), Int(2)}), Int(2), Int(7)}, u"1,7,7"},
        {"array_set", {ArrNode({Int(1), Int(2), Int(3)}), Int(2), Int(9)}, u"1,9,3"},
        {"array_set", {ArrNode({Int(1), Int(2), Int(3)}), Int(4), Int(9)}, NUL},
        {"array_set", {ArrNode({Int(1), Int(2), Int(3)}), Int(0), Int(9)}, NUL},
        {"array_append", {ArrNode({Int(1), Int(2)}), Null()}, u"1,2,NULL"},
        {"array_prepend", {Int(0), ArrNode({Int(1), Int(2)})}, u"0,1,2"},
        {"array_concat", {ArrNode({Int(1)}), ArrNode({Int(2), Int(3)})}, u"1,2,3"},
        {"array_concat", {ArrNode({Int(1)}), Null()}, NUL},
        {"array_fill", {ArrNode({Int(1), Int(2)}), Int(4)}, u"4,4"},
        {"array_to_string", {ArrNode({Int(1), Null(), Int(3)}), Str(u"-")}, u"1-3"},
        {"array_to_string", {ArrNode({Int(1), Null(), Int(3)}), Str(u"-"), Str(u"*")}, u"1-*-3"},
        {"array_to_string", {ArrNode({Int(1), Null(), Int(3)}), Str(u"-"), Str(u"")}, u"1-3"},
        {"array_to_string", {ArrNode({Int(1), Int(3)}), Null()}, NUL},
        {"array_to_json", {ArrNode({Int(1), Int(2)})}, u"[1,2]"},
        {"array_to_json", {ArrNode({Int(1), Int(2)}), Int(1)}, u"[1, 2]"},
        {"json_to_array", {Str(u"[1,2,3]")}, u"1,2,3"},
        {"json_to_array", {Str(u"{}")}, u""},
        {"json_to_array", {Str(u"not json")}, u""},
        {"json_to_array", {Null()}, NUL},
    });
}

TEST(ArrayFunctions, JsonToArrayCountsTheElements) {
    smart_ptr<ENode_Func> three = Call("json_to_array", {Str(u"[1,2,3]")});
    smart_ptr<ENode_Array> array = three->get_Array(0);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->get_ItemCount(), 3u);
    smart_ptr<ENode_Array> none = Call("json_to_array", {Str(u"{}")})->get_Array(0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get_ItemCount(), 0u);
    EXPECT_FALSE(none->get_IsNull());
}

TEST(ArrayFunctions, SetLeavesItsSourceAndRepeatsItsAnswers) {
    smart_ptr<ENode_Array> source = Arr({Int(1), Int(2), Int(3)});
    smart_ptr<ENode_Func> set = Call("array_set", {smart_ptr<I_ENode>(source.get()), Int(2), Int(9)});
    smart_ptr<ENode_Func> outside = Call("array_set", {smart_ptr<I_ENode>(source.get()), Int(4), Int(9)});
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(strtest::Show(Read(*set)), "1,9,3") << round;
        EXPECT_EQ(strtest::Show(Read(*outside)), "NULL") << round;
        EXPECT_EQ(strtest::Show(Read(*source)), "1,2,3") << round;
    }
    // The set item keeps the kind of the item it replaced.
    smart_ptr<ENode_Func> typed = Call("array_set", {smart_ptr<I_ENode>(source.get()), Int(1), Str(u"7")});
    EXPECT_EQ(typed->get_Array(0)->get_Item(1)->get_Type(), kExpr_INT);
}

TEST(ArrayFunctions, ElementReadsTheItemAtAnIndexFromOne) {
    struct Case {
        i64 index;
        Text expected;
    };
    for (const Case& c : std::vector<Case>{{1, u"10"}, {3, u"30"}, {0, NUL}, {-1, NUL}, {4, NUL}}) {
        smart_ptr<I_ENode> element = MakeArrayElement(ArrNode({Int(10), Int(20), Int(30)}), Int(c.index));
        Prepare(*element);
        EXPECT_EQ(element->get_Type(), kExpr_INT);
        EXPECT_EQ(strtest::Show(Read(*element)), strtest::Show(c.expected)) << c.index;
        const i64 number = element->get_LLong(0);
        EXPECT_EQ(element->get_IsNull(), !c.expected.has_value()) << c.index;
        if (c.expected) {
            EXPECT_EQ(number, c.index * 10);
        }
    }
}

// A column of arrays: record r reads arrays[r - 1]; level 3, so nothing is kept.
class ArrayColumn : public ENode {
  public:
    explicit ArrayColumn(std::vector<smart_ptr<ENode_Array>> arrays) : ENode(kNode_Field), mArrays(std::move(arrays)) {
        mType = kExpr_ARRAY;
    }
    ArrayColumn(const ArrayColumn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ArrayColumn(*this)); }
    i32 get_Level() override { return kImmutable; }
    smart_ptr<ENode_Array> get_Array(REC_ID record) override {
        ++reads;
        smart_ptr<ENode_Array> array = record >= 1 && record <= mArrays.size() ? mArrays[record - 1] : nullptr;
        mIsNull = !array;
        return array;
    }
    u32 reads = 0;

  private:
    std::vector<smart_ptr<ENode_Array>> mArrays;
};

TEST(ArrayFunctions, ConstantArraysAreReadOnceAndColumnsOnEveryRecord) {
    auto* column = new ArrayColumn({Arr({Int(1), Int(2)}), nullptr, Arr({Int(5)})});
    smart_ptr<I_ENode> columnNode(column);
    smart_ptr<ENode_Func> length = Call("array_length", {columnNode});
    EXPECT_EQ(length->get_LLong(1), 2);
    EXPECT_EQ(length->get_LLong(2), 0);
    EXPECT_TRUE(length->get_IsNull());
    EXPECT_EQ(length->get_LLong(3), 1);
    EXPECT_FALSE(length->get_IsNull());
    EXPECT_EQ(column->reads, 3u);

    // A NULL result on one record does not carry over to the next.
    smart_ptr<ENode_Func> joined = Call("array_to_string", {columnNode, Str(u"+")});
    EXPECT_EQ(strtest::Show(Read(*joined, 2)), "NULL");
    EXPECT_EQ(strtest::Show(Read(*joined, 1)), "1+2");

    smart_ptr<ENode_Func> appended = Call("array_append", {columnNode, Int(9)});
    EXPECT_EQ(strtest::Show(Read(*appended, 1)), "1,2,9");
    EXPECT_EQ(strtest::Show(Read(*appended, 3)), "5,9");
}

TEST(ArrayFunctions, ACloneKeepsNothingFromItsSource) {
    smart_ptr<ENode_Func> position = Call("array_position", {ArrNode({Int(10), Int(20)}), Int(20)});
    EXPECT_EQ(position->get_LLong(0), 2);
    smart_ptr<I_ENode> copy = static_cast<I_ENode&>(*position).Clone();
    // The copy's array is its own: changing the source's items after the clone changes nothing.
    auto* sourceArray = dynamic_cast<ENode_Array*>(position->get_Child(1));
    ASSERT_NE(sourceArray, nullptr);
    sourceArray->get_Items()->RemoveItemAt(1);
    EXPECT_EQ(position->get_LLong(0), 2) << "the source answers its kept result";
    Prepare(*copy);
    EXPECT_EQ(copy->get_LLong(0), 2);
}

}  // namespace array_cases
}  // namespace brik
