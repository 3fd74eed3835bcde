// Tasks that walk the records of a set field by field with a formula: ApplyFormula writes a computed
// value into every record, UseFormula tests a predicate up to a limit of matches. Their creators run
// them through Run; the task is the formula's host, so a formula's stop request ends the walk.
#pragma once

#include "Indexes/Formulas/Formulas.h"
#include "Interfaces/Formula.h"
#include "Services/Tasks/Tasks.h"
#include "Interfaces/I_Field.h"
#include "Sets/I_Set.h"

namespace brik {

struct I_FieldEx;
struct I_Value;

class ApplyFormula : public Task {
  public:
    ApplyFormula(I_FieldEx* field, smart_ptr<ModifyFormula> formula, smart_ptr<I_Set> selection);
    ~ApplyFormula() override;

    // Every error passes on; records written before it stay written (and indexed).
    void Run() override;
    double get_Completion() const override;

    u32 get_Total() const { return mTotal; }
    u32 get_Processed() const { return mProcessed; }

  private:
    smart_ptr<I_Field> mField;
    smart_ptr<ModifyFormula> mFormula;
    smart_ptr<I_Set> mSelection;
    smart_ptr<I_SetIterator> mIterator;
    u32 mTotal = 0;
    u32 mProcessed = 0;
};

class UseFormula : public Task {
  public:
    // An ArraySet is walked as a BitSet of the table's physical record count. value may be null.
    UseFormula(I_FieldEx* field, smart_ptr<FormulaWithPredicate> predicate, smart_ptr<I_Set> records, u32 limit,
               smart_ptr<I_Value> value);
    ~UseFormula() override;

    void Run() override;
    double get_Completion() const override;

    u32 get_Total() const { return mTotal; }
    u32 get_Processed() const { return mProcessed; }

  private:
    smart_ptr<I_Field> mField;
    smart_ptr<FormulaWithPredicate> mPredicate;
    smart_ptr<I_Set> mRecords;
    smart_ptr<I_SetIterator> mIterator;
    u32 mLimit;
    smart_ptr<I_Value> mValue;
    u32 mTotal = 0;
    u32 mProcessed = 0;
};

}  // namespace brik
