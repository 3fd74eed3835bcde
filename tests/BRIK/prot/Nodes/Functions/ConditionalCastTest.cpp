#include "ArrayJsonTestKit.h"
#include "Nodes/Functions/ENode_Func_Cast.h"
#include "Nodes/Functions/ENode_Func_Conditional.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {
// Named, so that its helpers never meet a neighbour's inside one unity source.
namespace conditional_cases {

using namespace fntest;
using namespace arrtest;

// A leaf that counts its readings and reads as NULL or as a number.
class Counted : public ENode {
  public:
    Counted(std::optional<i64> value, i32 type = kExpr_INT) : ENode(kNode_Field), mValue(value) { mType = type; }
    Counted(const Counted& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Counted(*this)); }
    i32 get_Level() override { return kImmutable; }
    i64 get_LLong(REC_ID) override {
        ++reads;
        mIsNull = !mValue;
        return mValue.value_or(0);
    }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
    double get_Double(REC_ID record) override { return static_cast<double>(get_LLong(record)); }
    u32 reads = 0;

  private:
    std::optional<i64> mValue;
};

smart_ptr<I_ENode> Prepared(ENode_Func* node) {
    smart_ptr<I_ENode> held(node);
    Prepare(*held);
    return held;
}

std::string ErrorText(xException& e) { return Narrow(e.get_ErrorString()); }

TEST(Conditionals, IfReadsItsBranchAndANullConditionAsFalse) {
    smart_ptr<I_ENode> ifNull = Prepared(new ENode_Func_If(Null(), Int(1), Int(2)));
    EXPECT_EQ(ifNull->get_LLong(0), 2);
    EXPECT_EQ(ifNull->get_Type(), kExpr_INT);
    smart_ptr<I_ENode> ifText = Prepared(new ENode_Func_If(Int(0), Str(u"a"), Null()));
    EXPECT_EQ(strtest::Show(Read(*ifText)), "NULL");
    smart_ptr<I_ENode> ifTrue = Prepared(new ENode_Func_If(Int(1), Str(u"a"), Str(u"a much longer text")));
    EXPECT_EQ(strtest::Show(Read(*ifTrue)), "a");
    EXPECT_EQ(ifTrue->get_StringLength(0), 18u);
}

TEST(Conditionals, IfNullReadsItsSecondArgumentOnlyForANullFirst) {
    for (const char* name : {"ifnull", "isnull"}) {
        EXPECT_EQ(Call(name, {Null(), Int(7)})->get_LLong(0), 7) << name;
        auto* second = new Counted(8);
        smart_ptr<I_ENode> secondNode(second);
        smart_ptr<ENode_Func> present = Call(name, {Int(5), secondNode});
        EXPECT_EQ(present->get_LLong(0), 5);
        EXPECT_EQ(second->reads, 0u) << name;
        smart_ptr<ENode_Func> absent = Call(name, {smart_ptr<I_ENode>(new Counted(std::nullopt)), secondNode});
        EXPECT_EQ(absent->get_LLong(0), 8);
        EXPECT_EQ(second->reads, 1u) << name;
    }
}

TEST(Conditionals, NullIfAndCoalesceTakeTheFirstKindThatIsNotNull) {
    struct Case {
        const char* label;
        ENode_Func* node;
        std::optional<i64> expected;
    };
    const std::vector<Case> cases = {
        {"NULLIF(5,5)", new ENode_Func_NullIf(Int(5), Int(5)), std::nullopt},
        {"NULLIF(5,6)", new ENode_Func_NullIf(Int(5), Int(6)), 5},
        {"NULLIF(5,NULL)", new ENode_Func_NullIf(Int(5), Null()), std::nullopt},
        {"NULLIF(NULL,5)", new ENode_Func_NullIf(Null(), Int(5)), std::nullopt},
        {"COALESCE(NULL,3)", new ENode_Func_Coalesce(Args({Null(), Int(3)})), 3},
        {"COALESCE(NULL,NULL,3)", new ENode_Func_Coalesce(Args({Null(), Null(), Int(3)})), 3},
        {"COALESCE(a,b,3)",
         new ENode_Func_Coalesce(Args({smart_ptr<I_ENode>(new Counted(std::nullopt)),
                                       smart_ptr<I_ENode>(new Counted(std::nullopt)), Int(3)})),
         3},
        {"COALESCE(NULL,NULL)", new ENode_Func_Coalesce(Args({Null(), Null()})), std::nullopt},
    };
    for (const Case& c : cases) {
        smart_ptr<I_ENode> node = Prepared(c.node);
        const i64 value = node->get_LLong(0);
        EXPECT_EQ(node->get_IsNull(), !c.expected) << c.label;
        if (c.expected) {
            EXPECT_EQ(value, *c.expected) << c.label;
            EXPECT_EQ(node->get_Type(), kExpr_INT) << c.label;
        }
    }
    smart_ptr<I_ENode> texts = Prepared(new ENode_Func_NullIf(Str(u"ab"), Str(u"ab")));
    EXPECT_EQ(strtest::Show(strtest::ReadText(*texts, 0, -1)), "NULL");
    smart_ptr<I_ENode> differ = Prepared(new ENode_Func_NullIf(Str(u"ab"), Str(u"abc")));
    EXPECT_EQ(strtest::Show(strtest::ReadText(*differ, 0, 1)), "a");
}

TEST(Conditionals, KindsThatDifferAreRefusedAtPreparation) {
    try {
        Prepared(new ENode_Func_NullIf(Int(1), Str(u"x")));
        FAIL() << "NULLIF(1, 'x') prepared";
    } catch (xMethodError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x9050Bu);
        EXPECT_EQ(ErrorText(e), "Function \"NullIF\" - wrong param \"2\" value.");
    }
    ExpectMethodError([] { Prepared(new ENode_Func_Coalesce(Args({Int(1), Str(u"x")}))); }, 0x9050B, "Coalesce", "1");
    ExpectMethodError([] { Prepared(new ENode_Func_Coalesce(Args({Null(), Int(1), Str(u"x")}))); }, 0x9050B,
                      "Coalesce", "2");
    ExpectMethodError([] { Prepared(new ENode_Func_Coalesce(Args({Int(1)}))); }, 0x9050C, "Coalesce", "2");
}

// ---- CAST

smart_ptr<I_ENode> Cast(smart_ptr<I_ENode> expression, i32 dataType, u32 length = 0, u32 items = 0) {
    return Prepared(new ENode_Func_Cast(std::move(expression), smart_ptr<I_ENode>(TypeDef(dataType, length, items).get())));
}

TEST(Cast, TypesFollowTheTargetAndReadingsTheExpression) {
    struct Case {
        i32 dataType;
        i32 type;
        i32 lengthClass;
    };
    for (const Case& c : std::vector<Case>{{kTypeLong, kExpr_INT, kLength_Fixed},
                                           {kTypeText, kExpr_STRING, kLength_Variable},
                                           {kTypeVarChar, kExpr_STRING, kLength_Variable},
                                           {kTypeDouble, kExpr_DOUBLE, kLength_Fixed},
                                           {kTypeTimeStamp, kExpr_DATETIME, kLength_Fixed},
                                           {kTypeDateTime, kExpr_DATETIME, kLength_Fixed},
                                           {kTypeMoney, kExpr_MONEY, kLength_Fixed},
                                           // Accepted targets without a kind of their own.
                                           {kTypeBoolean, kExpr_INT, kLength_Fixed},
                                           {kTypeMedium, kExpr_INT, kLength_Fixed},
                                           {kTypeDecimal, kExpr_DOUBLE, kLength_Fixed},
                                           {42, kExpr_STRING, kLength_Fixed}}) {
        smart_ptr<I_ENode> cast = Cast(Str(u"12"), c.dataType);
        EXPECT_EQ(cast->get_Type(), c.type) << c.dataType;
        EXPECT_EQ(cast->get_LengthClass(), c.lengthClass) << c.dataType;
    }
    smart_ptr<I_ENode> number = Cast(Str(u"12"), kTypeLong);
    EXPECT_EQ(number->get_LLong(0), 12);
    smart_ptr<I_ENode> text = Cast(Dbl(3.75), kTypeVarChar, 2);
    EXPECT_EQ(strtest::Show(Read(*text)), "3.75");
    smart_ptr<I_ENode> nothing = Cast(Null(), kTypeLong);
    EXPECT_EQ(nothing->get_Type(), kExpr_INT);
    nothing->get_LLong(0);
    EXPECT_TRUE(nothing->get_IsNull());
    EXPECT_EQ(strtest::Show(Read(*nothing)), "NULL");
}

TEST(Cast, TargetsWithoutACastAreRefused) {
    struct Case {
        i32 dataType;
        u32 items;
        const char* param;
    };
    for (const Case& c : std::vector<Case>{{kTypeBLOB, 0, "Cast to BLOB"},
                                           {kTypeLong, 3, "Cast to Array"},
                                           {kTypeEnum8, 0, "Cast to Enum8"},
                                           {kTypeJSON, 0, "Cast to JSON"}}) {
        try {
            Cast(Int(1), c.dataType, 0, c.items);
            ADD_FAILURE() << c.param << " accepted";
        } catch (xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_EQ(Narrow(e.get_Param(1)), c.param);
        }
    }
}

TEST(Cast, TextAndOtherDateKindsConvertToDatesAndTimes) {
    const DateEncoded day(2024, 3, 5);
    smart_ptr<I_ENode> date = Cast(Str(u"2024-03-05"), kTypeDate);
    EXPECT_EQ(date->get_Long(0), day.encoded);
    EXPECT_FALSE(date->get_IsNull());
    EXPECT_EQ(strtest::Show(strtest::ReadText(*date, 0, -1)), "2024-03-05");
    for (const char16_t* bad : {u"garbage", u"", u"2024-13-40"}) {
        smart_ptr<I_ENode> unreadable = Cast(Str(bad), kTypeDate);
        unreadable->get_Long(0);
        EXPECT_TRUE(unreadable->get_IsNull()) << strtest::Show(std::u16string(bad));
    }
    smart_ptr<I_ENode> midnight = Cast(Date("2024-03-05"), kTypeDateTime);
    EXPECT_EQ(midnight->get_LLong(0), DateTimeEncoded(day, TimeEncoded()).encoded);
    const DateTimeEncoded moment(day, TimeEncoded(13, 14, 15, 0));
    smart_ptr<I_ENode> dayOf = Cast(Cast(Str(u"2024-03-05 13:14:15"), kTypeDateTime), kTypeDate);
    EXPECT_EQ(dayOf->get_Long(0), day.encoded);
    smart_ptr<I_ENode> timeOf = Cast(Cast(Str(u"2024-03-05 13:14:15"), kTypeDateTime), kTypeTime);
    EXPECT_EQ(static_cast<u32>(timeOf->get_Long(0)), moment.time().encoded);
}

}  // namespace conditional_cases
}  // namespace brik
