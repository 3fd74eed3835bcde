#include "Structure/Tasks/FormulaTasks.h"

#include <string>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Table.h"
#include "Methods/FormulaTaskRun.h"
#include "Services/Logs/KernelLogs.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Interfaces/I_FieldEx.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"

namespace brik {

namespace {


I_FieldEx* FieldEx(const smart_ptr<I_Field>& field) { return QueryInterfaceAs<I_FieldEx>(field.get(), iid::I_FieldEx); }

bool Stopped(const I_Task& task) {
    const I_Task::EState state = task.get_State();
    return state == I_Task::kFinished || state == I_Task::kCancelled;
}

double Fraction(u32 processed, u32 total, I_Task::EState state) {
    if (total == 0) return state == I_Task::kFinished ? 1.0 : 0.0;
    return static_cast<double>(processed) / static_cast<double>(total);
}

void WarnCorrupted(I_Field* field, REC_ID r, xException& e) {
    if (gWarningsMode.get() == 0) return;
    I_Table* table = field->get_Table();
    String detail(u".");
    if (table) detail.append(table->get_Name());
    detail.append(u".");
    detail.append(field->get_Name());
    detail.append(u". RecID: ");
    detail.append(std::to_string(r).c_str());
    detail.append(u". Msg: ");
    detail.append(e.get_ErrorString());
    LogWarning("ERR_INDEX_CORRUPTED caught. Check the field data to be really unique.", detail.c_str());
}

}  // namespace

// ---------------------------------------------------------------- ApplyFormula

ApplyFormula::ApplyFormula(I_FieldEx* field, smart_ptr<ModifyFormula> formula, smart_ptr<I_Set> selection)
    : mField(field), mFormula(std::move(formula)), mSelection(std::move(selection)) {
    if (mFormula) mFormula->put_Host(this);
    if (mSelection) {
        mIterator = mSelection->MakeNewIterator();
        mTotal = mSelection->get_Count();
    }
}

ApplyFormula::~ApplyFormula() {
    if (mFormula && mFormula->get_Host() == this) mFormula->put_Host(nullptr);
}

double ApplyFormula::get_Completion() const { return Fraction(mProcessed, mTotal, get_State()); }

void ApplyFormula::Run() {
    FormulaTaskRun run(*this);
    mProcessed = 0;
    I_FieldEx* field = FieldEx(mField);
    if (!field || !mFormula || field->get_IsMethod()) return;
    I_FldStorage* storage = field->get_FldStorage();
    I_Index* index = storage ? storage->EnsureIndex(true) : nullptr;
    REC_ID r = (mTotal != 0 && mIterator) ? mIterator->FirstItem() : 0;
    if (r == 0) {
        field->put_IsDirty(false);
        return;
    }
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    smart_ptr<I_Value> old = index ? value->Clone(false) : nullptr;
    for (; r != 0; r = mIterator->NextItem()) {
        field->ReadValue(r, value.get());
        bool keyOut = false;
        try {
            if (index) {
                old->Assign(*value);
                index->DeleteRecord(old.get(), r);
                keyOut = true;
            }
            mFormula->Modify(r, *value);
            field->put_IsDirty(true);
            field->WriteValue(r, value.get());
            field->put_IsDirty(false);
            if (index) {
                index->AddRecord(value.get(), r);
                keyOut = false;
            }
        } catch (xException& e) {
            field->put_IsDirty(false);
            if (!keyOut && index && e.get_ErrorCode() == ERR_INDEX_CORRUPTED && index->get_IsUnique())
                WarnCorrupted(mField.get(), r, e);
            if (keyOut) {
                // The record keeps an index entry for the value it now holds.
                try {
                    field->ReadValue(r, value.get());
                    index->AddRecord(value.get(), r);
                } catch (const xException&) {
                    LogIgnored("indexing a record's value again");
                }
            }
            throw;
        }
        ++mProcessed;
        if (Stopped(*this)) break;
    }
}

// ---------------------------------------------------------------- UseFormula

UseFormula::UseFormula(I_FieldEx* field, smart_ptr<FormulaWithPredicate> predicate, smart_ptr<I_Set> records,
                       u32 limit, smart_ptr<I_Value> value)
    : mField(field), mPredicate(std::move(predicate)), mLimit(limit), mValue(std::move(value)) {
    if (mPredicate) mPredicate->put_Host(this);
    if (records && dynamic_cast<ArraySet*>(records.get()) && field) {
        I_Table* table = field->get_Table();
        I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
        const u32 physical = storage ? storage->get_PhysicalRecordCount() : 0;
        smart_ptr<BitSet> bits(new BitSet(physical));
        smart_ptr<I_SetIterator> it = records->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem())
            if (r <= physical) bits->Append(r);
        records = smart_ptr<I_Set>(bits.get());
    }
    mRecords = std::move(records);
    if (mRecords) {
        mIterator = mRecords->MakeNewIterator();
        mTotal = mLimit == 0 ? 0 : mRecords->get_Count();
    }
}

UseFormula::~UseFormula() {
    if (mPredicate && mPredicate->get_Host() == this) mPredicate->put_Host(nullptr);
}

double UseFormula::get_Completion() const { return Fraction(mProcessed, mTotal, get_State()); }

void UseFormula::Run() {
    FormulaTaskRun run(*this);
    mProcessed = 0;
    if (mPredicate) mPredicate->Reset();
    I_FieldEx* field = FieldEx(mField);
    if (mTotal == 0 || !field || !mPredicate || !mIterator) return;
    REC_ID r = mIterator->FirstItem();
    smart_ptr<I_Value> value = mValue ? mValue : field->get_Value()->Clone(false);
    // No index offers a search object yet: the records are walked.
    u32 matches = 0;
    for (; r != 0; r = mIterator->NextItem()) {
        field->ReadValue(r, value.get());
        const bool taken = mPredicate->OnRecord(r, *value);
        ++mProcessed;
        if (taken && ++matches >= mLimit) {
            ++mProcessed;
            break;
        }
        if (Stopped(*this)) break;
    }
}

}  // namespace brik
