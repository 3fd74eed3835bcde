#include "Nodes/Functions/ENode_Func_Conditional.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Nodes/Functions/ENode_Func_String.h"

namespace brik {

namespace {

bool SameUnits(const char16_t* a, const char16_t* aEnd, const char16_t* b, const char16_t* bEnd) {
    return aEnd - a == bEnd - b && std::equal(a, aEnd, b);
}

// One reading of node; isNull takes its null flag.
template <class Read>
auto TakeRead(I_ENode* node, bool& isNull, Read read) -> decltype(read(node)) {
    auto value = read(node);
    isNull = node->get_IsNull();
    return value;
}

// The reading of first, or of second when first reads NULL.
template <class Read>
auto FirstOrSecond(I_ENode* first, I_ENode* second, bool& isNull, Read read) -> decltype(read(first)) {
    auto value = TakeRead(first, isNull, read);
    return isNull ? TakeRead(second, isNull, read) : value;
}

}  // namespace

i32 BindArgument(smart_ptr<I_ENode>& argument, Environment& env) {
    if (!argument) return kExpr_NULL;
    if (smart_ptr<I_ENode> replacement = argument->Preprocess(env)) argument = replacement;
    return argument->get_Type();
}

// ---- IF

ENode_Func_If::ENode_Func_If(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> expr1, smart_ptr<I_ENode> expr2)
    : ENode_Func(std::move(condition), std::move(expr1), std::move(expr2)) {
    Describe(*this, "IF", ArgCountWord(3, 3), "expr1,expr2,expr3",
             "if (TRUE, expr1, expr2) => expr1;\tif (FALSE, expr1, expr2) => expr2", kFuncCat_FlowControl);
}

I_ENode* ENode_Func_If::Choose(REC_ID record) {
    const i64 truth = Arg(0)->get_LLong(record);
    return Arg(0)->get_IsNull() || truth == 0 ? Arg(2) : Arg(1);
}

i32 ENode_Func_If::get_Long(REC_ID record) {
    // The 32-bit reading takes the condition's 32-bit value and not its null flag.
    I_ENode* branch = Arg(0)->get_Long(record) != 0 ? Arg(1) : Arg(2);
    return TakeRead(branch, mIsNull, [record](I_ENode* node) { return node->get_Long(record); });
}

i64 ENode_Func_If::get_LLong(REC_ID record) {
    return TakeRead(Choose(record), mIsNull, [record](I_ENode* node) { return node->get_LLong(record); });
}

double ENode_Func_If::get_Double(REC_ID record) {
    return TakeRead(Choose(record), mIsNull, [record](I_ENode* node) { return node->get_Double(record); });
}

char16_t* ENode_Func_If::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return TakeRead(Choose(record), mIsNull,
                    [record, buffer, maxChars](I_ENode* node) { return node->get_String(record, buffer, maxChars); });
}

String ENode_Func_If::get_String(REC_ID record, i32 maxChars) {
    return TakeRead(Choose(record), mIsNull,
                    [record, maxChars](I_ENode* node) { return node->get_String(record, maxChars); });
}

void ENode_Func_If::CalcLengthClass() {
    mLengthClass = IsTextClass(Arg(0)) || IsTextClass(Arg(1)) || IsTextClass(Arg(2)) ? kLength_Variable : kLength_Fixed;
}

u32 ENode_Func_If::CalcStringLength(REC_ID record) {
    u32 most = 0;
    for (u16 i = 0; i < mArgCount; ++i) most = std::max(most, Arg(i)->get_StringLength(record));
    return most;
}

// ---- IFNULL

ENode_Func_IfNull::ENode_Func_IfNull() {
    Describe(*this, "IFNULL", ArgCountWord(2, 2), "expr1,expr2",
             "If expr1 is not NULL, IFNULL() returns expr1, else it returns expr2. IFNULL() returns a numeric or "
             "string value, depending on the context in which it is used.",
             kFuncCat_Service);
}

i32 ENode_Func_IfNull::get_Long(REC_ID record) {
    return FirstOrSecond(Arg(0), Arg(1), mIsNull, [record](I_ENode* node) { return node->get_Long(record); });
}

i64 ENode_Func_IfNull::get_LLong(REC_ID record) {
    return FirstOrSecond(Arg(0), Arg(1), mIsNull, [record](I_ENode* node) { return node->get_LLong(record); });
}

double ENode_Func_IfNull::get_Double(REC_ID record) {
    return FirstOrSecond(Arg(0), Arg(1), mIsNull, [record](I_ENode* node) { return node->get_Double(record); });
}

char16_t* ENode_Func_IfNull::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return FirstOrSecond(Arg(0), Arg(1), mIsNull, [record, buffer, maxChars](I_ENode* node) {
        return node->get_String(record, buffer, maxChars);
    });
}

String ENode_Func_IfNull::get_String(REC_ID record, i32 maxChars) {
    return FirstOrSecond(Arg(0), Arg(1), mIsNull,
                         [record, maxChars](I_ENode* node) { return node->get_String(record, maxChars); });
}

void ENode_Func_IfNull::CalcLengthClass() {
    mLengthClass = mArgCount == 2 && (IsTextClass(Arg(0)) || IsTextClass(Arg(1))) ? kLength_Variable : kLength_Fixed;
}

u32 ENode_Func_IfNull::CalcStringLength(REC_ID record) {
    u32 most = 0;
    for (u16 i = 0; i < mArgCount; ++i) most = std::max(most, Arg(i)->get_StringLength(record));
    return most;
}

// ---- NULLIF

ENode_Func_NullIf::ENode_Func_NullIf(smart_ptr<I_ENode> expr1, smart_ptr<I_ENode> expr2)
    : ENode_Func(std::move(expr1), std::move(expr2)) {
    Describe(*this, "NullIF", ArgCountWord(2, 2), "arg_condition, arg_value_on_true", "", kFuncCat_Service);
}

template <class Read>
auto ENode_Func_NullIf::Pick(Read read) -> decltype(read(Arg(0))) {
    using Value = decltype(read(Arg(0)));
    // Both are read, expr1 first.
    const Value first = read(Arg(0));
    const bool firstNull = Arg(0)->get_IsNull();
    const Value second = read(Arg(1));
    const bool secondNull = Arg(1)->get_IsNull();
    mIsNull = firstNull || secondNull || first == second;
    return mIsNull ? Value() : first;
}

i32 ENode_Func_NullIf::get_Long(REC_ID record) {
    return Pick([record](I_ENode* node) { return node->get_Long(record); });
}

i64 ENode_Func_NullIf::get_LLong(REC_ID record) {
    return Pick([record](I_ENode* node) { return node->get_LLong(record); });
}

double ENode_Func_NullIf::get_Double(REC_ID record) {
    // NaN == NaN is false: unordered values count as different.
    return Pick([record](I_ENode* node) { return node->get_Double(record); });
}

String ENode_Func_NullIf::get_String(REC_ID record, i32 maxChars) {
    // Whole texts are compared: two texts that differ only past the limit are not equal.
    const String first = Arg(0)->get_String(record, -1);
    const bool firstNull = Arg(0)->get_IsNull();
    const String second = Arg(1)->get_String(record, -1);
    const bool secondNull = Arg(1)->get_IsNull();
    mIsNull = firstNull || secondNull || first.compare(second) == 0;
    return mIsNull ? String() : CutText(first, maxChars);
}

char16_t* ENode_Func_NullIf::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    // Each argument is read whole (its maximum length), then expr1 is cut to the caller's room.
    const String first = Arg(0)->get_String(record, -1);
    const bool firstNull = Arg(0)->get_IsNull();
    const String second = Arg(1)->get_String(record, -1);
    const bool secondNull = Arg(1)->get_IsNull();
    const char16_t* a = first.c_str() ? first.c_str() : u"";
    const char16_t* b = second.c_str() ? second.c_str() : u"";
    mIsNull = firstNull || secondNull ||
              SameUnits(a, a + first.length(), b, b + second.length());
    return CopyTextOut(first, mIsNull, buffer, maxChars);
}

void ENode_Func_NullIf::CalcLengthClass() {
    mLengthClass = IsTextClass(Arg(0)) || IsTextClass(Arg(1)) ? kLength_Variable : kLength_Fixed;
}

u32 ENode_Func_NullIf::CalcStringLength(REC_ID record) {
    return std::max(Arg(0)->get_StringLength(record), Arg(1)->get_StringLength(record));
}

smart_ptr<I_ENode> ENode_Func_NullIf::Preprocess_alg(Environment& env) {
    const i32 first = BindArgument(mArgs[0], env);
    const i32 second = BindArgument(mArgs[1], env);
    // A NULL literal on either side fixes nothing: the node takes the first kind that is not 0.
    if (first != kExpr_NULL && second != kExpr_NULL && first != kExpr_ENUM && first != second)
        throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mDisplayName, std::string("2"));
    mType = first != kExpr_NULL ? first : second;
    return nullptr;
}

// ---- COALESCE

ENode_Func_Coalesce::ENode_Func_Coalesce(smart_ptr<FuncArgs> arguments) : ENode_Func(std::move(arguments)) {
    Describe(*this, "Coalesce", ArgCountWord(2, 0xFFFF), "arg1, arg2 [, ... , argN]", "", kFuncCat_Service);
}

template <class Read>
auto ENode_Func_Coalesce::First(Read read) -> decltype(read(Arg(0))) {
    using Value = decltype(read(Arg(0)));
    for (u16 i = 0; i < mArgCount; ++i) {
        Value value = read(Arg(i));
        if (!Arg(i)->get_IsNull()) {
            mIsNull = false;
            return value;
        }
    }
    mIsNull = true;
    return Value();
}

i32 ENode_Func_Coalesce::get_Long(REC_ID record) {
    return First([record](I_ENode* node) { return node->get_Long(record); });
}

i64 ENode_Func_Coalesce::get_LLong(REC_ID record) {
    return First([record](I_ENode* node) { return node->get_LLong(record); });
}

double ENode_Func_Coalesce::get_Double(REC_ID record) {
    return First([record](I_ENode* node) { return node->get_Double(record); });
}

char16_t* ENode_Func_Coalesce::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return First([record, buffer, maxChars](I_ENode* node) { return node->get_String(record, buffer, maxChars); });
}

String ENode_Func_Coalesce::get_String(REC_ID record, i32 maxChars) {
    return First([record, maxChars](I_ENode* node) { return node->get_String(record, maxChars); });
}

void ENode_Func_Coalesce::CalcLengthClass() {
    mLengthClass = kLength_Fixed;
    for (u16 i = 0; i < mArgCount; ++i)
        if (IsTextClass(Arg(i))) mLengthClass = kLength_Variable;
}

u32 ENode_Func_Coalesce::CalcStringLength(REC_ID record) {
    u32 most = 0;
    for (u16 i = 0; i < mArgCount; ++i) most = std::max(most, Arg(i)->get_StringLength(record));
    return most;
}

smart_ptr<I_ENode> ENode_Func_Coalesce::Preprocess_alg(Environment& env) {
    if (mArgCount < mMinArgs) throw xMethodError(ERR_METHOD_PARAMS_TOO_FEW, mDisplayName, std::to_string(mMinArgs));
    i32 kind = kExpr_NULL;
    for (u16 i = 0; i < mArgCount; ++i) {
        const i32 mine = BindArgument(mArgs[i], env);
        if (mine == kExpr_NULL) continue;
        // The first kind that is not NULL fixes the node's; ENUM first accepts any.
        if (kind == kExpr_NULL) {
            kind = mine;
        } else if (kind != kExpr_ENUM && mine != kind) {
            throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mDisplayName, std::to_string(i));
        }
    }
    mType = kind;
    return nullptr;
}

void RegisterConditionalFunctions(FunctionRegistry& registry) {
    FuncFactory factory = [] { return static_cast<ENode_Func*>(new ENode_Func_IfNull); };
    RegisterFunc(String("ifnull"), factory, registry);
    RegisterFunc(String("isnull"), factory, registry);
}

}  // namespace brik
