// An interval of field values with open or closed ends, the unit of index searches, and the
// algebra of ranges and of sorted range lists.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Values/I_Value.h"

namespace brik {

class String;

// A null value is an unbounded end: minus infinity on the left, plus infinity on the right.
// The range keeps its own copies of the values it is given.
class Range : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Range)

  public:
    Range() = default;
    Range(bool leftIncluded, smart_ptr<I_Value const> left, smart_ptr<I_Value const> right, bool rightIncluded);
    ~Range() override;

    smart_ptr<I_Value const> get_LeftValue() const { return mLeft; }
    smart_ptr<I_Value const> get_RightValue() const { return mRight; }
    void put_LeftValue(smart_ptr<I_Value const> value);
    void put_RightValue(smart_ptr<I_Value const> value);
    bool get_IsLeftIncluded() const { return mLeftIncluded; }
    void put_IsLeftIncluded(bool included) { mLeftIncluded = included; }
    bool get_IsRightIncluded() const { return mRightIncluded; }
    void put_IsRightIncluded(bool included) { mRightIncluded = included; }

    // Both ends unbounded and both flagged included.
    bool get_IsEmpty() const;
    // Type code of the left value, else of the right value, else 0.
    u32 get_Type() const;
    smart_ptr<Range> ConvertToType(u32 type) const;

    bool DoesInclude(smart_ptr<I_Value const> v) const;
    bool DoesInclude(smart_ptr<Range const> other) const;
    bool IsLessThan(smart_ptr<Range const> other) const;
    bool IsEqual(smart_ptr<Range const> other) const;

    // "[1, 5)", "(-inf, +inf)".
    String get_String() const;

    // The private self-check of a well-formed range.
    bool Invariant() const;

    // Left and right end tests of a value.
    bool PassesLeft(const I_Value* v) const;
    bool PassesRight(const I_Value* v) const;

  private:
    smart_ptr<I_Value const> mLeft;
    smart_ptr<I_Value const> mRight;
    bool mLeftIncluded = false;
    bool mRightIncluded = false;
};

// The caller's first smart_ptr takes the first reference.
Range* MakeNewRange(bool leftIncluded, smart_ptr<I_Value const> left, smart_ptr<I_Value const> right,
                    bool rightIncluded);

using RangeList = ArrayOfSmartPtrs<smart_ptr<Range>>;

// Afterwards *a starts no later than *b.
void SwapRanges(smart_ptr<Range const>* a, smart_ptr<Range const>* b);
smart_ptr<Range> DoIntersection(smart_ptr<Range const> a, smart_ptr<Range const> b);
smart_ptr<Range> DoUnion(smart_ptr<Range const> a, smart_ptr<Range const> b);
// Against a list sorted by left end; scanStart (1-based, may be null) is where the scan begins
// and receives the position of the last hit.
smart_ptr<RangeList> DoIntersection(smart_ptr<Range const> r, smart_ptr<RangeList> list, u32* scanStart);
smart_ptr<RangeList> DoUnion(smart_ptr<Range const> r, smart_ptr<RangeList> list, u32* scanStart);
smart_ptr<RangeList> DoIntersection(smart_ptr<RangeList> a, smart_ptr<RangeList> b);
smart_ptr<RangeList> DoUnion(smart_ptr<RangeList> a, smart_ptr<RangeList> b);

}  // namespace brik
