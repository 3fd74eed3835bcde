// Random rows (10% NULL) of INT, DOUBLE and STRING operands through random condition trees that
// mix comparisons, IS NULL, BETWEEN, IN, LIKE, ILIKE, REGEX and expressions under NOT, AND, OR and
// the IS tests; every record's truth must equal that of a three-valued evaluator written here.
#include "PredicateTestKit.h"

#include <cctype>
#include <functional>
#include <random>

#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Between.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_In.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Like.h"
#include "Streams/Streams.h"

namespace brik::predtest::endtoend {

namespace e2e {

constexpr i32 T = kTruth_True;
constexpr i32 F = kTruth_False;
constexpr i32 U = kTruth_Unknown;
constexpr size_t kRows = 400;

i32 And3(i32 a, i32 b) { return a == F || b == F ? F : a == U || b == U ? U : T; }
i32 Or3(i32 a, i32 b) { return a == T || b == T ? T : a == U || b == U ? U : F; }
i32 Not3(i32 a) { return a == U ? U : a == T ? F : T; }

// One operand value: a number (INT or DOUBLE) or a text, or NULL.
struct Value {
    bool isNull = true;
    double number = 0;
    std::string text;
};

using Reference = std::function<i32(size_t row)>;
using ValueOf = std::function<Value(size_t row)>;

struct Built {
    smart_ptr<I_ENode> node;
    Reference truth;
};

struct Operand {
    smart_ptr<I_ENode> node;
    ValueOf value;
    bool isText;
};

// -1, 0, 1 for less, equal, greater.
int Order(const Value& a, const Value& b, bool text) {
    if (text) return a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

i32 Compare(const Value& a, const Value& b, u32 op, bool text) {
    if (a.isNull || b.isNull) return U;
    const int order = Order(a, b, text);
    bool holds = false;
    switch (op) {
        case kPred_Less: holds = order < 0; break;
        case kPred_LessEqual: holds = order <= 0; break;
        case kPred_NotEqual: holds = order != 0; break;
        case kPred_GreaterEqual: holds = order >= 0; break;
        case kPred_Greater: holds = order > 0; break;
        default: holds = order == 0; break;
    }
    return holds ? T : F;
}

// The few regular expressions the trees use, each by its plain meaning.
bool RegexHolds(const std::string& pattern, const std::string& text) {
    const bool hasC = text.find('c') != std::string::npos;
    if (pattern == "^a") return !text.empty() && text.front() == 'a';
    if (pattern == "b$") return !text.empty() && text.back() == 'b';
    if (pattern == "a.") return text.find('a') != std::string::npos && text.find('a') + 1 < text.size();
    if (pattern == "c") return hasC;
    if (pattern == "^$") return text.empty();
    if (pattern == "ab|c") return text.find("ab") != std::string::npos || hasC;
    ADD_FAILURE() << "no reference for " << pattern;
    return false;
}

// '%' any run, '_' one character; no escapes in the generated patterns.
bool LikeMatch(const std::string& text, size_t t, const std::string& pattern, size_t p) {
    if (p == pattern.size()) return t == text.size();
    if (pattern[p] == '%') {
        for (size_t k = t; k <= text.size(); ++k)
            if (LikeMatch(text, k, pattern, p + 1)) return true;
        return false;
    }
    if (t == text.size()) return false;
    return (pattern[p] == '_' || pattern[p] == text[t]) && LikeMatch(text, t + 1, pattern, p + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class Generator {
  public:
    explicit Generator(u32 seed) : mRandom(seed) {
        const char* const texts[] = {"", "a", "ab", "abc", "b", "ba", "c"};
        std::vector<Cell> ints, doubles, strings;
        for (size_t r = 0; r < kRows; ++r) {
            Value i, d, s;
            if (Chance(10) == false) i = Number(static_cast<double>(Pick(-5, 5)));
            if (Chance(10) == false) d = Number(Pick(-10, 10) * 0.5);
            if (Chance(10) == false) s = Text(texts[Pick(0, 6)]);
            mInts.push_back(i);
            mDoubles.push_back(d);
            mTexts.push_back(s);
            ints.push_back(i.isNull ? IntCell(std::nullopt) : IntCell(static_cast<i64>(i.number)));
            doubles.push_back(d.isNull ? DoubleCell(std::nullopt) : DoubleCell(d.number));
            strings.push_back(s.isNull ? TextCell(std::nullopt) : TextCell(s.text));
        }
        mIntNode = OperandPtr(new TestOperand(kExpr_INT, std::move(ints)));
        mDoubleNode = OperandPtr(new TestOperand(kExpr_DOUBLE, std::move(doubles)));
        mTextNode = OperandPtr(new TestOperand(kExpr_STRING, std::move(strings)));
    }

    Built Tree(int depth) {
        if (depth == 0 || Chance(25)) return Leaf();
        switch (Pick(0, 3)) {
            case 0: {
                Built child = Tree(depth - 1);
                Reference inner = child.truth;
                return {smart_ptr<I_ENode>(new ENode_Pred_Not(child.node)), [inner](size_t r) { return Not3(inner(r)); }};
            }
            case 1:
            case 2: {
                const bool isAnd = Pick(0, 1) == 0;
                const int count = Pick(2, 3);
                smart_ptr<FuncArgs> children(new FuncArgs(static_cast<u32>(count)));
                std::vector<Reference> parts;
                for (int k = 0; k < count; ++k) {
                    Built child = Tree(depth - 1);
                    children->AddItem(child.node.get());
                    parts.push_back(child.truth);
                }
                smart_ptr<I_ENode> node = isAnd ? smart_ptr<I_ENode>(new ENode_Pred_And(children))
                                                : smart_ptr<I_ENode>(new ENode_Pred_Or(children));
                return {node, [parts, isAnd](size_t r) {
                            i32 truth = isAnd ? T : F;
                            for (const Reference& part : parts) truth = isAnd ? And3(truth, part(r)) : Or3(truth, part(r));
                            return truth;
                        }};
            }
            default: {
                Built tested = Tree(depth - 1);
                const i32 side = Pick(0, 2);
                const bool negated = Pick(0, 1) == 1;
                smart_ptr<ENode_Pred> truth(new ENode_Truth_Value(side));
                if (negated) truth = smart_ptr<ENode_Pred>(new ENode_Pred_Not(truth));
                smart_ptr<ENode_Pred> predicate(AsPredicate(tested.node.get()));
                Reference inner = tested.truth;
                return {smart_ptr<I_ENode>(new ENode_Pred_Test(predicate, truth)), [inner, side, negated](size_t r) {
                            const bool is = inner(r) == side;
                            return (negated ? !is : is) ? T : F;
                        }};
            }
        }
    }

  private:
    Built PatternLeaf() {
        static const char* const likes[] = {"a%", "%b", "_", "%", "", "a_", "%a%", "_b%", "A%", "%B"};
        static const char* const regexes[] = {"^a", "b$", "a.", "c", "^$", "ab|c"};
        const int kind = Pick(0, 2);
        const bool isNot = Pick(0, 1) == 1;
        const std::string pattern = kind == 2 ? regexes[Pick(0, 5)] : likes[Pick(0, 9)];
        Operand x = TextColumn();
        smart_ptr<I_ENode> node;
        if (kind == 0) node = smart_ptr<I_ENode>(new ENode_Pred_Like(x.node, Str(pattern.c_str()), nullptr, isNot));
        if (kind == 1) node = smart_ptr<I_ENode>(new ENode_Pred_ILike(x.node, Str(pattern.c_str()), nullptr, isNot));
        if (kind == 2) node = smart_ptr<I_ENode>(new ENode_Pred_RegEx(x.node, Str(pattern.c_str()), isNot));
        ValueOf v = x.value;
        return {node, [v, kind, pattern, isNot](size_t r) {
                    const Value value = v(r);
                    if (value.isNull) return U;
                    bool holds;
                    if (kind == 2) holds = RegexHolds(pattern, value.text);
                    else if (kind == 1) holds = LikeMatch(Lower(value.text), 0, Lower(pattern), 0);
                    else holds = LikeMatch(value.text, 0, pattern, 0);
                    return holds != isNot ? T : F;
                }};
    }

    Built Leaf() {
        switch (Pick(0, 6)) {
            case 6: return PatternLeaf();
            case 0:
            case 1: return ComparisonLeaf();
            case 2: {
                Operand x = AnyColumn();
                const bool isNot = Pick(0, 1) == 1;
                ValueOf value = x.value;
                return {smart_ptr<I_ENode>(new ENode_Pred_IsNull(x.node, isNot)),
                        [value, isNot](size_t r) { return value(r).isNull != isNot ? T : F; }};
            }
            case 3: {
                Operand x = NumberColumn();
                Operand low = NumberConstant(), high = NumberConstant();
                const bool isNot = Pick(0, 1) == 1;
                ValueOf v = x.value, lo = low.value, hi = high.value;
                return {smart_ptr<I_ENode>(new ENode_Pred_Between(x.node, low.node, high.node, isNot)),
                        [v, lo, hi, isNot](size_t r) {
                            const i32 inside = And3(Compare(v(r), lo(r), kPred_GreaterEqual, false),
                                                    Compare(v(r), hi(r), kPred_LessEqual, false));
                            return isNot ? Not3(inside) : inside;
                        }};
            }
            case 4: {
                const bool text = Pick(0, 2) == 0;
                Operand x = text ? TextColumn() : NumberColumn();
                const int count = Pick(1, 4);
                smart_ptr<FuncArgs> items(new FuncArgs(static_cast<u32>(count)));
                std::vector<ValueOf> itemValues;
                for (int k = 0; k < count; ++k) {
                    Operand item = text ? TextConstant() : NumberConstant();
                    items->AddItem(item.node.get());
                    itemValues.push_back(item.value);
                }
                const bool isNot = Pick(0, 1) == 1;
                ValueOf v = x.value;
                return {smart_ptr<I_ENode>(new ENode_Pred_In(x.node, items, isNot)),
                        [v, itemValues, isNot, text](size_t r) {
                            i32 any = F;
                            for (const ValueOf& item : itemValues) any = Or3(any, Compare(v(r), item(r), kPred_Equal, text));
                            return isNot ? Not3(any) : any;
                        }};
            }
            default: {
                ValueOf value = Column(mInts);
                return {smart_ptr<I_ENode>(new ENode_Pred_Expr(mIntNode)), [value](size_t r) {
                            const Value v = value(r);
                            return v.isNull ? U : v.number != 0 ? T : F;
                        }};
            }
        }
    }

    Built ComparisonLeaf() {
        const bool text = Pick(0, 2) == 0;
        Operand left = text ? TextColumn() : NumberColumn();
        Operand right = text ? (Pick(0, 1) == 0 ? TextColumn() : TextConstant())
                             : (Pick(0, 1) == 0 ? NumberColumn() : NumberConstant());
        if (Pick(0, 1) == 0) std::swap(left, right);
        const u32 op = static_cast<u32>(Pick(kPred_Less, kPred_Equal));
        smart_ptr<ENode_Pred> node = CreateComparisonPredicate(left.node, right.node, op, false);
        ValueOf a = left.value, b = right.value;
        return {node, [a, b, op, text](size_t r) { return Compare(a(r), b(r), op, text); }};
    }

    Operand AnyColumn() {
        switch (Pick(0, 2)) {
            case 0: return {mIntNode, Column(mInts), false};
            case 1: return {mDoubleNode, Column(mDoubles), false};
            default: return {mTextNode, Column(mTexts), true};
        }
    }
    Operand NumberColumn() {
        return Pick(0, 1) == 0 ? Operand{mIntNode, Column(mInts), false} : Operand{mDoubleNode, Column(mDoubles), false};
    }
    Operand TextColumn() { return {mTextNode, Column(mTexts), true}; }
    // Constants stand for literals, 10% the NULL literal (which no comparison may be prepared over).
    Operand NumberConstant() {
        if (Chance(10)) return {NullInt(), Fixed(Value{}), false};
        if (Pick(0, 1) == 0) {
            const i64 n = Pick(-5, 5);
            return {Int(n), Fixed(Number(static_cast<double>(n))), false};
        }
        const double d = Pick(-10, 10) * 0.5;
        return {Dbl(d), Fixed(Number(d)), false};
    }
    Operand TextConstant() {
        const char* const texts[] = {"", "a", "ab", "b", "c"};
        if (Chance(10)) return {TextOperand({std::nullopt}), Fixed(Value{}), true};
        const char* text = texts[Pick(0, 4)];
        return {Str(text), Fixed(Text(text)), true};
    }
    static smart_ptr<I_ENode> NullInt() { return IntOperand({std::nullopt}); }

    static ValueOf Column(const std::vector<Value>& values) {
        return [&values](size_t r) { return values[r]; };
    }
    static ValueOf Fixed(Value value) {
        return [value](size_t) { return value; };
    }
    static Value Number(double n) { return Value{false, n, {}}; }
    static Value Text(const char* t) { return Value{false, 0, t}; }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }

    std::mt19937 mRandom;
    std::vector<Value> mInts, mDoubles, mTexts;
    OperandPtr mIntNode, mDoubleNode, mTextNode;
};

}  // namespace e2e

std::string DumpOf(I_ENode& node) {
    String text;
    String_Stream stream(&text);
    if (auto* asNode = QueryInterfaceAs<I_Node>(&node, iid::I_Node)) asNode->Dump(stream);
    return Narrow(text);
}

TEST(PredEndToEnd, RandomTreesAgreeWithThreeValuedReference) {
    e2e::Generator generator(20261217);
    int trees = 0;
    for (int t = 0; t < 300; ++t) {
        e2e::Built built = generator.Tree(4);
        smart_ptr<I_ENode> tree = Prepared(built.node);
        int mismatches = 0;
        for (size_t r = 0; r < e2e::kRows && mismatches < 3; ++r) {
            const i32 expected = built.truth(r);
            const i32 actual = Truth(*tree, static_cast<REC_ID>(r));
            if (actual != expected) {
                ++mismatches;
                ADD_FAILURE() << "tree " << t << " record " << r << ": " << TruthName(actual) << " instead of "
                              << TruthName(expected) << "\n" << DumpOf(*tree);
            }
        }
        ++trees;
        if (mismatches) break;
    }
    EXPECT_EQ(trees, 300);
}

}  // namespace brik::predtest::endtoend
