// Formulas: the visitors a scan of a field's values calls for the records it visits.
// Implemented by the field searches; the storage layer only drives them.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Interfaces/Predicate_Field.h"

namespace brik {

struct I_Value;

class Formula : public I_Unknown {
  public:
    // Prepares for a new scan.
    virtual void Reset() {}
};

// A formula that reads values; every operation it does not override does nothing.
class ConstFormula : public Formula {
  public:
    virtual bool get_ExcludesNulls() const { return false; }
    // Whether the value satisfies the formula.
    virtual bool Match(const I_Value& value) { (void)value; return false; }
    // The record's value was read; answers whether the record was taken.
    virtual bool OnRecord(u32 recID, const I_Value& value) { (void)recID; (void)value; return false; }
    // Records already known to match, ascending: each goes through AcceptRecord.
    virtual void AcceptRecords(const u32* first, const u32* last) {
        for (; first != last; ++first) AcceptRecord(*first);
    }
    // One record already known to match.
    virtual void AcceptRecord(u32 recID) { (void)recID; }
};

// The formula of a field search: tests values with its predicate (which may be absent).
class FormulaWithPredicate : public ConstFormula {
  public:
    explicit FormulaWithPredicate(smart_ptr<Predicate_Field> predicate = nullptr)
        : mPredicate(std::move(predicate)) {}

    Predicate_Field* get_Predicate() const { return mPredicate.get(); }

  protected:
    smart_ptr<Predicate_Field> mPredicate;
};

}  // namespace brik
