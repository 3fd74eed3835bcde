// Formulas: the visitors a field scan or a formula task calls for every record it visits. Reading
// formulas test values with a field predicate and collect or count matches; modifying formulas
// rewrite each visited value.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Task.h"
#include "Interfaces/Predicate_Field.h"

namespace brik {

struct I_Value;

class Formula : public I_Unknown {
  public:
    // Prepares for a new scan.
    virtual void Reset() {}

    // The scan or task running the formula sets itself here; borrowed (the host owns the formula).
    I_Task* get_Host() const { return mHost; }
    void put_Host(I_Task* host) { mHost = host; }

  protected:
    // Asks the host to end the scan early (state 2). Without a host the scan runs to its end, so
    // formulas that stop must not rely on being called no more.
    void RequestStop() {
        if (mHost) mHost->put_State(I_Task::kFinished);
    }

  private:
    I_Task* mHost = nullptr;
};

// A formula that writes: each visited value is handed to Modify, and stored back when it answers true.
class ModifyFormula : public Formula {
  public:
    virtual bool Modify(u32 recID, I_Value& value) { (void)recID; (void)value; return false; }
};

// A formula that reads; every operation it does not override does nothing.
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

    // Without a predicate nothing is tested, so nothing can match a NULL either.
    bool get_ExcludesNulls() const override { return mPredicate ? mPredicate->get_ExcludesNulls() : true; }
    // Without a predicate no value matches.
    bool Match(const I_Value& value) override { return mPredicate ? mPredicate->Match(value) : false; }
    bool OnRecord(u32 recID, const I_Value& value) override = 0;

  protected:
    smart_ptr<Predicate_Field> mPredicate;
};

}  // namespace brik
