// The formulas of field searches and value rewrites: collect the matching records into a set,
// into a sorted array set (up to a limit), count them, or overwrite every visited value.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/Formula.h"
#include "Sets/ArraySet.h"
#include "Sets/I_Set.h"
#include "Values/I_Value.h"

namespace brik {

// Matching records go to a set of any kind. With skipNulls a NULL value is never taken.
class SearchByFormula : public FormulaWithPredicate {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(SearchByFormula)

  public:
    SearchByFormula(smart_ptr<I_Set> result, smart_ptr<Predicate_Field> predicate, bool skipNulls);

    void Reset() override;
    bool get_ExcludesNulls() const override;
    bool OnRecord(u32 recID, const I_Value& value) override;
    void AcceptRecord(u32 recID) override;

    I_Set* get_Result() const { return mResult.get(); }

  private:
    smart_ptr<I_Set> mResult;
    bool mSkipNulls;
};

// Matching records go to a sorted array set; a NULL value is never taken.
class SearchByFormulaArraySet : public FormulaWithPredicate {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(SearchByFormulaArraySet)

  public:
    SearchByFormulaArraySet(smart_ptr<ArraySet> result, smart_ptr<Predicate_Field> predicate);

    void Reset() override;
    bool OnRecord(u32 recID, const I_Value& value) override;
    // The run goes in whole, as a sorted range.
    void AcceptRecords(const u32* first, const u32* last) override;
    void AcceptRecord(u32 recID) override;

    ArraySet* get_Result() const { return mResult.get(); }

  protected:
    smart_ptr<ArraySet> mResult;
};

// As SearchByFormulaArraySet, up to limit records: reaching it asks the host to stop, and records
// that still arrive (a run, or a scan without host) are not taken.
class SearchByFormulaLimit : public SearchByFormulaArraySet {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(SearchByFormulaLimit)

  public:
    SearchByFormulaLimit(smart_ptr<ArraySet> result, smart_ptr<Predicate_Field> predicate, u32 limit);

    // Unlike the array-set search, a NULL the predicate matches is taken.
    bool OnRecord(u32 recID, const I_Value& value) override;
    void AcceptRecords(const u32* first, const u32* last) override;
    void AcceptRecord(u32 recID) override;

    u32 get_Limit() const { return mLimit; }

  private:
    bool get_IsFull() const { return mResult->get_Count() >= mLimit; }
    void StopWhenFull();

    u32 mLimit;
};

// Counts the matching records. Unless countAll, the first match stops the scan: count 1 and first
// that record, whatever arrives after it.
class ValueExistsCount : public FormulaWithPredicate {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(ValueExistsCount)

  public:
    ValueExistsCount(smart_ptr<Predicate_Field> predicate, bool countAll);

    void Reset() override;
    bool OnRecord(u32 recID, const I_Value& value) override;
    void AcceptRecord(u32 recID) override;

    u32 get_Count() const { return mCount; }
    bool get_CountAll() const { return mCountAll; }
    // The record that stopped the scan; 0 when none did.
    u32 get_First() const { return mFirst; }

  private:
    // Takes the record unless the scan was already stopped by an earlier one.
    bool Take(u32 recID);

    u32 mCount = 0;
    bool mCountAll;
    u32 mFirst = 0;
};

// Writes one value into every visited record.
class ReplaceFormula : public ModifyFormula {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(ReplaceFormula)

  public:
    // A null value is refused (xInternalError).
    explicit ReplaceFormula(smart_ptr<I_Value> newValue);

    // The new value is assigned to value; the scan stores it as the record's value.
    bool Modify(u32 recID, I_Value& value) override;

    I_Value* get_NewValue() const { return mNewValue.get(); }

  private:
    smart_ptr<I_Value> mNewValue;
};

}  // namespace brik
