#include "Indexes/Formulas/Formulas.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {

template <class T>
smart_ptr<T> Required(smart_ptr<T> p, const char* what) {
    if (!p) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, what);
    return p;
}

}  // namespace

// ---------------------------------------------------------------- any set

SearchByFormula::SearchByFormula(smart_ptr<I_Set> result, smart_ptr<Predicate_Field> predicate, bool skipNulls)
    : FormulaWithPredicate(std::move(predicate)),
      mResult(Required(std::move(result), "search formula without a result set")),
      mSkipNulls(skipNulls) {}

void SearchByFormula::Reset() { mResult->Clear(); }

bool SearchByFormula::get_ExcludesNulls() const { return mSkipNulls || FormulaWithPredicate::get_ExcludesNulls(); }

bool SearchByFormula::OnRecord(u32 recID, const I_Value& value) {
    if (mSkipNulls && value.get_IsNull()) return false;
    if (!Match(value)) return false;
    mResult->Append(recID);
    return true;
}

void SearchByFormula::AcceptRecord(u32 recID) { mResult->Append(recID); }

// ---------------------------------------------------------------- array set

SearchByFormulaArraySet::SearchByFormulaArraySet(smart_ptr<ArraySet> result, smart_ptr<Predicate_Field> predicate)
    : FormulaWithPredicate(std::move(predicate)),
      mResult(Required(std::move(result), "search formula without a result set")) {}

void SearchByFormulaArraySet::Reset() { mResult->Clear(); }

bool SearchByFormulaArraySet::OnRecord(u32 recID, const I_Value& value) {
    if (value.get_IsNull()) return false;
    if (!Match(value)) return false;
    mResult->Append(recID);
    return true;
}

void SearchByFormulaArraySet::AcceptRecords(const u32* first, const u32* last) {
    mResult->AppendSortedRange(first, last);
}

void SearchByFormulaArraySet::AcceptRecord(u32 recID) { mResult->Append(recID); }

// ---------------------------------------------------------------- limit

SearchByFormulaLimit::SearchByFormulaLimit(smart_ptr<ArraySet> result, smart_ptr<Predicate_Field> predicate,
                                           u32 limit)
    : SearchByFormulaArraySet(std::move(result), std::move(predicate)), mLimit(limit) {}

void SearchByFormulaLimit::StopWhenFull() {
    if (get_IsFull()) RequestStop();
}

bool SearchByFormulaLimit::OnRecord(u32 recID, const I_Value& value) {
    // A scan that has not seen the stop yet still calls: the result stays at the limit.
    if (get_IsFull() || !Match(value)) return false;
    mResult->Append(recID);
    StopWhenFull();
    return true;
}

void SearchByFormulaLimit::AcceptRecords(const u32* first, const u32* last) {
    if (!first || !last || last <= first) return;
    const u32 room = get_IsFull() ? 0 : mLimit - mResult->get_Count();
    const u64 n = std::min<u64>(static_cast<u64>(last - first), room);
    if (n == 0) return;
    mResult->AppendSortedRange(first, first + n);
    StopWhenFull();
}

void SearchByFormulaLimit::AcceptRecord(u32 recID) {
    if (get_IsFull()) return;
    mResult->Append(recID);
    StopWhenFull();
}

// ---------------------------------------------------------------- count

ValueExistsCount::ValueExistsCount(smart_ptr<Predicate_Field> predicate, bool countAll)
    : FormulaWithPredicate(std::move(predicate)), mCountAll(countAll) {}

void ValueExistsCount::Reset() {
    mCount = 0;
    mFirst = 0;
}

bool ValueExistsCount::Take(u32 recID) {
    if (mCountAll) {
        ++mCount;
        return true;
    }
    // The first match stopped the scan; what arrives after it is not counted.
    if (mCount != 0) return false;
    mCount = 1;
    mFirst = recID;
    RequestStop();
    return true;
}

bool ValueExistsCount::OnRecord(u32 recID, const I_Value& value) { return Match(value) && Take(recID); }

void ValueExistsCount::AcceptRecord(u32 recID) { Take(recID); }

// ---------------------------------------------------------------- replace

ReplaceFormula::ReplaceFormula(smart_ptr<I_Value> newValue)
    : mNewValue(Required(std::move(newValue), "replace formula without a value")) {}

bool ReplaceFormula::Modify(u32, I_Value& value) {
    value.Assign(*mNewValue);
    return true;
}

}  // namespace brik
