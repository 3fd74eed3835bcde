#include "Nodes/Functions/ENode_Func.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Localization/I_Collator.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Sets/I_Set.h"
#include "Streams/I_Stream.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

// Row: the type so far; column: the next argument's type.
constexpr i8 kPromotion[12][12] = {
    /* NULL     */ {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    /* INT      */ {1, 1, 2, 3, 4, 5, 6, 1, 1, 9, 10, 11},
    /* DOUBLE   */ {2, 2, 2, 3, 4, 5, 6, 2, 2, 9, 10, 11},
    /* STRING   */ {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 10, 11},
    /* DATETIME */ {4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 10, 11},
    /* DATE     */ {5, 5, 5, 3, 4, 5, 4, 5, 5, 5, 10, 11},
    /* TIME     */ {6, 6, 6, 3, 4, 4, 6, 6, 6, 6, 10, 11},
    /* POINTER  */ {7, 1, 2, 3, 4, 5, 6, 7, 7, 9, 10, 11},
    /* ENUM     */ {8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    /* MONEY    */ {9, 9, 9, 3, 4, 5, 6, 9, 9, 9, 10, 11},
    /* ARRAY    */ {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 11},
    /* VARIANT  */ {11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11},
};

smart_ptr<I_ENode> Placeholder() { return smart_ptr<I_ENode>(new ENode(kNode_General)); }

smart_ptr<I_ENode> OrPlaceholder(smart_ptr<I_ENode> node) { return node ? node : Placeholder(); }

smart_ptr<I_Value> NewNullable(u32 type) { return smart_ptr<I_Value>(internal::CreateValue(type, 1)); }

void PutText(I_OStream& out, const char* text) { out.put(text, -1); }

}  // namespace

String FunctionCategoryText(u32 category) {
    static const char* const kTexts[] = {"",
                                         "Aggregation functions",
                                         "Bitwise functions",
                                         "DateTime functions",
                                         "FlowControl functions",
                                         "Link functions",
                                         "List functions",
                                         "Numeric functions",
                                         "Operators",
                                         "Predicates",
                                         "Service functions",
                                         "String functions",
                                         "Trigonometry functions",
                                         "",
                                         "JSON functions",
                                         "Array functions",
                                         "Window functions",
                                         "Extension aggregation functions"};
    if (category >= sizeof kTexts / sizeof kTexts[0]) return String();
    return String(kTexts[category]);
}

i32 PromoteResultType(i32 soFar, i32 next) {
    // A pair outside the table counts as INT.
    if (soFar < 0 || soFar > 11 || next < 0 || next > 11) return kExpr_INT;
    return kPromotion[soFar][next];
}

ENode_Func::ENode_Func() : ENode(kNode_Func) {}

ENode_Func::ENode_Func(smart_ptr<I_ENode> first) : ENode(kNode_Func) {
    ResizeArgs(1);
    mArgs[0] = OrPlaceholder(std::move(first));
    mArgCount = 1;
}

ENode_Func::ENode_Func(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second) : ENode(kNode_Func) {
    ResizeArgs(2);
    mArgs[0] = OrPlaceholder(std::move(first));
    mArgs[1] = OrPlaceholder(std::move(second));
    mArgCount = 2;
}

ENode_Func::ENode_Func(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second, smart_ptr<I_ENode> third)
    : ENode(kNode_Func) {
    ResizeArgs(3);
    mArgs[0] = OrPlaceholder(std::move(first));
    mArgs[1] = OrPlaceholder(std::move(second));
    mArgs[2] = OrPlaceholder(std::move(third));
    mArgCount = 3;
}

ENode_Func::ENode_Func(smart_ptr<FuncArgs> arguments) : ENode(kNode_Func) { SetArguments(std::move(arguments)); }

ENode_Func::ENode_Func(const ENode_Func& other)
    : I_Unknown(),
      ENode(other),
      mArgCount(other.mArgCount),
      mName(other.mName),
      mDisplayName(other.mDisplayName),
      mCategory(other.mCategory),
      mResultTypeText(other.mResultTypeText),
      mHelpText(other.mHelpText),
      mMinArgs(other.mMinArgs),
      mMaxArgs(other.mMaxArgs),
      mArgumentsText(other.mArgumentsText),
      mElementType(other.mElementType),
      mArraySize(other.mArraySize) {
    ResizeArgs(mArgCount);
    // One run over all operands, so an operand held twice is copied once even when this node is
    // copied on its own rather than through I_ENode::Clone.
    NodeCloneRun run;
    for (u16 i = 0; i < mArgCount; ++i) mArgs[i] = CloneShared<I_ENode>(other.mArgs[i].get());
}

ENode_Func::~ENode_Func() = default;

void ENode_Func::ResizeArgs(u16 capacity) {
    auto slots = std::make_unique<smart_ptr<I_ENode>[]>(capacity);
    if (mArgs)
        for (u16 i = 0; i < std::min(mArgCount, capacity); ++i) slots[i] = std::move(mArgs[i]);
    mArgs = std::move(slots);
    mArgCapacity = capacity;
}

String ENode_Func::NumberText(REC_ID record) {
    String text;
    if (get_Type() == kExpr_INT) {
        const i64 value = get_LLong(record);
        if (mIsNull) return String();
        text.setLLong(value);
    } else {
        const double value = get_Double(record);
        if (mIsNull) return String();
        text.setDouble(value);
    }
    return text;
}

void ENode_Func::put_ArgCountWord(u32 word) {
    mMinArgs = static_cast<u16>(word & 0xFFFFu);
    mMaxArgs = static_cast<u16>(word >> 16);
}

void ENode_Func::CheckArgCount(u32 count) const {
    if (count < mMinArgs) throw xMethodError(ERR_METHOD_PARAMS_TOO_FEW, mDisplayName, std::to_string(mMinArgs));
    if (count > mMaxArgs) throw xMethodError(ERR_METHOD_PARAMS_TOO_MUCH, mDisplayName, std::to_string(mMaxArgs));
}

void ENode_Func::TakeArguments(const FuncArgs& arguments) {
    const u16 count = static_cast<u16>(arguments.get_Count());
    mArgs.reset();
    mArgCount = 0;
    mArgCapacity = 0;
    ResizeArgs(count);
    for (u16 i = 0; i < count; ++i) mArgs[i] = OrPlaceholder(smart_ptr<I_ENode>(arguments[i]));
    mArgCount = count;
}

void ENode_Func::SetArguments(smart_ptr<FuncArgs> arguments) {
    mArgs.reset();
    mArgCount = 0;
    mArgCapacity = 0;
    const u32 count = arguments ? arguments->get_Count() : 0;
    // More than 65,535 arguments is as many too many as the greatest count allows.
    CheckArgCount(count > 0xFFFFu ? 0x10000u : count);
    if (arguments) TakeArguments(*arguments);
}

void ENode_Func::DumpLine(I_OStream& out) const {
    auto* self = const_cast<ENode_Func*>(this);
    const JoinIndex join = self->get_JoinIndex();
    out.WriteIndent();
    PutText(out, mDisplayName.c_str());
    PutText(out, " {join_index = ");
    switch (join.kind) {
        case JoinIndex::Kind::SingleTable:
            PutText(out, "(Kind::SingleTable) ");
            break;
        case JoinIndex::Kind::MultiTable:
            PutText(out, "(Kind::MultiTable) ");
            break;
        case JoinIndex::Kind::NoTable:
            PutText(out, "(Kind::NoTable) ");
            break;
    }
    PutDecimal(out, join.index);
    PutText(out, "}");
    out.put('\n');
}

void ENode_Func::Dump(I_OStream& out) const {
    DumpLine(out);
    out.IndentRight();
    for (u16 i = 0; i < mArgCount; ++i) {
        if (auto* node = QueryInterfaceAs<I_Node>(mArgs[i].get(), iid::I_Node)) node->Dump(out);
    }
    out.IndentLeft();
}

smart_ptr<I_Node> ENode_Func::Clone() const { return smart_ptr<I_Node>(new ENode_Func(*this)); }

i32 ENode_Func::get_Type() {
    if (mType == kExpr_NULL) ComputeResultType();
    return mType;
}

void ENode_Func::ComputeResultType() {
    i32 type = kExpr_NULL;
    for (u16 i = 0; i < mArgCount; ++i) {
        if (mArgs[i]) type = PromoteResultType(type, mArgs[i]->get_Type());
    }
    mType = type;
}

i32 ENode_Func::get_ItemType() { return static_cast<i32>(mElementType); }
u32 ENode_Func::get_ItemCount() { return mArraySize; }

i32 ENode_Func::get_Level() {
    i32 level = kConst;
    for (u16 i = 0; i < mArgCount; ++i) {
        if (mArgs[i]) level = std::min(level, mArgs[i]->get_Level());
    }
    return level;
}

bool ENode_Func::get_IsFunction() { return true; }

bool ENode_Func::get_UsesFields() {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i] && mArgs[i]->get_UsesFields()) return true;
    return false;
}

bool ENode_Func::get_IsLeaf() { return false; }
u32 ENode_Func::get_ChildCount() { return mArgCount; }

I_ENode* ENode_Func::get_Child(u32 position) {
    if (position == 0 || position > mArgCount) return nullptr;
    return mArgs[position - 1].get();
}

bool ENode_Func::get_HasAggregate() {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i] && mArgs[i]->get_HasAggregate()) return true;
    return false;
}

bool ENode_Func::get_HasWindowFunction() {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i] && mArgs[i]->get_HasWindowFunction()) return true;
    return false;
}

JoinIndex ENode_Func::get_JoinIndex() {
    JoinIndex taken;
    bool haveTaken = false;
    for (u16 i = 0; i < mArgCount; ++i) {
        if (!mArgs[i]) continue;
        const JoinIndex mine = mArgs[i]->get_JoinIndex();
        switch (mine.kind) {
            case JoinIndex::Kind::MultiTable:
                return {JoinIndex::Kind::MultiTable, 0};
            case JoinIndex::Kind::NoTable:
                break;
            case JoinIndex::Kind::SingleTable:
                if (!haveTaken) {
                    taken = mine;
                    haveTaken = true;
                } else if (taken.index != mine.index) {
                    return {JoinIndex::Kind::MultiTable, 0};
                }
                break;
        }
    }
    return haveTaken ? taken : JoinIndex{JoinIndex::Kind::NoTable, 0};
}

smart_ptr<I_Table> ENode_Func::get_Table() {
    smart_ptr<I_Table> answer;
    for (u16 i = 0; i < mArgCount; ++i) {
        if (!mArgs[i]) continue;
        smart_ptr<I_Table> table = mArgs[i]->get_Table();
        if (table && i > 0) {
            // A later argument keeps the table only by being constant.
            if (mArgs[i]->get_Level() != kConst) return nullptr;
            continue;
        }
        if (!answer) {
            answer = table;
        } else if (answer.get() != table.get()) {
            return nullptr;
        }
    }
    return answer;
}

void ENode_Func::EvaluateGroup(u32 first, u32 second) {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i]) mArgs[i]->EvaluateGroup(first, second);
}

void ENode_Func::put_GroupSet(smart_ptr<I_Set> set) {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i]) mArgs[i]->put_GroupSet(set);
}

void ENode_Func::put_SecondGroupSet(smart_ptr<I_Set> set) {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i]) mArgs[i]->put_SecondGroupSet(set);
}

void ENode_Func::put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i]) mArgs[i]->put_GroupValueAndSet(value, set);
}

void ENode_Func::put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i]) mArgs[i]->put_SecondGroupValueAndSet(value, set);
}

u32 ENode_Func::CalcStringLength(REC_ID record) {
    return mArgCount && mArgs[0] ? mArgs[0]->get_StringLength(record) : 0;
}

bool ENode_Func::get_IsDirty() {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i] && mArgs[i]->get_IsDirty()) return true;
    return false;
}

bool ENode_Func::UsesField(smart_ptr<I_Field> field) {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i] && mArgs[i]->UsesField(field)) return true;
    return false;
}

I_Field* ENode_Func::FindSingleField() {
    u16 i = 0;
    while (i < mArgCount && (!mArgs[i] || mArgs[i]->get_Level() == kConst)) ++i;
    if (i == mArgCount) return nullptr;
    mField = mArgs[i]->FindSingleField();
    for (++i; i < mArgCount; ++i) {
        if (!mArgs[i] || mArgs[i]->get_Level() == kConst) continue;
        if (mArgs[i]->FindSingleField() != mField) mField = nullptr;
    }
    return mField;
}

I_Collator* ENode_Func::get_Collator() {
    if (mCollator) return mCollator;
    u16 i = 0;
    for (; i < mArgCount; ++i) {
        if (!mArgs[i]) continue;
        if (I_Collator* collator = mArgs[i]->get_Collator()) {
            mCollator = collator;
            break;
        }
    }
    for (++i; i < mArgCount && mCollator; ++i) {
        if (!mArgs[i] || mArgs[i]->get_Level() == kConst) continue;
        I_Collator* other = mArgs[i]->get_Collator();
        if (other != mCollator && !(other && mCollator->IsEqual(other))) mCollator = nullptr;
    }
    return mCollator;
}

I_Field* ENode_Func::get_SingleField() { return mField; }

void ENode_Func::CollectSequences(smart_ptr<SequenceArray>& sequences) {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i]) mArgs[i]->CollectSequences(sequences);
}

smart_ptr<I_ENode> ENode_Func::Preprocess_alg(Environment& env) {
    CheckArgCount(mArgCount);
    for (u16 i = 0; i < mArgCount; ++i) {
        if (!mArgs[i]) continue;
        if (smart_ptr<I_ENode> replacement = mArgs[i]->Preprocess(env)) mArgs[i] = replacement;
    }
    FindSingleField();
    get_Collator();
    if (!mCollator) mCollator = env.mCollator;
    return nullptr;
}

void ENode_Func::RestoreField() {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i]) mArgs[i]->RestoreField();
}

bool ENode_Func::AreFieldsIn(smart_ptr<FieldArray> fields) {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i] && !mArgs[i]->AreFieldsIn(fields)) return false;
    return true;
}

void ENode_Func::CollectFields(smart_ptr<FieldArray> fields) {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i]) mArgs[i]->CollectFields(fields);
}

String ENode_Func::get_Description(i32 level) {
    String text;
    if (get_Level() >= level) return text;
    text = mName.isEmpty() ? String(mDisplayName.c_str()) : mName;
    for (u16 i = 0; i < mArgCount; ++i) {
        if (!mArgs[i]) continue;
        String inner = mArgs[i]->get_Description(level);
        if (inner.isEmpty()) continue;
        text += "::";
        text += inner;
        break;
    }
    return text;
}

u32 ENode_Func::IndexOfChild(smart_ptr<I_ENode> child) {
    for (u16 i = 0; i < mArgCount; ++i)
        if (mArgs[i].get() == child.get()) return static_cast<u32>(i) + 1;
    return 0;
}

void ENode_Func::RemoveChild(smart_ptr<I_ENode> child) {
    if (const u32 position = IndexOfChild(child)) RemoveChildAt(position);
}

void ENode_Func::RemoveChildAt(u32 position) {
    if (position == 0 || position > mArgCount) return;
    for (u32 i = position - 1; i + 1 < mArgCount; ++i) mArgs[i] = std::move(mArgs[i + 1]);
    mArgs[mArgCount - 1u] = nullptr;
    --mArgCount;
    mType = kExpr_NULL;
}

void ENode_Func::AddChild(smart_ptr<I_ENode> child) {
    if (mArgCount == 0xFFFF) throw xMethodError(ERR_METHOD_PARAMS_TOO_MUCH, mDisplayName, std::to_string(mMaxArgs));
    if (mArgCount == mArgCapacity) {
        const u32 room = mArgCount == 0 ? 3u : std::min<u32>(2u * mArgCount, 0xFFFFu);
        ResizeArgs(static_cast<u16>(room));
    }
    mArgs[mArgCount++] = std::move(child);
    mType = kExpr_NULL;
}

void ENode_Func::put_Child(u32 position, smart_ptr<I_ENode> child) {
    if (position == 0 || position > mArgCount) return;
    mArgs[position - 1] = std::move(child);
    mType = kExpr_NULL;
}

smart_ptr<I_Value> ENode_Func::get_Value() {
    smart_ptr<I_Value> value;
    switch (get_Type()) {
        case kExpr_INT: {
            const i64 number = get_LLong(0);
            value = NewNullable(kTypeLLong);
            if (value && !mIsNull) value->put_LLong(number);
            break;
        }
        case kExpr_DOUBLE:
        case kExpr_MONEY: {
            const double number = get_Double(0);
            value = NewNullable(get_Type() == kExpr_MONEY ? kTypeMoney : kTypeDouble);
            if (value && !mIsNull) value->put_Double(number);
            break;
        }
        case kExpr_STRING: {
            const String text = get_String(0, -1);
            value = smart_ptr<I_Value>(internal::CreateValue_String(1, text.length(), nullptr, false));
            if (value && !mIsNull) value->put_String(text);
            break;
        }
        case kExpr_DATETIME: {
            const i64 packed = get_LLong(0);
            value = NewNullable(kTypeDateTime);
            if (value && !mIsNull) value->put_LLong(packed);
            break;
        }
        case kExpr_DATE:
        case kExpr_TIME: {
            const i32 packed = get_Long(0);
            value = NewNullable(get_Type() == kExpr_DATE ? kTypeDate : kTypeTime);
            if (value && !mIsNull) value->put_ULong(static_cast<u32>(packed));
            break;
        }
        case kExpr_ARRAY: {
            smart_ptr<ENode_Array> array = get_Array(0);
            if (array && !mIsNull) return array->get_Value();
            value = NewNullable(kTypeArray);
            break;
        }
        case kExpr_VARIANT: {
            smart_ptr<I_ValueVariant> variant = get_Variant(0);
            if (variant && !mIsNull) return QueryInterfacePtr<I_Value>(variant, iid::I_Value);
            value = NewNullable(kTypeVariant);
            break;
        }
        default:
            return nullptr;
    }
    if (value && mIsNull) value->put_IsNull(true);
    else if (value) value->put_IsNull(false);
    return value;
}

smart_ptr<I_ENode> ENode_Func::MakeFoldedConstant() {
    switch (get_Type()) {
        case kExpr_INT: {
            const i64 number = get_LLong(0);
            smart_ptr<I_ENode> constant(new ENode_Int(number));
            if (mIsNull) constant->SetNull();
            return constant;
        }
        case kExpr_DOUBLE:
        case kExpr_MONEY: {
            const double number = get_Double(0);
            smart_ptr<I_ENode> constant(new ENode_Double(number));
            if (mIsNull) constant->SetNull();
            return constant;
        }
        case kExpr_STRING: {
            String text = get_String(0, -1);
            smart_ptr<I_ENode> constant(new ENode_Str(std::move(text)));
            if (mIsNull) constant->SetNull();
            return constant;
        }
        default:
            return nullptr;
    }
}

void ENode_Func::FoldArguments() {
    const i32 type = get_Type();
    if (type != kExpr_INT && type != kExpr_DOUBLE && type != kExpr_MONEY && type != kExpr_STRING) return;
    bool anyConstant = false;
    for (u16 i = 0; i < mArgCount; ++i) anyConstant = anyConstant || (mArgs[i] && mArgs[i]->get_Level() == kConst);
    if (!anyConstant) return;

    smart_ptr<FuncArgs> kept(new FuncArgs(mArgCount));
    for (u32 i = mArgCount; i-- > 0;) {
        if (mArgs[i] && mArgs[i]->get_Level() == kConst) continue;
        kept->AddItem(mArgs[i].get());
        RemoveChildAt(i + 1);
    }
    mType = type;  // evaluated over the constants left, in the node's own type
    smart_ptr<I_ENode> constant = MakeFoldedConstant();
    if (!constant) return;
    kept->AddItem(constant.get());
    SetArguments(kept);
    mType = type;
}

void ENode_Func::Flatten() {
    const i32 code = get_FlattenCode();
    if (code == 0) return;
    std::vector<smart_ptr<I_ENode>> flat;
    bool changed = false;
    for (u16 i = 0; i < mArgCount; ++i) {
        auto* inner = dynamic_cast<ENode_Func*>(mArgs[i].get());
        const bool opens = inner && (i == 0 || !get_FlattensFirstOnly()) && typeid(*inner) == typeid(*this) &&
                           inner->get_FlattenCode() == code;
        if (!opens) {
            flat.push_back(mArgs[i]);
            continue;
        }
        for (u16 k = 0; k < inner->mArgCount; ++k) flat.push_back(inner->mArgs[k]);
        changed = true;
    }
    if (!changed) return;
    smart_ptr<FuncArgs> arguments(new FuncArgs(static_cast<u32>(flat.size())));
    for (const smart_ptr<I_ENode>& node : flat) arguments->AddItem(node.get());
    SetArguments(arguments);
}

void Describe(ENode_Func& node, const char* displayName, u32 countWord, const char* argumentsText,
              const char* helpText) {
    node.put_DisplayName(displayName);
    node.put_ArgCountWord(countWord);
    node.put_ArgumentsText(String(argumentsText));
    node.put_HelpText(String(helpText));
}

void Describe(ENode_Func& node, const char* displayName, u32 countWord, const char* argumentsText,
              const char* helpText, u32 category) {
    Describe(node, displayName, countWord, argumentsText, helpText);
    node.put_Category(category);
}

}  // namespace brik
