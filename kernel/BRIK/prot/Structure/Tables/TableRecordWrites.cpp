// Adding and deleting records, the flush and the index-changes switch: each path consults the
// constraints, links, triggers, storage, indexes, key-value stores and full-text in a fixed order.
#include <algorithm>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Indexes/Core/I_Index.h"
#include "FileLocks/FileLocks.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "Structure_Storage/DbStorage/I_DatabaseStorage.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_Constraint.h"
#include "Interfaces/I_Volume.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "Locks/GlobalEngineLocker.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/FullText.h"
#include "Sets/BitSet.h"
#include "Sets/I_Set.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Interfaces/I_FldStorage.h"
#include "TableStorage/TableStorage.h"
#include "Values/Value_Numeric.h"

namespace brik {

namespace {

// The links held while they act: a link emptying itself leaves the list and joins it again, and a
// cascade may change other tables' lists.
std::vector<smart_ptr<I_Link>> HeldLinks(const ArrayOfSmartPtrs<I_Link>* links) {
    std::vector<smart_ptr<I_Link>> held;
    if (links)
        for (I_Link* link : *links) held.emplace_back(link);
    return held;
}

I_Index* IndexOf(Field_Imp* f) {
    auto* storage = dynamic_cast<FldStorage*>(f->get_FldStorage());
    return storage ? storage->get_Index() : nullptr;
}

std::string Utf8(const String& s) { return std::string(s.getBufferUtf8() ? s.getBufferUtf8() : ""); }

// Ascending RecIDs of a set.
std::vector<REC_ID> Ascending(const I_Set& set) {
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

void IndexWarning(const char* title, const String& table, const String& field, REC_ID r, const xException* e) {
    if (gWarningsMode.get() == 0) return;
    std::string detail(".");
    detail += Utf8(table);
    detail += ".";
    detail += Utf8(field);
    detail += ". RecID: ";
    detail += std::to_string(r);
    if (e) {
        detail += ". Msg: ";
        detail += Utf8(const_cast<xException*>(e)->get_ErrorString());
    }
    LogWarning(title, detail.c_str());
}

}  // namespace

// ---------------------------------------------------------------- shared steps

void Table::CheckWriteEntry() const {
    CheckStorageOpen();
    if (mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    // A database whose flush failed refuses changes: only its reopen brings back a sound state.
    if (auto* ex = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx))
        if (std::shared_ptr<StorageErrorState> state = ErrorStateOf(ex->get_Storage())) state->Check();
    const_cast<Table*>(this)->CheckEncryptionKey();
}

bool Table::HasTrigger(u16 event, u16 time, bool rowLevel) const { return get_Trigger(event, time, rowLevel) != nullptr; }

void Table::FireTrigger(u16 event, u16 time, bool rowLevel, REC_ID r, i32 flag) {
    if (smart_ptr<I_Trigger> trigger = get_Trigger(event, time, rowLevel)) trigger->Fire(r, flag);
}

void Table::LoadTriggerFields(I_Trigger* trigger, REC_ID r) {
    trigger->Prepare();
    // The trigger may read any field: the clean ones take their stored and old values of the record.
    for (u32 i = mSystemFieldState; i < mRecord->get_FieldCount(); ++i) {
        auto* f = QueryInterfaceAs<I_FieldEx>(mRecord->get_Fields()[i], iid::I_FieldEx);
        if (!f || f->get_IsDirty()) continue;
        f->LoadValue(r);
        f->LoadOldValue(r);
        f->put_IsDirty(false);
    }
}

namespace {

smart_ptr<BitSet> SetOf(const PositionList& list) {
    u32 top = 1;
    for (u32 p : list) top = std::max(top, p);
    smart_ptr<BitSet> set(new BitSet(top + 1));
    for (u32 p : list) set->Append(p);
    return set;
}

PositionList ListOf(const I_Set* set) {
    PositionList list;
    if (set)
        for (REC_ID p : Ascending(*set)) list.push_back(p);
    return list;
}

}  // namespace

void Table::IndexRecordAt(REC_ID r, const PositionList* fields, u32 mode) {
    if (!fields) {
        IndexRecord(r, nullptr, mode);
        return;
    }
    if (fields->empty()) return;
    smart_ptr<BitSet> set = SetOf(*fields);
    IndexRecord(r, set.get(), mode);
}

void Table::UnindexRecordAt(REC_ID r, const PositionList* fields, u32 mode) {
    if (!fields) {
        UnindexRecord(r, nullptr, mode);
        return;
    }
    if (fields->empty()) return;
    smart_ptr<BitSet> set = SetOf(*fields);
    UnindexRecord(r, set.get(), mode);
}

PositionList Table::AffectedConstraintsOf(const PositionList& fields) const {
    if (fields.empty() || mConstraints.empty()) return {};
    smart_ptr<BitSet> set = SetOf(fields);
    smart_ptr<BitSet> affected = get_AffectedConstraints(set.get());
    return ListOf(affected.get());
}

PositionList Table::ConstraintFieldsOf(const PositionList& constraints) const {
    if (constraints.empty()) return {};
    smart_ptr<BitSet> set = SetOf(constraints);
    smart_ptr<BitSet> fields = get_ConstraintFields(set.get());
    return ListOf(fields.get());
}

void Table::RecalcCalculatedFields(REC_ID r, const PositionList* changed) {
    if (mMethodFields->get_Count() == 0) return;
    if (changed && changed->size() < mMethodFields->get_Count()) {
        for (u32 p : *changed) {
            I_Field* field = FindFieldByIndex(static_cast<u16>(p));
            if (!field || !field->get_IsMethod()) continue;
            if (auto* f = QueryInterfaceAs<I_FieldEx>(field, iid::I_FieldEx)) f->LoadValue(r);
        }
        return;
    }
    for (I_Field* field : *mMethodFields)
        if (auto* f = QueryInterfaceAs<I_FieldEx>(field, iid::I_FieldEx)) f->LoadValue(r);
}

void Table::CutLockFile() {
    if (mLocks && mLocks->get_File()) mLocks->TrimToStorage();
}

void Table::FtsAfterChange(REC_ID r, u32 kind) {
    TableWriteRules& rules = GetTableWriteRules();
    if (mIndexChanges != 0) {
        rules.NotifyFts(this, r, kind);
        return;
    }
    try {
        rules.MarkFtsDirty(this);
    } catch (const xException& e) {
        if (gWarningsMode.get() != 0)
            LogWarning("Eat throw from FTS MarkIndexesDirty()", const_cast<xException&>(e).get_ErrorString().c_str());
    } catch (...) {
        if (gWarningsMode.get() != 0) LogWarning("Eat throw from FTS MarkIndexesDirty()", "");
    }
}

smart_ptr<I_Set> Table::LiveRecordsOf(const I_Set* set) const {
    if (!set) return SelectAllRecords();
    smart_ptr<BitSet> live(new BitSet(std::max<u32>(get_PhysicalRecordCountEx(), 1)));
    for (REC_ID r : Ascending(*set))
        if (get_RecordExistsEx(r)) live->Append(r);
    return live;
}

// ---------------------------------------------------------------- adding

void Table::CheckUniqueIndexesAccept() const {
    for (I_Field* field : mRecord->get_Fields()) {
        auto* f = dynamic_cast<Field_Imp*>(field);
        if (!f || !f->get_Unique() || f->get_IsMethod() || f->get_IsNull() || !f->get_FldStorage()) continue;
        I_Index* index = IndexOf(f);
        if (!index || index->FindSingleValue(f->get_ValuePtr()) == 0) continue;
        IndexWarning("ERR_INDEX_UNIQUE_VIOLATION caught. Check the field data to be really unique.", mName,
                     f->get_Name(), 0, nullptr);
        throw xIndexError(ERR_INDEX_UNIQUE_VIOLATION, f->get_Name().c_str());
    }
}

REC_ID Table::AddRecord() {
    GlobalEngineLocker lock;
    CheckWriteEntry();
    FireTrigger(kOnInsert, kBefore, false, 0, 1);
    const REC_ID r = InsertRecord();
    FireTrigger(kOnInsert, kAfter, false, 0, 1);
    mStatistics.Increment(0);
    return r;
}

REC_ID Table::InsertRecord() {
    if (mStorage && mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    FireTrigger(kOnInsert, kBefore, true, 0, 1);
    const REC_ID r = WriteNewRecord();
    FireTrigger(kOnInsert, kAfter, true, r, 1);
    return r;
}

REC_ID Table::WriteNewRecord() {
    CheckStorageOpen();
    TableWriteRules& rules = GetTableWriteRules();
    for (const smart_ptr<I_Constraint>& c : mConstraints) c->CheckBeforeInsert();
    if (mLinks)
        for (I_Link* link : *mLinks)
            if (!link->IsUpdateAllowedFor(this, 0, false)) throw xLinkError(ERR_LINK_RESTRICT_VIOLATION, link->get_LinkName().c_str());

    CheckUniqueIndexesAccept();
    const REC_ID r = mStorage->NewRecID();
    mRecord->put_RecID(r);
    try {
        mRecord->StoreValues();
    } catch (...) {
        mRecord->RecoverFailedStore();
        throw;
    }
    if (mIndexChanges != 0) RecalcCalculatedFields(r, nullptr);
    mStorage->MarkRecord(r);
    if (mLocks && mLocks->get_File()) mLocks->get_File()->Write_ulong(u64(r - 1) * 4, 0);

    try {
        IndexRecord(r, nullptr, 0);
    } catch (...) {
        // A broken unique index: no record is left behind. Freeing it takes its entries out again.
        try {
            mStorage->RemoveRecord(r);
            CutLockFile();
        } catch (...) {
            LogIgnored("removing a record whose indexing failed");
        }
        mRecord->put_RecID(0);
        throw;
    }

    FtsAfterChange(r, kFtsRecordAdded);
    SelectClientLastRecord()->put_ULong(r);
    rules.NoteLastInsertedRecID(mDatabase, r);
    return r;
}

REC_ID Table::WriteNewRecordAt() {
    const REC_ID r = mStorage->NewRecID2();
    mRecord->put_RecID(r);
    mRecord->StoreValues();
    if (mIndexChanges != 0) RecalcCalculatedFields(r, nullptr);
    mStorage->MarkRecord(r);
    return r;
}

REC_ID Table::get_LastInsertedRecID() {
    GlobalEngineLocker lock;
    return SelectClientLastRecord()->get_ULong();
}

// ---------------------------------------------------------------- deleting

void Table::DeleteRecord(REC_ID r) {
    GlobalEngineLocker lock;
    CheckWriteEntry();
    if ((HasTrigger(kOnDelete, kBefore, true) || HasTrigger(kOnDelete, kAfter, true)) && get_RecordExistsEx(r)) {
        mRecord->put_RecID(r);
        mRecord->LoadOldValues(nullptr);
    }
    FireTrigger(kOnDelete, kBefore, false, 0, 1);
    DeleteRecordInternal(r);
    FireTrigger(kOnDelete, kAfter, false, 0, 1);
    mStatistics.Increment(3);
}

REC_ID Table::DeleteRecordInternal(REC_ID r) {
    const REC_ID d = r != 0 ? r : mRecord->get_RecID();
    if (d == 0) throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::to_string(r), Utf8(mName));
    FireTrigger(kOnDelete, kBefore, true, d, 1);
    CheckDeletion(d);
    const REC_ID next = DoDeleteRecord(d);
    FireTrigger(kOnDelete, kAfter, true, next, 1);
    mRecord->put_RecID(next);
    if (next != 0) LoadRecordValues(nullptr);
    return next;
}

REC_ID Table::DoDeleteRecord(REC_ID d) {
    GoToRecordEx(d, nullptr);
    for (const smart_ptr<I_Link>& link : HeldLinks(mLinks.get())) {
        link->DeleteLinkedRecords(d, this, true);
        if (mRecord->get_RecID() != d) GoToRecordEx(d, nullptr);
    }
    REC_ID next = 0;
    const bool live = get_RecordExistsEx(d);
    if (live) {
        // Its compound keys go here; freeing the record takes each field's entry out of its index.
        for (u32 i = 1; i <= get_IndexCount(); ++i) AddToCompoundIndex(get_Index(i), d, 0, true);
        try {
            next = mStorage->RemoveRecord(d);
        } catch (...) {
            // The record stays with its stored values; its index entries come back.
            if (get_RecordExistsEx(d)) {
                try {
                    GoToRecordEx(d, nullptr);
                    IndexRecord(d, nullptr, 0);
                } catch (...) {
                    LogIgnored("indexing a record again after a failed delete");
                }
            }
            throw;
        }
        CutLockFile();
    }
    if (mKeyValues) {
        Value_ulong key(d);
        for (I_KeyValue* kv : *mKeyValues) kv->DeleteByMask(&key, nullptr);
    }
    if (live) FtsAfterChange(d, kFtsRecordDeleted);
    return next;
}

void Table::DeleteAllRecords(const I_Set* set) {
    GlobalEngineLocker lock;
    CheckWriteEntry();
    const bool rowTriggers = HasTrigger(kOnDelete, kBefore, true) || HasTrigger(kOnDelete, kAfter, true);
    if (rowTriggers) {
        FireTrigger(kOnDelete, kBefore, false, 0, 1);
        smart_ptr<I_Set> records = set ? LiveRecordsOf(set) : SelectAllRecords();
        if (records)
            for (REC_ID r : Ascending(*records)) {
                if (!get_RecordExistsEx(r)) continue;
                mRecord->put_RecID(r);
                mRecord->LoadOldValues(nullptr);
                DeleteRecordInternal(r);
            }
        mRecord->put_RecID(0);
        FireTrigger(kOnDelete, kAfter, false, 0, 1);
        return;
    }
    const bool statementTriggers = HasTrigger(kOnDelete, kBefore, false) || HasTrigger(kOnDelete, kAfter, false);
    if (statementTriggers) FireTrigger(kOnDelete, kBefore, false, 0, 1);
    DeleteRecordsFast(set);
    if (statementTriggers) FireTrigger(kOnDelete, kAfter, false, 0, 1);
}

void Table::DeleteRecordsFast(const I_Set* set) {
    smart_ptr<I_Set> records = set ? LiveRecordsOf(set) : SelectAllRecords();
    if (!records) return;
    if (records->get_Count() == mStorage->get_RecordCount()) {
        DeleteEveryRecord(*records);
        return;
    }
    const std::vector<REC_ID> ids = Ascending(*records);
    for (REC_ID r : ids) CheckDeletion(r);
    for (REC_ID r : ids) DoDeleteRecord(r);
    mRecord->put_RecID(0);
}

void Table::DeleteEveryRecord(const I_Set& records) {
    const std::vector<REC_ID> ids = Ascending(records);
    for (REC_ID r : ids) CheckDeletion(r);
    for (const smart_ptr<I_Link>& link : HeldLinks(mLinks.get())) link->DeleteAllLinkedRecords(this, false);
    if (mKeyValues)
        for (I_KeyValue* kv : *mKeyValues) kv->DeleteByMask(nullptr, nullptr);
    // Emptied indexes are made again from the stored values on their next use.
    for (I_Field* field : mRecord->get_Fields()) {
        auto* f = dynamic_cast<Field_Imp*>(field);
        if (f && f->get_Indexed() && f->get_FldStorage()) f->get_FldStorage()->DropIndex();
    }
    for (REC_ID r : ids) {
        mRecord->put_RecID(r);
        if (get_RecordExistsEx(r)) mStorage->RemoveRecord(r);
        CutLockFile();
    }
    mRecord->put_RecID(0);
    ReindexCompoundIndexes();
    GetTableWriteRules().MarkFtsDirty(this);
}

void Table::Truncate() {
    GlobalEngineLocker lock;
    CheckWriteEntry();
    if (mLinks)
        for (I_Link* link : *mLinks)
            if (link->get_Count() != 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate with not-empty links");
    for (u16 time : {u16(kBefore), u16(kAfter)})
        for (bool row : {true, false})
            if (HasTrigger(kOnDelete, time, row)) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate with OnDelete triggers");
    if (mKeyValues)
        for (I_KeyValue* kv : *mKeyValues) {
            kv->ThrowOut();
            kv->Create();
        }
    GetTableWriteRules().ClearFts(this);
    mStorage->DeleteData();
    mStorage->Create();
    mRecord->put_RecID(0);
    ReindexCompoundIndexes();
}

// ---------------------------------------------------------------- flush and the index switch

void Table::Flush() {
    GlobalEngineLocker lock;
    if (mStorage) mStorage->Flush();
    // The database's own volumes: the journal is durable before their pages are written.
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx);
    if (I_DatabaseStorage* storage = ex ? ex->get_Storage() : nullptr) {
        I_RollbackJournal* journal = nullptr;
        if (auto* volume = dynamic_cast<VolumeOnFile*>(storage->get_Volume(0).get())) journal = volume->get_Journal();
        if (storage->get_IsOpen() && !storage->get_IsReadOnly()) FlushDatabaseStorage(storage, journal);
    }
    mStatistics.Increment(6);
}

void Table::put_IndexChanges(bool on) {
    GlobalEngineLocker lock;
    const u8 value = on ? 1 : 0;
    if (value == mIndexChanges) return;
    mIndexChanges = value;
    for (I_Field* field : mRecord->get_Fields()) {
        auto* f = dynamic_cast<Field_Imp*>(field);
        if (!f || !f->get_Indexed() || f->get_Unique()) continue;
        if (on) f->Reindex();
        else if (I_FldStorage* storage = f->get_FldStorage()) storage->DropIndex();
    }
    if (!on) GetTableWriteRules().MarkFtsDirty(this);
}

}  // namespace brik
