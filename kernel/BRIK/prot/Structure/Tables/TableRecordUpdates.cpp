// Updating records: the changed fields of one record, the same values into every record of a set,
// and one field of the current record. Checks run before the first write; a failed write puts the
// record's index entries back.
#include <algorithm>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_Constraint.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/FullText.h"
#include "Sets/BitSet.h"
#include "Sets/I_Set.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "TableStorage/TableStorage.h"

namespace brik {

namespace {

std::vector<REC_ID> AscendingIds(const I_Set& set) {
    std::vector<REC_ID> ids;
    ids.reserve(set.get_Count());
    smart_ptr<I_SetIterator> it = set.MakeNewIterator();
    if (it && it->First()) {
        do ids.push_back(**it);
        while (it->Next());
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

I_FieldEx* Ex(I_Field* field) { return QueryInterfaceAs<I_FieldEx>(field, iid::I_FieldEx); }

bool Holds(const PositionList& list, u32 p) { return std::find(list.begin(), list.end(), p) != list.end(); }

}  // namespace

PositionList Table::get_ChangedFields(u32 mode, bool check) {
    PositionList changed;
    if (!mRecord) return changed;
    const ArrayOfFields& fields = mRecord->get_Fields();
    for (u32 i = mSystemFieldState; i < fields.get_Count(); ++i) {
        I_FieldEx* f = Ex(fields[i]);
        if (!f || !f->get_IsDirty()) continue;
        if (mode == 1 && !f->get_IsMethod()) {
            if (check && f->get_ChangeState() != kForUpdate)
                throw xFieldError(ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE, f->get_Name().c_str());
            if (!f->get_IsValueChanged()) {
                f->put_IsDirty(false);
                continue;
            }
        }
        changed.push_back(i + 1 - mSystemFieldState);
    }
    return changed;
}

void Table::NotifyLinksOfUpdate(REC_ID r) {
    if (!mLinks) return;
    for (I_Link* link : *mLinks) link->UpdateLinkedRecords(r, this, true);
}

void Table::CheckRecordUpdate(REC_ID r, const PositionList& changed, const PositionList& affected) {
    if (r != mRecord->get_RecID()) {
        for (u32 p : ConstraintFieldsOf(affected)) {
            if (Holds(changed, p)) continue;
            if (I_FieldEx* f = Ex(FindFieldByIndex(static_cast<u16>(p)))) f->LoadValue(r);
        }
    }
    for (u32 c : affected) get_Constraint(static_cast<u16>(c))->CheckBeforeUpdate(r);
    if (mLinks)
        for (I_Link* link : *mLinks)
            if (!link->IsUpdateAllowedFor(this, r, false)) throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, link->get_LinkName().c_str());
}

void Table::WriteChangedFields(REC_ID r, const PositionList& changed) {
    UnindexRecordAt(r, &changed, 1);
    try {
        for (u32 p : changed) {
            I_FieldEx* f = Ex(FindFieldByIndex(static_cast<u16>(p)));
            if (!f) continue;
            if (!f->get_IsMethod()) f->StoreValue(r);
            f->put_IsDirty(false);
        }
        RecalcCalculatedFields(r, &changed);
        for (u32 p : changed)
            if (I_FieldEx* f = Ex(FindFieldByIndex(static_cast<u16>(p)))) f->put_IsDirty(true);
    } catch (...) {
        try {
            IndexRecordAt(r, &changed, 0);
            const PositionList still = get_ChangedFields(0, false);
            if (!still.empty()) IndexRecordAt(r, &still, 1);
        } catch (...) {
            LogIgnored("indexing a record again after a failed update");
        }
        throw;
    }
    IndexRecordAt(r, &changed, 0);
}

void Table::UpdateOneRecord(REC_ID r, PositionList& changed, bool& first, PositionList& affected, bool checks) {
    for (u32 p : changed)
        if (I_FieldEx* f = Ex(FindFieldByIndex(static_cast<u16>(p)))) f->LoadOldValue(r);
    if (smart_ptr<I_Trigger> before = get_Trigger(kOnUpdate, kBefore, true)) {
        LoadTriggerFields(before.get(), r);
        before->Fire(r, 0);
        if (first) {
            PositionList now = get_ChangedFields(0, true);
            if (now.size() != changed.size()) {
                changed = std::move(now);
                for (u32 p : changed)
                    if (I_FieldEx* f = Ex(FindFieldByIndex(static_cast<u16>(p)))) f->LoadOldValue(r);
            }
        }
    }
    if (first) {
        affected = AffectedConstraintsOf(changed);
        first = false;
    }
    const REC_ID current = mRecord->get_RecID();
    if (current != r) mRecord->put_RecID(r);
    try {
        if (checks && !affected.empty()) CheckRecordUpdate(r, changed, affected);
        for (u32 c : affected) get_Constraint(static_cast<u16>(c))->AfterUpdate(r);
        NotifyLinksOfUpdate(r);
        WriteChangedFields(r, changed);
    } catch (...) {
        mRecord->put_RecID(current);
        throw;
    }
    mRecord->put_RecID(current);
    if (smart_ptr<I_Trigger> after = get_Trigger(kOnUpdate, kAfter, true)) {
        LoadTriggerFields(after.get(), r);
        after->Fire(r, 0);
    }
}

void Table::UpdateRecord(REC_ID r) {
    GlobalEngineLocker lock;
    CheckWriteEntry();
    FireTrigger(kOnUpdate, kBefore, false, 0, 1);
    UpdateRecordInternal(r);
    FireTrigger(kOnUpdate, kAfter, false, 0, 1);
    mStatistics.Increment(12);
}

void Table::UpdateRecordInternal(REC_ID r) {
    const REC_ID d = r != 0 ? r : mRecord->get_RecID();
    if (!get_RecordExistsEx(d)) return;
    PositionList changed = get_ChangedFields(0, true);
    if (changed.empty()) return;
    bool first = true;
    PositionList affected;
    UpdateOneRecord(d, changed, first, affected, true);
    for (u32 p : changed)
        if (I_FieldEx* f = Ex(FindFieldByIndex(static_cast<u16>(p)))) f->put_IsDirty(false);
    FtsAfterChange(d, kFtsRecordUpdated);
}

void Table::UpdateAllRecords(const I_Set* set) {
    GlobalEngineLocker lock;
    CheckWriteEntry();
    PositionList changed = get_ChangedFields(0, true);
    smart_ptr<I_Set> records = set ? LiveRecordsOf(set) : SelectAllRecords();
    if (!records) return;
    const std::vector<REC_ID> ids = AscendingIds(*records);
    const PositionList affected = AffectedConstraintsOf(changed);
    if (!ids.empty() && !affected.empty()) {
        PositionList needed;
        for (u32 p : ConstraintFieldsOf(affected))
            if (!Holds(changed, p)) needed.push_back(p);
        for (u32 c : affected) get_Constraint(static_cast<u16>(c))->CheckBeforeBulkUpdate(records.get());
        for (REC_ID g : ids) {
            for (u32 p : needed)
                if (I_FieldEx* f = Ex(FindFieldByIndex(static_cast<u16>(p)))) f->LoadValue(g);
            for (u32 c : affected) get_Constraint(static_cast<u16>(c))->CheckBeforeUpdate(g);
            if (mLinks)
                for (I_Link* link : *mLinks)
                    if (!link->IsUpdateAllowedFor(this, g, false))
                        throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, link->get_LinkName().c_str());
        }
    }
    bool feedsCalculated = false;
    for (u32 p : changed) feedsCalculated = feedsCalculated || FieldFeedsIndexedCalculatedField(FindFieldByIndex(static_cast<u16>(p)), true);
    if (feedsCalculated || HasTrigger(kOnUpdate, kBefore, true) || HasTrigger(kOnUpdate, kAfter, true)) {
        UpdateRecordsOneByOne(*records, changed);
        return;
    }
    const bool statement = HasTrigger(kOnUpdate, kBefore, false) || HasTrigger(kOnUpdate, kAfter, false);
    if (statement) FireTrigger(kOnUpdate, kBefore, false, 0, 1);
    UpdateRecordsByFormula(*records, changed);
    if (statement) FireTrigger(kOnUpdate, kAfter, false, 0, 1);
}

void Table::UpdateRecordsOneByOne(const I_Set& records, PositionList& changed) {
    FireTrigger(kOnUpdate, kBefore, false, 0, 1);
    bool first = true;
    PositionList affected;
    for (REC_ID r : AscendingIds(records)) UpdateOneRecord(r, changed, first, affected, false);
    for (u32 p : changed)
        if (I_FieldEx* f = Ex(FindFieldByIndex(static_cast<u16>(p)))) f->put_IsDirty(false);
    FireTrigger(kOnUpdate, kAfter, false, 0, 1);
}

void Table::UpdateRecordsByFormula(const I_Set& records, const PositionList& changed) {
    if (changed.empty() || records.get_IsEmpty()) return;
    TableWriteRules& rules = GetTableWriteRules();
    const std::vector<REC_ID> ids = AscendingIds(records);
    PositionList kept;
    for (u32 c : AffectedConstraintsOf(changed))
        if (get_Constraint(static_cast<u16>(c))->get_Kind() <= 1) kept.push_back(c);
    PositionList needed;
    if (!kept.empty())
        for (u32 p : ConstraintFieldsOf(kept))
            if (!Holds(changed, p)) needed.push_back(p);
    for (REC_ID r : ids) {
        if (!kept.empty()) {
            for (u32 p : needed)
                if (I_FieldEx* f = Ex(FindFieldByIndex(static_cast<u16>(p)))) f->LoadValue(r);
            for (u32 c : kept) get_Constraint(static_cast<u16>(c))->AfterUpdate(r);
        }
        NotifyLinksOfUpdate(r);
    }
    if (get_IndexCount() != 0) {
        ClearTouchedCompoundIndexes();
        for (u32 p : changed)
            if (I_Field* f = FindFieldByIndex(static_cast<u16>(p))) MarkCompoundIndexesOfField(f);
        UnindexRecordsInCompoundIndexes(&records);
    }
    for (u32 p : changed) {
        I_Field* field = FindFieldByIndex(static_cast<u16>(p));
        I_FieldEx* f = Ex(field);
        if (!f || f->get_IsMethod()) continue;
        smart_ptr<I_Value> value = f->get_Value(kUndefined);
        smart_ptr<I_Value> copy = value ? value->Clone(true) : nullptr;
        if (rules.ApplyFormula(f, copy, const_cast<I_Set*>(&records))) continue;
        // No formula task: the records take the value one by one, the field's index following.
        for (REC_ID r : ids) {
            f->LoadOldValue(r);
            AddToFieldIndex(field, r, 1, true);
            f->StoreValue(r);
            AddToFieldIndex(field, r, 0, false);
        }
    }
    if (get_IndexCount() != 0)
        if (const BitSet* marked = get_TouchedCompoundIndexes())
            for (REC_ID c : AscendingIds(*marked))
                for (REC_ID r : ids) AddToCompoundIndex(get_Index(c), r, 1, false);
}

void Table::UpdateFieldValue(I_Field* field, bool skipChecks, bool skipRecalculation, bool keepIndexes) {
    I_FieldEx* target = Ex(field);
    if (!target) return;
    const REC_ID r = mRecord->get_RecID();
    FireTrigger(kOnUpdate, kBefore, true, r, 1);
    if (!get_RecordExistsEx(r)) {
        target->put_IsDirty(false);
        return;
    }
    PositionList changed;
    const bool some = !(skipChecks && skipRecalculation && keepIndexes);
    if (some) changed = get_ChangedFields(1, true);
    if (!skipChecks && !changed.empty()) {
        const PositionList affected = AffectedConstraintsOf(changed);
        if (!affected.empty()) CheckRecordUpdate(r, changed, affected);
        for (u32 c : affected) get_Constraint(static_cast<u16>(c))->AfterUpdate(r);
    }
    // The links hear of the change once, while the old values are still stored.
    NotifyLinksOfUpdate(r);
    const bool reindex = !keepIndexes && !changed.empty();
    if (reindex) UnindexRecordAt(r, &changed, 1);
    try {
        if (!target->get_IsMethod()) target->StoreValue(r);
        target->put_IsDirty(false);
        if (!skipRecalculation && !changed.empty()) RecalcCalculatedFields(r, &changed);
    } catch (...) {
        if (reindex) {
            try {
                IndexRecordAt(r, &changed, 0);
                const PositionList still = get_ChangedFields(1, false);
                if (!still.empty()) IndexRecordAt(r, &still, 1);
            } catch (...) {
                LogIgnored("indexing a record again after a failed update");
            }
        }
        throw;
    }
    if (reindex) IndexRecordAt(r, &changed, 0);
    FireTrigger(kOnUpdate, kAfter, true, r, 1);
    FtsAfterChange(r, kFtsRecordUpdated);
}

}  // namespace brik
