// IS NULL and the helpers that compare two operands by a value type.
#include "PredicateTestKit.h"

#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Streams/Streams.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik::predtest::operands {

TEST(PredOperands, IsNullIsNeverUnknown) {
    smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ENodeItems>(new ENodeItems(1))));
    array->AddItem(Int(1));
    struct Case {
        const char* what;
        smart_ptr<I_ENode> operand;
        bool isNull;
    };
    const Case cases[] = {
        {"NULL INT", IntOperand({std::nullopt}), true},
        {"INT 0", IntOperand({0}), false},
        {"NULL STRING", TextOperand({std::nullopt}), true},
        {"empty STRING", TextOperand({""}), false},
        {"text that is no number", Str("abc"), false},
        {"NULL literal", Null(), true},
        {"array value", array, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ENode_Pred_IsNull isNull(c.operand, false);
        ENode_Pred_IsNull isNotNull(c.operand, true);
        EXPECT_EQ(Truth(isNull), c.isNull ? kTruth_True : kTruth_False);
        EXPECT_EQ(Truth(isNotNull), c.isNull ? kTruth_False : kTruth_True);
    }
}

TEST(PredOperands, IsNotNullDumpsItsDisplayName) {
    String text;
    String_Stream stream(&text);
    ENode_Pred_IsNull(Int(1), true).Dump(stream);
    const std::string dump = Narrow(text);
    EXPECT_NE(dump.find("IS NOT NUL {"), std::string::npos) << dump;
    EXPECT_NE(dump.find("ENode_Int"), std::string::npos) << "the operand is dumped one step in: " << dump;
}

TEST(PredOperands, CompareOperandsByType) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        i32 type;
        smart_ptr<I_ENode> first, second;
        i32 result;
    };
    const Case cases[] = {
        {"1 vs 2", kExpr_INT, Int(1), Int(2), kCompare_Less},
        {"2 vs 1", kExpr_INT, Int(2), Int(1), kCompare_Greater},
        {"-1 vs 1 signed", kExpr_INT, Int(-1), Int(1), kCompare_Less},
        {"NULL vs NULL", kExpr_INT, Null(), IntOperand({std::nullopt}), kCompare_Equal},
        {"NULL vs 1", kExpr_INT, IntOperand({std::nullopt}), Int(1), kCompare_Greater},
        {"1 vs NULL", kExpr_INT, Int(1), IntOperand({std::nullopt}), kCompare_Less},
        {"1.5 vs 1", kExpr_DOUBLE, Dbl(1.5), Int(1), kCompare_Greater},
        {"NaN vs 1", kExpr_DOUBLE, Dbl(nan), Int(1), kCompare_Equal},
        {"money", kExpr_MONEY, Dbl(0.25), Dbl(0.5), kCompare_Less},
        {"'10' vs '9'", kExpr_STRING, Str("10"), Str("9"), kCompare_Less},
        {"'b' vs 'a'", kExpr_STRING, Str("b"), Str("a"), kCompare_Greater},
        {"NULL text vs ''", kExpr_STRING, TextOperand({std::nullopt}), Str(""), kCompare_Greater},
        {"DATE code", kExpr_DATE, Int(1), Int(1), kCompare_NotComparable},
        {"TIME code", kExpr_TIME, Int(1), Int(1), kCompare_NotComparable},
        {"NULL code", kExpr_NULL, Int(1), Int(1), kCompare_NotComparable},
        {"POINTER code", kExpr_POINTER, Int(1), Int(1), kCompare_NotComparable},
        {"ARRAY code", kExpr_ARRAY, Int(1), Int(1), kCompare_NotComparable},
        {"VARIANT code", kExpr_VARIANT, Int(1), Int(1), kCompare_NotComparable},
        {"unknown code", 12, Int(1), Int(2), kCompare_NotComparable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareOperands(0, c.type, c.first.get(), c.second.get()), c.result) << c.what;
    }
}

TEST(PredOperands, OneNodeOnBothSidesKeepsEachNullFlag) {
    OperandPtr column = IntOperand({std::nullopt});
    EXPECT_EQ(CompareOperands(0, kExpr_INT, column.get(), column.get()), kCompare_Equal);
}

TEST(PredOperands, DateTimeKeys) {
    const i32 day = DateEncoded(2024, 2, 29).encoded;
    const u32 ten = TimeEncoded::Pack(10, 0, 0, 0);
    const i64 dayStart = DateTimeEncoded(DateEncoded(2024, 2, 29), TimeEncoded(0)).encoded;
    OperandPtr date = IntOperand({day}, kExpr_DATE);
    OperandPtr time = IntOperand({static_cast<i64>(ten)}, kExpr_TIME);
    OperandPtr stamp = IntOperand({dayStart}, kExpr_DATETIME);
    EXPECT_EQ(GetDateTimeKey(date.get(), 0), static_cast<i64>(static_cast<u64>(static_cast<u32>(day)) << 32));
    EXPECT_EQ(GetDateTimeKey(time.get(), 0), static_cast<i64>(ten));
    EXPECT_EQ(GetDateTimeKey(stamp.get(), 0), dayStart);
    EXPECT_EQ(GetDateTimeKey(TextOperand({"2024-02-29 00:00:00"}).get(), 0), dayStart);
    EXPECT_EQ(GetDateTimeKey(TextOperand({std::nullopt}).get(), 0), 0);
    EXPECT_EQ(GetDateTimeKey(Int(5).get(), 0), 0) << "an INT has no date";
    // A DATE equals the DATETIME at its midnight; a TIME of day ranks before any date.
    EXPECT_EQ(CompareOperands(0, kExpr_DATETIME, date.get(), stamp.get()), kCompare_Equal);
    EXPECT_EQ(CompareOperands(0, kExpr_DATETIME, time.get(), stamp.get()), kCompare_Less);
    EXPECT_EQ(CompareOperands(0, kExpr_DATETIME, IntOperand({std::nullopt}, kExpr_DATE).get(), stamp.get()),
              kCompare_Greater);
}

TEST(PredOperands, EnumKeysAndComparison) {
    smart_ptr<I_Unknown> type(static_cast<I_Type_Enumerated*>(new TestEnumType));
    smart_ptr<I_Type_Enumerated> enumType(dynamic_cast<I_Type_Enumerated*>(type.get()));
    OperandPtr blue = IntOperand({3}, kExpr_ENUM);
    blue->mBound = type;
    EXPECT_EQ(GetEnumKey(blue.get(), enumType, 0), 3u);
    EXPECT_EQ(GetEnumKey(Str("green").get(), enumType, 0), 2u);
    EXPECT_EQ(GetEnumKey(TextOperand({std::nullopt}).get(), enumType, 0), 0u);
    EXPECT_THROW(GetEnumKey(IntOperand({9}, kExpr_ENUM).get(), enumType, 0), xException);
    // The type comes from either side.
    EXPECT_EQ(CompareOperands(0, kExpr_ENUM, blue.get(), Str("blue").get()), kCompare_Equal);
    EXPECT_EQ(CompareOperands(0, kExpr_ENUM, Str("red").get(), blue.get()), kCompare_Less);
    // Without an enumerated type the identifiers compare as text.
    EXPECT_EQ(CompareOperands(0, kExpr_ENUM, Str("red").get(), Str("blue").get()), kCompare_Greater);
}

}  // namespace brik::predtest::operands
