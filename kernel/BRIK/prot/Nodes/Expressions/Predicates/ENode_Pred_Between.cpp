#include "Nodes/Expressions/Predicates/ENode_Pred_Between.h"

#include <algorithm>
#include <utility>

#include "Base/Invariant.h"
#include "Nodes/Expressions/Predicates/ComparisonFactory.h"

namespace brik {

ENode_Pred_Between::ENode_Pred_Between(smart_ptr<I_ENode> value, smart_ptr<I_ENode> low, smart_ptr<I_ENode> high,
                                       bool isNot)
    : ENode_Pred_CmpOp(std::move(value), std::move(low), std::move(high)), mIsNot(isNot) {
    Describe("BETWEEN", "arg1, arg2, arg3 [, arg4]", 3, 4);
    put_DisplayName(isNot ? "NOT BETWEEN" : "BETWEEN");
}

ENode_Pred_Between::ENode_Pred_Between(const ENode_Pred_Between& other)
    : I_Unknown(), ENode_Pred_CmpOp(other), mIsNot(other.mIsNot) {}

smart_ptr<I_Node> ENode_Pred_Between::Clone() const { return smart_ptr<I_Node>(new ENode_Pred_Between(*this)); }

void ENode_Pred_Between::EnsureComparisons() {
    ZINVARIANT(mArgCount >= 3, "9: BETWEEN has a value and two bounds");
    const bool current = mValue && mValue->get_Source() == Arg(0) && mLowTest->get_Child(2) == Arg(1) &&
                         mHighTest->get_Child(2) == Arg(2);
    if (current) return;
    mValue = smart_ptr<PinnedOperand>(new PinnedOperand(mArgs[0]));
    // Operands without a comparison type give comparisons that stay UNKNOWN.
    mLowTest = CreateComparisonPredicate(mValue, mArgs[1], static_cast<u32>(kPred_GreaterEqual), false);
    mHighTest = CreateComparisonPredicate(mValue, mArgs[2], static_cast<u32>(kPred_LessEqual), false);
    mLowTest->put_Collator(mCollator);
    mHighTest->put_Collator(mCollator);
}

i32 ENode_Pred_Between::get_Long(REC_ID record) {
    // Too few operands is refused at preparation; unprepared, the node is UNKNOWN.
    if (mArgCount < 3) {
        mIsNull = true;
        return 0;
    }
    EnsureComparisons();
    mValue->Unpin();
    i32 inside = GetTruth(mLowTest.get(), record);
    if (inside != kTruth_False) {
        const i32 high = GetTruth(mHighTest.get(), record);
        if (high != kTruth_True) inside = high == kTruth_False ? kTruth_False : kTruth_Unknown;
    }
    mIsNull = inside == kTruth_Unknown;
    if (mIsNull) return 0;
    return (inside == kTruth_True) != mIsNot ? 1 : 0;
}

i32 ENode_Pred_Between::get_Level() {
    i32 level = kConst;
    for (u16 i = 0; i < std::min<u16>(mArgCount, 3); ++i) level = std::min(level, mArgs[i]->get_Level());
    return level;
}

smart_ptr<I_ENode> ENode_Pred_Between::Preprocess_alg(Environment& env) {
    ENode_Pred_CmpOp::Preprocess_alg(env);
    mValue = nullptr;
    EnsureComparisons();
    return nullptr;
}

String ENode_Pred_Between::get_Description(i32 level) {
    String text;
    for (u16 i = 0; i < std::min<u16>(mArgCount, 3) && text.isEmpty(); ++i) text = mArgs[i]->get_Description(level);
    return text;
}

}  // namespace brik
