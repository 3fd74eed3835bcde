// Field predicates that compare values: equal, not equal, one of several values, ranges with open
// or closed ends, several ranges, values and ranges together.
#pragma once

#include <vector>

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/smart_ptr.h"
#include "Interfaces/Predicate_Field.h"
#include "Sets/Range.h"
#include "Values/I_Value.h"

namespace brik {

using PredicateValueArray = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

// Raw tests read the held value against the stored bytes (CompareOnlyValueTo): only value kinds of
// fixed width judge bytes; the others answer 0 ("equal") there.

// x = v. Without v nothing matches.
class Predicate_Field_Equal_Value : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_Equal_Value)

  public:
    explicit Predicate_Field_Equal_Value(smart_ptr<I_Value> value) : mValue(std::move(value)) {}

    // A NULL v is a search for NULLs.
    bool get_ExcludesNulls() const override { return !mValue || !mValue->get_IsNull(); }
    bool MatchRaw(const void* raw) override;
    bool Match(const I_Value& value) override;

  private:
    smart_ptr<I_Value> mValue;
};

// x != v. Without v nothing matches.
class Predicate_Field_Not_Equal_Value : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_Not_Equal_Value)

  public:
    explicit Predicate_Field_Not_Equal_Value(smart_ptr<I_Value> value) : mValue(std::move(value)) {}

    bool get_ExcludesNulls() const override { return !mValue || !mValue->get_IsNull(); }
    bool MatchRaw(const void* raw) override;
    bool Match(const I_Value& value) override;

  private:
    smart_ptr<I_Value> mValue;
};

// x equals one of the held values. The values are borrowed by reference count.
class Predicate_Field_Equal_Values : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_Equal_Values)

  public:
    // A null item is refused (xInternalError).
    explicit Predicate_Field_Equal_Values(const PredicateValueArray& values);

    bool get_ExcludesNulls() const override;
    bool MatchRaw(const void* raw) override;
    bool Match(const I_Value& value) override;

  private:
    std::vector<smart_ptr<I_Value>> mValues;
};

// Bound policies: the left test on c = a.Compare(x), the right test on c = b.Compare(x).
struct PolicyLeftInclude {
    static bool Passes(int c) { return c <= 0; }
};
struct PolicyLeftExclude {
    static bool Passes(int c) { return c < 0; }
};
struct PolicyRightInclude {
    static bool Passes(int c) { return c >= 0; }
};
struct PolicyRightExclude {
    static bool Passes(int c) { return c > 0; }
};

// a (<|<=) x (<|<=) b; an absent bound is no limit on its side.
template <class Left, class Right>
class Predicate_Field_Range : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_Range)

  public:
    Predicate_Field_Range(smart_ptr<I_Value> left, smart_ptr<I_Value> right)
        : mLeft(std::move(left)), mRight(std::move(right)) {}

    // An open side lets NULL through: NULL orders before every value.
    bool get_ExcludesNulls() const override { return mLeft && mRight; }
    bool MatchRaw(const void* raw) override {
        const char* r = static_cast<const char*>(raw);
        return (!mLeft || Left::Passes(mLeft->CompareOnlyValueTo(r))) &&
               (!mRight || Right::Passes(mRight->CompareOnlyValueTo(r)));
    }
    bool Match(const I_Value& value) override {
        return (!mLeft || Left::Passes(mLeft->Compare(value))) && (!mRight || Right::Passes(mRight->Compare(value)));
    }

    const I_Value* get_Left() const { return mLeft.get(); }
    const I_Value* get_Right() const { return mRight.get(); }

  private:
    smart_ptr<I_Value> mLeft;
    smart_ptr<I_Value> mRight;
};

// The range predicate of the class its inclusion flags pick; each bound is a deep copy of the
// range's value, absent when the value is missing or NULL.
smart_ptr<Predicate_Field> CreateRangePredicate(const Range& range);

// x lies in one of the ranges (kept in the array's order).
class Predicate_Field_Ranges : public Predicate_Field {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_Ranges)

  public:
    // A null item is refused (xInternalError).
    explicit Predicate_Field_Ranges(const RangeList& ranges);

    bool get_ExcludesNulls() const override;
    bool MatchRaw(const void* raw) override;
    bool Match(const I_Value& value) override;

  protected:
    bool RangesExcludeNulls() const;
    bool RangesMatchRaw(const void* raw);
    bool RangesMatch(const I_Value& value);

  private:
    std::vector<smart_ptr<Predicate_Field>> mRanges;
};

// x lies in one of the ranges or equals one of the values.
class Predicate_Field_ValuesAndRanges : public Predicate_Field_Ranges {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Predicate_Field_ValuesAndRanges)

  public:
    Predicate_Field_ValuesAndRanges(const RangeList& ranges, const PredicateValueArray& values);

    bool get_ExcludesNulls() const override;
    bool MatchRaw(const void* raw) override;
    bool Match(const I_Value& value) override;

  private:
    std::vector<smart_ptr<I_Value>> mValues;
};

}  // namespace brik
