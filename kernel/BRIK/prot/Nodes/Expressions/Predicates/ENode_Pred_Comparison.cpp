#include "Nodes/Expressions/Predicates/ENode_Pred_Comparison.h"

#include <cmath>
#include <cstring>

#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"
#include "Sets/Range.h"
#include "Strings/TextHooks.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

template <class T>
i32 ThreeWay(T left, T right) {
    return left < right ? -1 : (right < left ? 1 : 0);
}

smart_ptr<RangeArray> NewRanges() { return smart_ptr<RangeArray>(new RangeArray(10)); }

void AddRange(RangeArray& ranges, bool leftIncluded, const smart_ptr<I_Value>& left,
              const smart_ptr<I_Value>& right, bool rightIncluded) {
    smart_ptr<Range> range(new Range(leftIncluded, smart_ptr<I_Value const>(left.get()),
                                     smart_ptr<I_Value const>(right.get()), rightIncluded));
    ranges.AddItem(range.get());
}

smart_ptr<I_Value> RightValue(I_ENode* right) { return right ? right->get_Value() : nullptr; }

}  // namespace

// ---------------------------------------------------------------- operator classes

smart_ptr<I_Node> ENode_Pred_Less::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Less(*this)); }
smart_ptr<I_Node> ENode_Pred_LessEqual::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_LessEqual(*this)); }
smart_ptr<I_Node> ENode_Pred_NotEqual::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_NotEqual(*this)); }
smart_ptr<I_Node> ENode_Pred_GreaterEqual::Clone() const {
    return smart_ptr<I_Node>(new ENode_Pred_GreaterEqual(*this));
}
smart_ptr<I_Node> ENode_Pred_Greater::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Greater(*this)); }
smart_ptr<I_Node> ENode_Pred_Equal::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Equal(*this)); }

smart_ptr<RangeArray> ENode_Pred_Equal::get_Ranges() {
    const smart_ptr<I_Value> v = RightValue(get_Child(2));
    smart_ptr<RangeArray> ranges = NewRanges();
    AddRange(*ranges, true, v, v, true);
    return ranges;
}

smart_ptr<RangeArray> ENode_Pred_Greater::get_Ranges() {
    smart_ptr<RangeArray> ranges = NewRanges();
    AddRange(*ranges, false, RightValue(get_Child(2)), nullptr, false);
    return ranges;
}

smart_ptr<RangeArray> ENode_Pred_GreaterEqual::get_Ranges() {
    smart_ptr<RangeArray> ranges = NewRanges();
    AddRange(*ranges, true, RightValue(get_Child(2)), nullptr, false);
    return ranges;
}

smart_ptr<RangeArray> ENode_Pred_Less::get_Ranges() {
    smart_ptr<RangeArray> ranges = NewRanges();
    AddRange(*ranges, false, nullptr, RightValue(get_Child(2)), false);
    return ranges;
}

smart_ptr<RangeArray> ENode_Pred_LessEqual::get_Ranges() {
    smart_ptr<RangeArray> ranges = NewRanges();
    AddRange(*ranges, false, nullptr, RightValue(get_Child(2)), true);
    return ranges;
}

smart_ptr<RangeArray> ENode_Pred_NotEqual::get_Ranges() {
    const smart_ptr<I_Value> v = RightValue(get_Child(2));
    smart_ptr<RangeArray> ranges = NewRanges();
    AddRange(*ranges, false, nullptr, v, false);
    AddRange(*ranges, false, v, nullptr, false);
    return ranges;
}

smart_ptr<I_Value> ENode_Pred_Equal::get_Value() {
    I_ENode* right = get_Child(2);
    return right ? right->get_Value() : nullptr;
}

// ---------------------------------------------------------------- typed evaluation

template <class Op>
i32 ENode_Pred_Cmp_Int<Op>::get_Long(REC_ID record) {
    const i64 left = this->Left()->get_LLong(record);
    this->mIsNull = this->Left()->get_IsNull();
    if (this->mIsNull) return 0;
    const i64 right = this->Right()->get_LLong(record);
    this->mIsNull = this->Right()->get_IsNull();
    if (this->mIsNull) return 0;
    return OrderHolds(Op::kOperator, ThreeWay(left, right)) ? 1 : 0;
}

template <class Op>
i32 ENode_Pred_Cmp_Double<Op>::get_Long(REC_ID record) {
    const double left = this->Left()->get_Double(record);
    this->mIsNull = this->Left()->get_IsNull();
    if (this->mIsNull) return 0;
    const double right = this->Right()->get_Double(record);
    this->mIsNull = this->Right()->get_IsNull();
    if (this->mIsNull) return 0;
    // Unordered: only <> holds.
    if (std::isnan(left) || std::isnan(right)) return Op::kOperator == kPred_NotEqual ? 1 : 0;
    return OrderHolds(Op::kOperator, ThreeWay(left, right)) ? 1 : 0;
}

template <class Op>
i32 ENode_Pred_Cmp_DateTime<Op>::get_Long(REC_ID record) {
    const i64 left = GetDateTimeKey(this->Left(), record);
    this->mIsNull = this->Left()->get_IsNull();
    if (this->mIsNull) return 0;
    const i64 right = GetDateTimeKey(this->Right(), record);
    this->mIsNull = this->Right()->get_IsNull();
    if (this->mIsNull) return 0;
    return OrderHolds(Op::kOperator, ThreeWay(left, right)) ? 1 : 0;
}

char16_t* ENode_Pred_CmpOp_strdata_val_Policy::TextBuffer::Prepare(u32 size) {
    mSize = size;
    if (size <= kInlineUnits) {
        mText = mInline;
    } else {
        if (mHeapCapacity < size) {
            mHeap.reset(new char16_t[size]());
            mHeapCapacity = size;
        }
        mText = mHeap.get();
    }
    return mText;
}

i32 ENode_Pred_CmpOp_strdata_val_Policy::Compare(I_ENode* left, I_ENode* right, REC_ID record,
                                                  I_Collator* collator, bool& isNull) {
    // A length past the room of a u32 size cannot be allocated anyway; the text is cut to the room.
    auto read = [record](I_ENode* operand, TextBuffer& buffer, i32& length) {
        const u32 units = operand->get_StringLength(record);
        const u32 room = units < 0x7FFFFFFEu ? units : 0x7FFFFFFEu;
        char16_t* start = buffer.Prepare(room + 1);
        char16_t* end = operand->get_String(record, start, room);
        if (operand->get_IsNull() || !end) return false;
        length = static_cast<i32>(end - start);
        return true;
    };
    i32 leftLength = 0;
    i32 rightLength = 0;
    isNull = !read(left, mLeft, leftLength) || !read(right, mRight, rightLength);
    if (isNull) return 0;
    return zaz_strcoll_uu(mLeft.mText, leftLength, mRight.mText, rightLength, collator);
}

template <class Op>
i32 ENode_Pred_Cmp_Str<Op>::get_Long(REC_ID record) {
    bool isNull = false;
    const i32 order = mPolicy.Compare(this->Left(), this->Right(), record, this->get_Collator(), isNull);
    this->mIsNull = isNull;
    if (isNull) return 0;
    return OrderHolds(Op::kOperator, order) ? 1 : 0;
}

template <class Op>
i32 ENode_Pred_Cmp_Enum<Op>::get_Long(REC_ID record) {
    if (!mEnumType) {
        // No enumerated type to look identifiers up in: the operands' texts decide.
        bool isNull = false;
        const i32 order = mPolicy.Compare(this->Left(), this->Right(), record, this->get_Collator(), isNull);
        this->mIsNull = isNull;
        if (isNull) return 0;
        return OrderHolds(Op::kOperator, order) ? 1 : 0;
    }
    const u32 left = GetEnumKey(this->Left(), mEnumType, record);
    this->mIsNull = this->Left()->get_IsNull();
    if (this->mIsNull) return 0;
    const u32 right = GetEnumKey(this->Right(), mEnumType, record);
    this->mIsNull = this->Right()->get_IsNull();
    if (this->mIsNull) return 0;
    return OrderHolds(Op::kOperator, ThreeWay(left, right)) ? 1 : 0;
}

i32 CompareArrayItems(REC_ID record, I_ENode* first, I_ENode* second) {
    i32 firstType = first ? first->get_Type() : kExpr_NULL;
    i32 secondType = second ? second->get_Type() : kExpr_NULL;
    if (firstType == kExpr_NULL) firstType = secondType;
    if (secondType == kExpr_NULL) secondType = firstType;
    if (firstType == kExpr_NULL) return 0;  // two NULL items are equal
    const i32 type = firstType == secondType ? firstType : GetComparisonType(firstType, secondType);
    if (type == kExpr_NULL || !first || !second) return 4;
    return CompareOperands(record, type, first, second);
}

template <class Op>
i32 ENode_Pred_Cmp_Array<Op>::get_Long(REC_ID record) {
    const smart_ptr<ENode_Array> left = this->Left()->get_Array(record);
    this->mIsNull = !left || this->Left()->get_IsNull();
    if (this->mIsNull) return 0;
    const smart_ptr<ENode_Array> right = this->Right()->get_Array(record);
    this->mIsNull = !right || this->Right()->get_IsNull();
    if (this->mIsNull) return 0;

    const u32 nL = left->get_ItemCount();
    const u32 nR = right->get_ItemCount();
    // Arrays of different lengths are never equal: no item is read.
    if ((Op::kOperator == kPred_Equal || Op::kOperator == kPred_NotEqual) && nL != nR)
        return Op::kOperator == kPred_NotEqual ? 1 : 0;

    i32 order = 0;
    const u32 shorter = nL < nR ? nL : nR;
    for (u32 i = 1; i <= shorter && order == 0; ++i) {
        switch (CompareArrayItems(record, left->get_Item(i), right->get_Item(i))) {
            case 0: break;
            case 1: order = 1; break;
            case 2: order = -1; break;
            default: this->mIsNull = true; return 0;
        }
    }
    if (order == 0) order = ThreeWay(nL, nR);
    return OrderHolds(Op::kOperator, order) ? 1 : 0;
}

#define BRIK_CMP_INSTANTIATE(Op)                    \
    template class ENode_Pred_Cmp_Int<Op>;          \
    template class ENode_Pred_Cmp_Double<Op>;       \
    template class ENode_Pred_Cmp_Str<Op>;          \
    template class ENode_Pred_Cmp_DateTime<Op>;     \
    template class ENode_Pred_Cmp_Enum<Op>;         \
    template class ENode_Pred_Cmp_Array<Op>;

BRIK_CMP_INSTANTIATE(ENode_Pred_Less)
BRIK_CMP_INSTANTIATE(ENode_Pred_LessEqual)
BRIK_CMP_INSTANTIATE(ENode_Pred_NotEqual)
BRIK_CMP_INSTANTIATE(ENode_Pred_GreaterEqual)
BRIK_CMP_INSTANTIATE(ENode_Pred_Greater)
BRIK_CMP_INSTANTIATE(ENode_Pred_Equal)

#undef BRIK_CMP_INSTANTIATE

}  // namespace brik
