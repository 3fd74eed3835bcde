#include "Indexes/Predicates/Predicate_Field_Values.h"

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

const char* Raw(const void* raw) { return static_cast<const char*>(raw); }

std::vector<smart_ptr<I_Value>> Copy(const PredicateValueArray& values) {
    std::vector<smart_ptr<I_Value>> out;
    out.reserve(values.get_Count());
    for (I_Value* v : values) {
        if (!v) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "predicate over a missing value");
        out.emplace_back(v);
    }
    return out;
}

bool AnyNull(const std::vector<smart_ptr<I_Value>>& values) {
    for (const auto& v : values)
        if (v->get_IsNull()) return true;
    return false;
}

bool AnyEqual(const std::vector<smart_ptr<I_Value>>& values, const I_Value& x) {
    for (const auto& v : values)
        if (x.Compare(*v) == 0) return true;
    return false;
}

bool AnyEqualRaw(const std::vector<smart_ptr<I_Value>>& values, const void* raw) {
    for (const auto& v : values)
        if (v->CompareOnlyValueTo(Raw(raw)) == 0) return true;
    return false;
}

// A bound of a range: a copy of its value, absent when there is none or it is NULL.
smart_ptr<I_Value> Bound(const smart_ptr<I_Value const>& value) {
    if (!value || value->get_IsNull()) return nullptr;
    return value->Clone(true);
}

}  // namespace

// ---------------------------------------------------------------- one value

bool Predicate_Field_Equal_Value::MatchRaw(const void* raw) {
    return mValue && mValue->CompareOnlyValueTo(Raw(raw)) == 0;
}

bool Predicate_Field_Equal_Value::Match(const I_Value& value) { return mValue && value.Compare(*mValue) == 0; }

bool Predicate_Field_Not_Equal_Value::MatchRaw(const void* raw) {
    return mValue && mValue->CompareOnlyValueTo(Raw(raw)) != 0;
}

bool Predicate_Field_Not_Equal_Value::Match(const I_Value& value) { return mValue && value.Compare(*mValue) != 0; }

// ---------------------------------------------------------------- several values

Predicate_Field_Equal_Values::Predicate_Field_Equal_Values(const PredicateValueArray& values)
    : mValues(Copy(values)) {}

bool Predicate_Field_Equal_Values::get_ExcludesNulls() const { return !AnyNull(mValues); }

bool Predicate_Field_Equal_Values::MatchRaw(const void* raw) { return AnyEqualRaw(mValues, raw); }

bool Predicate_Field_Equal_Values::Match(const I_Value& value) { return AnyEqual(mValues, value); }

// ---------------------------------------------------------------- ranges

smart_ptr<Predicate_Field> CreateRangePredicate(const Range& range) {
    smart_ptr<I_Value> left = Bound(range.get_LeftValue());
    smart_ptr<I_Value> right = Bound(range.get_RightValue());
    Predicate_Field* p;
    if (range.get_IsLeftIncluded()) {
        if (range.get_IsRightIncluded())
            p = new Predicate_Field_Range<PolicyLeftInclude, PolicyRightInclude>(left, right);
        else
            p = new Predicate_Field_Range<PolicyLeftInclude, PolicyRightExclude>(left, right);
    } else {
        if (range.get_IsRightIncluded())
            p = new Predicate_Field_Range<PolicyLeftExclude, PolicyRightInclude>(left, right);
        else
            p = new Predicate_Field_Range<PolicyLeftExclude, PolicyRightExclude>(left, right);
    }
    return smart_ptr<Predicate_Field>(p);
}

Predicate_Field_Ranges::Predicate_Field_Ranges(const RangeList& ranges) {
    mRanges.reserve(ranges.get_Count());
    for (Range* r : ranges) {
        if (!r) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "predicate over a missing range");
        mRanges.push_back(CreateRangePredicate(*r));
    }
}

bool Predicate_Field_Ranges::RangesExcludeNulls() const {
    for (const auto& p : mRanges)
        if (!p->get_ExcludesNulls()) return false;
    return true;
}

bool Predicate_Field_Ranges::RangesMatchRaw(const void* raw) {
    for (const auto& p : mRanges)
        if (p->MatchRaw(raw)) return true;
    return false;
}

bool Predicate_Field_Ranges::RangesMatch(const I_Value& value) {
    for (const auto& p : mRanges)
        if (p->Match(value)) return true;
    return false;
}

bool Predicate_Field_Ranges::get_ExcludesNulls() const { return RangesExcludeNulls(); }

bool Predicate_Field_Ranges::MatchRaw(const void* raw) { return RangesMatchRaw(raw); }

bool Predicate_Field_Ranges::Match(const I_Value& value) { return RangesMatch(value); }

Predicate_Field_ValuesAndRanges::Predicate_Field_ValuesAndRanges(const RangeList& ranges,
                                                                 const PredicateValueArray& values)
    : Predicate_Field_Ranges(ranges), mValues(Copy(values)) {}

bool Predicate_Field_ValuesAndRanges::get_ExcludesNulls() const { return RangesExcludeNulls() && !AnyNull(mValues); }

bool Predicate_Field_ValuesAndRanges::MatchRaw(const void* raw) {
    return RangesMatchRaw(raw) || AnyEqualRaw(mValues, raw);
}

bool Predicate_Field_ValuesAndRanges::Match(const I_Value& value) {
    return RangesMatch(value) || AnyEqual(mValues, value);
}

}  // namespace brik
