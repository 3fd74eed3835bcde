#include "Nodes/Expressions/Variables/ENode_Indirect.h"

#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Sets/I_Set.h"
#include "Sets/Range.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Constants/ENode_Const.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Expressions/Constants/MakeENodeFromValue.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Nodes/Expressions/Variables/ENode_ParameterDef.h"
#include "Streams/I_Stream.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"

// Without a target (after RestoreField) the reference answers as a bare node.
#define BRIK_TO_TARGET(call) (mpTarget ? mpTarget->call : ENode::call)

namespace brik {

namespace {

smart_ptr<I_ENode> Const(ENode_Const* node, bool isNull) {
    if (isNull) node->SetNull();
    return smart_ptr<I_ENode>(node);
}

// A constant of the source's type holding its current value.
smart_ptr<I_ENode> MakeConstantOfResult(I_ENode& source) {
    switch (source.get_Type()) {
        case kExpr_INT: {
            const i64 value = source.get_LLong(0);
            return Const(new ENode_LLong(value), source.get_IsNull());
        }
        case kExpr_DOUBLE: {
            const double value = source.get_Double(0);
            return Const(new ENode_Double(value), source.get_IsNull());
        }
        case kExpr_MONEY: {
            const double value = source.get_Double(0);
            return Const(new ENode_Money(value), source.get_IsNull());
        }
        case kExpr_STRING: {
            String text = source.get_String(0, -1);
            return Const(new ENode_Str(std::move(text)), source.get_IsNull());
        }
        case kExpr_ARRAY: {
            smart_ptr<ENode_Array> array = source.get_Array(0);
            if (!array || source.get_IsNull()) return smart_ptr<I_ENode>(new ENode_Null());
            return smart_ptr<I_ENode>(MakeENodeArrayCopy(*array));
        }
        default:
            break;
    }
    // Dates, times, enumerations, variants: through the value the node makes.
    smart_ptr<I_Value> value = source.get_Value();
    if (!value) return smart_ptr<I_ENode>(new ENode_Null());
    return smart_ptr<I_ENode>(MakeENodeFromValue(value).get());
}

// budget bounds the nodes visited, so a tree that shares operands at many levels stays cheap.
bool Reaches(I_ENode* expr, const I_ENode* node, int depth, int& budget) {
    if (!expr) return false;
    if (expr == node) return true;
    if (depth == 0 || --budget < 0) return true;
    if (auto* variable = dynamic_cast<ENode_ParameterDef*>(expr)) {
        return Reaches(variable->get_ValueNode().get(), node, depth - 1, budget);
    }
    if (auto* indirect = dynamic_cast<ENode_Indirect*>(expr)) {
        return Reaches(indirect->get_Target().get(), node, depth - 1, budget);
    }
    const u32 n = expr->get_ChildCount();
    for (u32 i = 1; i <= n; ++i) {
        if (Reaches(expr->get_Child(i), node, depth - 1, budget)) return true;
    }
    return false;
}

}  // namespace

bool ExpressionReaches(I_ENode* expr, const I_ENode* node) {
    int budget = 10000;
    return Reaches(expr, node, 64, budget);
}

ENode_Indirect::ENode_Indirect(smart_ptr<I_ENode> holder)
    : ENode(kNode_General), mpTarget(new ENode_Null()), mpHolder(std::move(holder)) {}

ENode_Indirect::ENode_Indirect(const ENode_Indirect& other)
    : I_Unknown(),
      ENode(other),
      mpTarget(CloneShared(other.mpTarget)),
      mAssigned(other.mAssigned),
      mpHolder(CloneShared(other.mpHolder)) {}

smart_ptr<I_Node> ENode_Indirect::Clone() const { return smart_ptr<I_Node>(new ENode_Indirect(*this)); }

void ENode_Indirect::Dump(I_OStream& out) const { PutIndentedLine(out, "ENode_Indirect"); }

I_ENode* ENode_Indirect::Refreshed() {
    if (mpHolder && mpTarget && !mTargetIsConst) mpHolder->Assign(mpTarget);
    return Shown();
}

// The getters evaluate first and then read the flag: a target that is an expression sets its
// flag only when it is evaluated.
template <class T, class Read>
T ENode_Indirect::ReadThrough(Read read) {
    I_ENode* node = Refreshed();
    T value = node ? read(node) : T();
    mIsNull = !node || node->get_IsNull();
    return mIsNull ? T() : value;
}

i32 ENode_Indirect::get_Long(REC_ID record) {
    return ReadThrough<i32>([&](I_ENode* node) { return node->get_Long(record); });
}

i64 ENode_Indirect::get_LLong(REC_ID record) {
    return ReadThrough<i64>([&](I_ENode* node) { return node->get_LLong(record); });
}

double ENode_Indirect::get_Double(REC_ID record) {
    return ReadThrough<double>([&](I_ENode* node) { return node->get_Double(record); });
}

char16_t* ENode_Indirect::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    return ReadThrough<char16_t*>([&](I_ENode* node) { return node->get_String(record, buffer, maxChars); });
}

String ENode_Indirect::get_String(REC_ID record, i32 maxChars) {
    return ReadThrough<String>([&](I_ENode* node) { return node->get_String(record, maxChars); });
}

smart_ptr<ENode_Array> ENode_Indirect::get_Array(REC_ID record) {
    return ReadThrough<smart_ptr<ENode_Array>>([&](I_ENode* node) { return node->get_Array(record); });
}

smart_ptr<I_ValueVariant> ENode_Indirect::get_Variant(REC_ID record) {
    return ReadThrough<smart_ptr<I_ValueVariant>>([&](I_ENode* node) { return node->get_Variant(record); });
}

i32 ENode_Indirect::get_Type() { return Shown() ? Shown()->get_Type() : ENode::get_Type(); }
smart_ptr<I_Unknown> ENode_Indirect::get_BoundObject() {
    return Shown() ? Shown()->get_BoundObject() : ENode::get_BoundObject();
}
i32 ENode_Indirect::get_ItemKind() { return Shown() ? Shown()->get_ItemKind() : ENode::get_ItemKind(); }
i32 ENode_Indirect::get_ItemType() { return Shown() ? Shown()->get_ItemType() : ENode::get_ItemType(); }
u32 ENode_Indirect::get_ItemCount() { return Shown() ? Shown()->get_ItemCount() : ENode::get_ItemCount(); }

i32 ENode_Indirect::get_Level() { return kVolatile; }
bool ENode_Indirect::get_IsIndirect() { return true; }

i32 ENode_Indirect::get_Kind() { return BRIK_TO_TARGET(get_Kind()); }
i32 ENode_Indirect::get_SpecialTag() { return BRIK_TO_TARGET(get_SpecialTag()); }
bool ENode_Indirect::get_IsNull() { return BRIK_TO_TARGET(get_IsNull()); }
bool ENode_Indirect::get_UsesFields() { return BRIK_TO_TARGET(get_UsesFields()); }
bool ENode_Indirect::get_IsLeaf() { return BRIK_TO_TARGET(get_IsLeaf()); }
u32 ENode_Indirect::get_ChildCount() { return BRIK_TO_TARGET(get_ChildCount()); }
I_ENode* ENode_Indirect::get_Child(u32 position) { return BRIK_TO_TARGET(get_Child(position)); }
bool ENode_Indirect::get_HasAggregate() { return BRIK_TO_TARGET(get_HasAggregate()); }
bool ENode_Indirect::get_HasWindowFunction() { return BRIK_TO_TARGET(get_HasWindowFunction()); }
JoinIndex ENode_Indirect::get_JoinIndex() { return BRIK_TO_TARGET(get_JoinIndex()); }
smart_ptr<I_Table> ENode_Indirect::get_Table() { return BRIK_TO_TARGET(get_Table()); }
const DTFormat* ENode_Indirect::get_DateFormat() { return BRIK_TO_TARGET(get_DateFormat()); }
void ENode_Indirect::put_ReadMode(bool mode) { BRIK_TO_TARGET(put_ReadMode(mode)); }
void ENode_Indirect::put_ValueLoaded(bool loaded) { BRIK_TO_TARGET(put_ValueLoaded(loaded)); }
void ENode_Indirect::EvaluateGroup(u32 first, u32 second) { BRIK_TO_TARGET(EvaluateGroup(first, second)); }
void ENode_Indirect::put_GroupSet(smart_ptr<I_Set> set) { BRIK_TO_TARGET(put_GroupSet(set)); }
void ENode_Indirect::put_SecondGroupSet(smart_ptr<I_Set> set) { BRIK_TO_TARGET(put_SecondGroupSet(set)); }
void ENode_Indirect::put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) {
    BRIK_TO_TARGET(put_GroupValueAndSet(value, set));
}
void ENode_Indirect::put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) {
    BRIK_TO_TARGET(put_SecondGroupValueAndSet(value, set));
}
void ENode_Indirect::put_CurrentRecords(const REC_ID* records) { BRIK_TO_TARGET(put_CurrentRecords(records)); }
i32 ENode_Indirect::get_LengthClass() { return BRIK_TO_TARGET(get_LengthClass()); }
void ENode_Indirect::CalcLengthClass() { BRIK_TO_TARGET(CalcLengthClass()); }
u32 ENode_Indirect::get_StringLength(REC_ID record) { return BRIK_TO_TARGET(get_StringLength(record)); }
u32 ENode_Indirect::CalcStringLength(REC_ID record) { return BRIK_TO_TARGET(CalcStringLength(record)); }
bool ENode_Indirect::get_IsDirty() { return BRIK_TO_TARGET(get_IsDirty()); }
bool ENode_Indirect::UsesField(smart_ptr<I_Field> field) { return BRIK_TO_TARGET(UsesField(field)); }
i32 ENode_Indirect::get_ColumnType(i32* outLength, I_PropertyContainer*& properties) {
    return BRIK_TO_TARGET(get_ColumnType(outLength, properties));
}
I_Field* ENode_Indirect::FindSingleField() { return BRIK_TO_TARGET(FindSingleField()); }
I_Collator* ENode_Indirect::get_Collator() { return BRIK_TO_TARGET(get_Collator()); }
I_Field* ENode_Indirect::get_SingleField() { return BRIK_TO_TARGET(get_SingleField()); }
void ENode_Indirect::CollectSequences(smart_ptr<SequenceArray>& sequences) {
    BRIK_TO_TARGET(CollectSequences(sequences));
}
void* ENode_Indirect::LockReadRecords(smart_ptr<I_Set> records, bool wait, u16 mode) {
    return BRIK_TO_TARGET(LockReadRecords(records, wait, mode));
}
bool ENode_Indirect::UnlockReadRecords(smart_ptr<I_Set> records, u16 mode) {
    return BRIK_TO_TARGET(UnlockReadRecords(records, mode));
}
smart_ptr<I_ENode> ENode_Indirect::Simplify() { return BRIK_TO_TARGET(Simplify()); }
bool ENode_Indirect::AreFieldsIn(smart_ptr<FieldArray> fields) { return BRIK_TO_TARGET(AreFieldsIn(fields)); }
void ENode_Indirect::CollectFields(smart_ptr<FieldArray> fields) { BRIK_TO_TARGET(CollectFields(fields)); }
u32 ENode_Indirect::IndexOfChild(smart_ptr<I_ENode> child) { return BRIK_TO_TARGET(IndexOfChild(child)); }
void ENode_Indirect::RemoveChild(smart_ptr<I_ENode> child) { BRIK_TO_TARGET(RemoveChild(child)); }
void ENode_Indirect::RemoveChildAt(u32 position) { BRIK_TO_TARGET(RemoveChildAt(position)); }
void ENode_Indirect::put_Child(u32 position, smart_ptr<I_ENode> child) { BRIK_TO_TARGET(put_Child(position, child)); }
bool ENode_Indirect::IsEqual(smart_ptr<I_ENode> other) { return BRIK_TO_TARGET(IsEqual(other)); }
smart_ptr<RangeArray> ENode_Indirect::get_Ranges() { return BRIK_TO_TARGET(get_Ranges()); }
smart_ptr<I_Value> ENode_Indirect::get_Value() { return BRIK_TO_TARGET(get_Value()); }

void ENode_Indirect::Assign(smart_ptr<I_ENode> source) {
    if (!source) source = new ENode_Null();
    if (ExpressionReaches(source.get(), this)) {
        AssignValueOf(source);
        return;
    }
    if (!mAssigned || !mpTarget) {
        mpTarget = source;
        mTargetIsConst = false;
        if (mpHolder) mpHolder->Assign(mpTarget);
        mAssigned = true;
        return;
    }
    const i32 type = mpTarget->get_Type();
    // A variable or an enumeration keeps its identity: it always takes the value.
    const bool keepsIdentity = dynamic_cast<ENode_ParameterDef*>(mpTarget.get()) || type == kExpr_ENUM;
    if (!keepsIdentity && source->get_Type() != type) {
        mpTarget = source;
        // Known only for the node it was prepared with.
        mTargetIsConst = false;
    } else {
        mpTarget->Assign(source);
    }
    if (mpHolder) mpHolder->Assign(mpTarget);
}

void ENode_Indirect::AssignValueOf(smart_ptr<I_ENode> source) {
    smart_ptr<I_ENode> value;
    if (!source) {
        value = new ENode_Null();
    } else if (mpHolder) {
        // A copy of the holder takes the value: reading source reads this reference, which
        // refreshes the holder itself meanwhile.
        value = mpHolder->Clone();
        value->Assign(source);
    } else {
        value = MakeConstantOfResult(*source);
    }
    mpTarget = value;
    mTargetIsConst = false;
    if (mpHolder) mpHolder->Assign(mpTarget);
    mAssigned = true;
}

smart_ptr<I_ENode> ENode_Indirect::Preprocess_alg(Environment& env) {
    if (!mpTarget) return nullptr;
    smart_ptr<I_ENode> replacement = mpTarget->Preprocess_alg(env);
    if (replacement) {
        mpTarget = replacement;
        if (mpHolder) mpHolder->Assign(mpTarget);
    }
    mTargetIsConst = mpTarget->get_Level() == kConst;
    return replacement;
}

void ENode_Indirect::RestoreField() {
    mAssigned = false;
    mpTarget = nullptr;
    mpHolder = nullptr;
}

}  // namespace brik
