#include <cmath>
#include <limits>

#include "FunctionTestKit.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {
namespace {

using namespace fntest;

constexpr i64 kMinI64 = std::numeric_limits<i64>::min();
constexpr i64 kMaxI64 = std::numeric_limits<i64>::max();
constexpr i32 kMinI32 = std::numeric_limits<i32>::min();
constexpr i32 kMaxI32 = std::numeric_limits<i32>::max();

enum class Read { Long, LLong, Double };

// One argument of a case: an integer, a double or NULL.
struct Val {
    enum { I, D, N } kind;
    i64 i = 0;
    double d = 0;
};
Val I(i64 v) { return {Val::I, v, 0}; }
Val D(double v) { return {Val::D, 0, v}; }
const Val N{Val::N};

struct Case {
    const char* function;  // a registered name, or "<<" / ">>"
    std::vector<Val> args;
    Read read;
    bool isNull;
    i64 integer = 0;  // expected by integer reads
    double number = 0;  // expected by the double read
};

smart_ptr<ENode_Func> Build(const char* function, const std::vector<Val>& values) {
    smart_ptr<FuncArgs> args(new FuncArgs());
    for (const Val& v : values) {
        smart_ptr<I_ENode> node = v.kind == Val::I ? Int(v.i) : v.kind == Val::D ? Dbl(v.d) : Null();
        args->AddItem(node.get());
    }
    const std::string name = function;
    if (name == "<<" || name == ">>") {
        smart_ptr<ENode_Func> shift(name == "<<" ? static_cast<ENode_Func*>(new ENode_Func_ShiftLeft)
                                                 : static_cast<ENode_Func*>(new ENode_Func_ShiftRight));
        shift->SetArguments(args);
        return shift;
    }
    return MakeFunction(function, args);
}

std::string Describe(const Case& c) {
    std::string text = c.function;
    text += "/" + std::to_string(c.args.size());
    text += c.read == Read::Long ? " read 32" : c.read == Read::LLong ? " read 64" : " read double";
    return text;
}

void Check(const Case& c) {
    SCOPED_TRACE(Describe(c));
    smart_ptr<ENode_Func> node = Build(c.function, c.args);
    Prepare(*node);
    switch (c.read) {
        case Read::Long: {
            const i32 v = node->get_Long(0);
            EXPECT_EQ(node->get_IsNull(), c.isNull);
            if (!c.isNull) {
                EXPECT_EQ(v, static_cast<i32>(c.integer));
            }
            break;
        }
        case Read::LLong: {
            const i64 v = node->get_LLong(0);
            EXPECT_EQ(node->get_IsNull(), c.isNull);
            if (!c.isNull) {
                EXPECT_EQ(v, c.integer);
            }
            break;
        }
        case Read::Double: {
            const double v = node->get_Double(0);
            EXPECT_EQ(node->get_IsNull(), c.isNull);
            if (!c.isNull) {
                EXPECT_DOUBLE_EQ(v, c.number);
            }
            break;
        }
    }
}

TEST(NumericFunctions, LogarithmsRootsAndTrigonometry) {
    const Case kCases[] = {
        {"sqrt", {I(-1)}, Read::Double, true},
        {"sqrt", {D(2.25)}, Read::Double, false, 0, 1.5},
        {"ln", {I(0)}, Read::Double, true},
        {"log10", {I(-5)}, Read::Double, true},
        {"log2", {I(0)}, Read::Double, true},
        {"log2", {I(1024)}, Read::Double, false, 0, 10.0},
        {"log", {I(8)}, Read::Double, false, 0, std::log(8.0)},
        {"log", {I(2), I(8)}, Read::Double, false, 0, 3.0},
        {"log", {I(1), I(8)}, Read::Double, true},
        {"log", {I(2), I(1)}, Read::Double, true},
        {"log", {I(0), I(8)}, Read::Double, true},
        {"log", {N, I(8)}, Read::Double, true},
        {"exp", {I(0)}, Read::Double, false, 0, 1.0},
        {"radians", {I(180)}, Read::Double, false, 0, 3.141592653589793},
        {"pi", {}, Read::Double, false, 0, 3.14159265359},
        {"asin", {D(1.5)}, Read::Double, true},
        {"acos", {D(-1.01)}, Read::Double, true},
        {"asin", {I(1)}, Read::Double, false, 0, std::asin(1.0)},
        {"atan", {I(1)}, Read::Double, false, 0, std::atan(1.0)},
        {"tanh", {N}, Read::Double, true},
        // Read as integers, double results are cut toward zero.
        {"sqrt", {I(10)}, Read::LLong, false, 3},
        {"radians", {I(-180)}, Read::Long, false, -3},
    };
    for (const Case& c : kCases) Check(c);
}

TEST(NumericFunctions, RoundingAndIntegerParts) {
    const Case kCases[] = {
        {"ceil", {D(1.2)}, Read::LLong, false, 2},
        {"ceil", {D(-1.2)}, Read::LLong, false, -1},
        {"floor", {D(-1.2)}, Read::LLong, false, -2},
        {"floor", {D(1.9)}, Read::Double, false, 0, 1.0},
        {"round", {D(2.5)}, Read::Double, false, 0, 3.0},
        {"round", {D(-2.5)}, Read::Double, false, 0, -2.0},
        {"round", {D(-2.6)}, Read::Double, false, 0, -3.0},
        {"round", {D(1234.5678), I(2)}, Read::Double, false, 0, 1234.57},
        {"round", {I(1250), I(-2)}, Read::Double, false, 0, 1300.0},
        {"round", {D(1.005), I(2)}, Read::Double, false, 0, 1.0},  // 1.005 * 100 is just below 100.5
        {"round", {D(1.5), I(40)}, Read::Double, false, 0, 1.5},
        {"round", {D(1.5), N}, Read::Double, true},
        {"round", {D(2.5)}, Read::LLong, false, 3},
        {"trunc", {D(-2.7)}, Read::Double, false, 0, -2.0},
        {"trunc", {D(2.7)}, Read::Double, false, 0, 2.0},
        {"trunc", {D(1234.5678), I(2)}, Read::Double, false, 0, 1234.56},
        {"truncate", {I(1299), I(-2)}, Read::Double, false, 0, 1200.0},
        {"sign", {D(0.5)}, Read::LLong, false, 0},
        {"sign", {I(-7)}, Read::Long, false, -1},
        {"sign", {I(9)}, Read::Double, false, 0, 1.0},
        {"sign", {N}, Read::LLong, true},
    };
    for (const Case& c : kCases) Check(c);
}

TEST(NumericFunctions, BitsAndShifts) {
    const Case kCases[] = {
        {"bit_and", {I(12), I(10)}, Read::LLong, false, 8},
        {"bit_or", {I(12), I(10)}, Read::LLong, false, 14},
        {"bit_xor", {I(12), I(10)}, Read::Long, false, 6},
        {"bit_not", {I(0)}, Read::LLong, false, -1},
        {"bit_count", {I(-1)}, Read::Long, false, 32},
        {"bit_count", {I(-1)}, Read::LLong, false, 64},
        {"bit_count", {I((i64{1} << 32) + 3)}, Read::LLong, false, 3},
        {"bit_and", {I(12), N}, Read::LLong, true},
        {"<<", {I(1), I(33)}, Read::Long, false, 2},
        {"<<", {I(1), I(33)}, Read::LLong, false, i64{1} << 33},
        {"<<", {I(1), I(32)}, Read::Long, false, 1},
        {">>", {I(-8), I(1)}, Read::LLong, false, -4},
        {"<<", {I(1), N}, Read::LLong, true},
        {"<<", {N, I(1)}, Read::Long, true},
        {"<<", {I(3), I(2)}, Read::Double, false, 0, 12.0},
    };
    for (const Case& c : kCases) Check(c);
}

TEST(NumericFunctions, PowersAndSquares) {
    const Case kCases[] = {
        {"pow", {I(2), I(-1)}, Read::Double, false, 0, 0.5},
        {"power", {I(2), I(10)}, Read::Double, false, 0, 1024.0},
        {"pow", {N, I(2)}, Read::Double, true},
        {"pow", {I(2), N}, Read::Double, true},
        {"pow", {I(10), I(400)}, Read::Double, false, 0, std::numeric_limits<double>::infinity()},
        {"square", {D(1.5)}, Read::Double, false, 0, 2.25},
        {"square", {I(65536)}, Read::Long, false, 0},  // 32-bit reads wrap
        {"square", {I(3037000499)}, Read::LLong, false, 3037000499LL * 3037000499LL},
        {"abs", {I(-1)}, Read::LLong, false, 1},
        {"abs", {I(kMinI32)}, Read::Long, false, kMinI32},
        {"abs", {D(-0.0)}, Read::Double, false, 0, 0.0},
        {"abs", {D(-2.5)}, Read::Double, false, 0, 2.5},
        {"value_type", {I(5)}, Read::LLong, true},
    };
    for (const Case& c : kCases) Check(c);
}

// Cases whose plain reading was unsound: a 64-bit result that does not fit, a double beyond the
// integer range, a NaN result, 0 to a power and a shift by 0.
TEST(NumericFunctions, OutOfRangeNaNZeroPowerAndZeroShift) {
    const Case kCases[] = {
        {"abs", {I(kMinI64)}, Read::LLong, true},
        {"square", {I(i64{1} << 32)}, Read::LLong, true},
        {"square", {I(-3037000500)}, Read::LLong, true},
        {"ceil", {D(1e30)}, Read::LLong, false, kMaxI64},
        {"ceil", {D(1e30)}, Read::Long, false, kMaxI32},
        {"floor", {D(-1e30)}, Read::LLong, false, kMinI64},
        {"sqrt", {D(1e300)}, Read::Long, false, kMaxI32},
        {"pow", {I(-8), D(1.0 / 3)}, Read::Double, true},
        {"pow", {I(-8), D(1.0 / 3)}, Read::LLong, true},
        {"pow", {I(0), I(2)}, Read::Double, false, 0, 0.0},
        {"pow", {I(0), I(0)}, Read::Double, false, 0, 1.0},
        {"pow", {I(0), I(-1)}, Read::Double, true},
        {"<<", {I(1), I(0)}, Read::LLong, false, 1},
        {">>", {I(-5), I(0)}, Read::Long, false, -5},
    };
    for (const Case& c : kCases) Check(c);
    // Infinities stay.
    smart_ptr<ENode_Func> exp = MakeFunction("exp", Args({Int(1000)}));
    EXPECT_TRUE(std::isinf(exp->get_Double(0)));
    EXPECT_FALSE(exp->get_IsNull());
}

TEST(NumericFunctions, ResultTypesAndTexts) {
    struct TypeCase {
        const char* function;
        std::vector<smart_ptr<I_ENode>> args;
        i32 type;
        const char* text;
    };
    const TypeCase kCases[] = {
        {"abs", {Int(-1)}, kExpr_INT, "1"},
        {"abs", {Dbl(-1.5)}, kExpr_DOUBLE, "1.5"},
        {"ceil", {Dbl(1.2)}, kExpr_INT, "2"},
        {"floor", {Dbl(-1.2)}, kExpr_INT, "-2"},
        {"round", {Int(3)}, kExpr_DOUBLE, "3"},
        {"bit_count", {Int(7)}, kExpr_INT, "3"},
        {"sqrt", {Int(-1)}, kExpr_DOUBLE, ""},
    };
    for (const TypeCase& c : kCases) {
        smart_ptr<FuncArgs> args(new FuncArgs());
        for (const smart_ptr<I_ENode>& a : c.args) args->AddItem(a.get());
        smart_ptr<ENode_Func> node = MakeFunction(c.function, args);
        EXPECT_EQ(node->get_Type(), c.type) << c.function;
        EXPECT_EQ(Narrow(node->get_String(0, -1)), c.text) << c.function;
        char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
        char16_t* end = node->get_String(0, buffer, 1);
        if (*c.text) {
            ASSERT_EQ(end, buffer + 1) << c.function;
            EXPECT_EQ(buffer[1], 0);
        } else {
            EXPECT_EQ(end, nullptr) << c.function;
        }
    }
}

TEST(NumericFunctions, ValueTypeNamesTheArgumentsField) {
    smart_ptr<I_Field> longField(new TestField(kTypeLong, nullptr));
    smart_ptr<I_ENode> column(new TestColumn({1.0}, 1, kExpr_INT, longField.get()));
    smart_ptr<ENode_Func> type = MakeFunction("value_type", Args({column}));
    EXPECT_EQ(type->get_LLong(0), 8);
    EXPECT_FALSE(type->get_IsNull());
    // Through a function: the one field its non-constant arguments read, found at preparation.
    smart_ptr<ENode_Func> overAbs =
        MakeFunction("value_type", Args({smart_ptr<I_ENode>(MakeFunction("pow", Args({column, Int(2)})).get())}));
    Prepare(*overAbs);
    EXPECT_EQ(overAbs->get_Long(0), 8);

    smart_ptr<I_Value> holder(internal::CreateValue(kTypeVariant, 1));
    smart_ptr<I_Field> variantField(new TestField(kTypeVariant, holder));
    smart_ptr<I_ENode> variantColumn(new TestColumn({1.0}, 1, kExpr_VARIANT, variantField.get()));
    smart_ptr<ENode_Func> ofVariant = MakeFunction("value_type", Args({variantColumn}));
    holder->put_IsNull(true);
    EXPECT_EQ(ofVariant->get_LLong(0), kTypeVariant);
    smart_ptr<I_Value> inner(internal::CreateValue(kTypeDouble, 1));
    inner->put_Double(2.5);
    inner->put_IsNull(false);
    QueryInterfacePtr<I_ValueVariant>(holder, iid::I_ValueVariant)->put_VariantValue(smart_ptr<const I_Value>(inner.get()));
    holder->put_IsNull(false);
    EXPECT_EQ(ofVariant->get_LLong(0), kTypeDouble);
}

TEST(NumericFunctions, PreparedCallAndItsCloneReadTheSame) {
    smart_ptr<ENode_Func> power = MakeFunction("Power", Args({Int(2), Int(10)}));
    Prepare(*power);
    EXPECT_EQ(power->get_Double(0), 1024.0);
    EXPECT_EQ(Narrow(power->get_String(0, -1)), "1024");
    smart_ptr<I_ENode> copy = static_cast<I_ENode&>(*power).Clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), static_cast<I_ENode*>(power.get()));
    EXPECT_EQ(copy->get_Double(0), 1024.0);
    EXPECT_EQ(Narrow(copy->get_String(0, -1)), "1024");
    EXPECT_STREQ(dynamic_cast<ENode_Func&>(*copy).get_DisplayName(), "power");
}

}  // namespace
}  // namespace brik
