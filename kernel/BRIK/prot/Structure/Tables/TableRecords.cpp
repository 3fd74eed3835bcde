// Record navigation and record locks of the table.
#include "Exceptions/Exceptions.h"
#include "Values/I_Value.h"
#include "FileLocks/FileLocks.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_Method.h"
#include "Structure/Fields/Field_Imp.h"
#include "Services/Seams/TableMaker.h"
#include "Services/Seams/TableWriteRules.h"
#include "Structure/KeyValues/KeyValue_ForOwners.h"
#include "Sets/I_Set.h"
#include "Structure/Tables/Table.h"
#include "Structure/Tables/Table_Join.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

// ---- navigation
//
// Every step starts from the current record: the storage's own position is set first (GoToRecID),
// so asking for BOF or EOF between steps never changes what the next step gives.

bool Table::EdgeRecordEx(bool last, const ArrayOfFields* fields) {
    if (!mStorage || !mRecord) return false;
    if (mStorage->get_RecordCount() == 0) {
        mRecord->put_RecID(0);
        return false;
    }
    const REC_ID r = last ? mStorage->LastRecID() : mStorage->FirstRecID();
    if (r == 0) return false;
    mRecord->put_RecID(r);
    LoadRecordValues(fields);
    return true;
}

bool Table::FirstRecordEx(const ArrayOfFields* fields) { return EdgeRecordEx(false, fields); }

bool Table::LastRecordEx(const ArrayOfFields* fields) { return EdgeRecordEx(true, fields); }

bool Table::NextRecordEx(const ArrayOfFields* fields) {
    if (!mStorage || !mRecord) return false;
    const REC_ID current = mRecord->get_RecID();
    if (current == 0 || current == mStorage->get_PhysicalRecordCount()) return false;
    // The current record may have gone meanwhile: step to the nearest live one after it.
    REC_ID r = 0;
    if (mStorage->GoToRecID(current) == current) {
        r = mStorage->NextRecID();
    } else {
        for (REC_ID probe = current + 1; probe <= mStorage->get_PhysicalRecordCount(); ++probe) {
            if (mStorage->get_RecordExists(probe)) {
                r = mStorage->GoToRecID(probe);
                break;
            }
        }
    }
    if (r == 0) return false;
    mRecord->put_RecID(r);
    LoadRecordValues(fields);
    return true;
}

bool Table::PrevRecordEx(const ArrayOfFields* fields) {
    if (!mStorage || !mRecord) return false;
    const REC_ID current = mRecord->get_RecID();
    if (current < 2) return false;
    REC_ID r = 0;
    if (mStorage->GoToRecID(current) == current) {
        r = mStorage->PrevRecID();
    } else {
        for (REC_ID probe = current - 1; probe >= 1; --probe) {
            if (mStorage->get_RecordExists(probe)) {
                r = mStorage->GoToRecID(probe);
                break;
            }
        }
    }
    if (r == 0) return false;
    mRecord->put_RecID(r);
    LoadRecordValues(fields);
    return true;
}

bool Table::GoToRecordEx(REC_ID r, const ArrayOfFields* fields) {
    if (!mStorage || !mRecord) return false;
    if (r == 0) {
        mRecord->put_RecID(0);
        return false;
    }
    if (mStorage->GoToRecID(r) == 0) return false;
    mRecord->put_RecID(r);
    LoadRecordValues(fields);
    return true;
}

bool Table::FirstRecord() {
    GlobalEngineLocker lock;
    return FirstRecordEx(nullptr);
}

bool Table::LastRecord() {
    GlobalEngineLocker lock;
    return LastRecordEx(nullptr);
}

bool Table::NextRecord() {
    GlobalEngineLocker lock;
    return NextRecordEx(nullptr);
}

bool Table::PrevRecord() {
    GlobalEngineLocker lock;
    return PrevRecordEx(nullptr);
}

bool Table::put_RecID(REC_ID r) {
    GlobalEngineLocker lock;
    return GoToRecordEx(r, nullptr);
}

bool Table::get_BOF() {
    GlobalEngineLocker lock;
    if (!mStorage || mStorage->get_RecordCount() == 0) return true;
    const REC_ID current = mRecord ? mRecord->get_RecID() : 0;
    if (current == 0) return false;
    return current == mStorage->FirstRecID();
}

bool Table::get_EOF() {
    GlobalEngineLocker lock;
    if (!mStorage || mStorage->get_RecordCount() == 0) return true;
    const REC_ID current = mRecord ? mRecord->get_RecID() : 0;
    if (current == 0) return false;
    return current == mStorage->LastRecID();
}

u64 Table::get_OID() const {
    GlobalEngineLocker lock;
    return (u64(mID) << 32) | (mRecord ? mRecord->get_RecID() : 0);
}

// Positions on the low half when the high half names this table; else no record is current.
bool Table::put_OID(u64 oid) {
    GlobalEngineLocker lock;
    if (static_cast<u32>(oid >> 32) == mID) return GoToRecordEx(static_cast<REC_ID>(oid & 0xFFFFFFFFu), nullptr);
    if (mRecord) mRecord->put_RecID(0);
    return false;
}

// ---- record locks

RecordLocks& Table::Locks() {
    if (!mLocks) {
        mLocks.reset(new RecordLocks(this, mStorage.get()));
        mLockBaseTable = this;
    }
    return *mLocks;
}

std::unique_ptr<LockConflict> Table::Conflict(const LockFailure* failure) {
    if (!failure) return nullptr;
    return std::unique_ptr<LockConflict>(new LockConflict{this, failure->rec});
}

smart_ptr<I_Set> Table::get_LockedRecords(const I_Set* set, u8 kind, u16 client) {
    if (!mStorage || !mLocks || !mLocks->get_File()) return nullptr;
    smart_ptr<I_Set> all;
    if (!set) {
        all = SelectAllRecords();
        set = all.get();
    }
    return mLocks->FindLockedRecords(set, kind, client);
}

u8 Table::get_RecordLockState(REC_ID r) {
    if (!mStorage || !mLocks || !mLocks->get_File() || r == 0 || r > mStorage->get_PhysicalRecordCount()) return 0;
    return static_cast<u8>(mLocks->ReadWord(r) & 3u);
}

bool Table::get_IsRecordFreeOfReadLock(REC_ID r) {
    if (!mStorage || mStorage->get_IsReadOnly()) return false;
    if (r == 0 || r > mStorage->get_PhysicalRecordCount()) return true;
    return (Locks().ReadWord(r) & 1u) == 0;
}

bool Table::get_HasRecordLocks() {
    if (!mStorage || !mLocks || !mLocks->get_File()) return false;
    return mLocks->HasLocks();
}

std::unique_ptr<LockConflict> Table::LockRecord(REC_ID r, u8 kind, u16 client) {
    if (!mStorage) return std::unique_ptr<LockConflict>(new LockConflict{this, r});
    mStatistics.Increment(7);
    LockFailurePtr failure = r > mStorage->get_PhysicalRecordCount() ? LockFailurePtr(new LockFailure{this, r})
                                                                      : Locks().LockRecord(r, kind, client);
    return Conflict(failure.get());
}

// The records an SQL formula reads are locked through its expression, which cannot lock yet: a
// table with such a formula refuses before anything is locked.
void Table::CheckFormulaRecordLocks() const {
    for (I_Field* f : *mMethodFields) {
        auto* field = dynamic_cast<Field_Imp*>(f);
        I_Method* method = field ? field->get_Method() : nullptr;
        if (method && method->get_Kind() == I_Method::kKindSQL) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Record locks through formulas");
    }
}

std::unique_ptr<LockConflict> Table::LockRecords(const I_Set* set, u8 kind, u16 client, bool withFormulaRecords) {
    if (!mStorage) return std::unique_ptr<LockConflict>(new LockConflict{this, 0});
    smart_ptr<I_Set> all;
    if (!set) {
        all = SelectAllRecords();
        set = all.get();
    }
    if (withFormulaRecords) CheckFormulaRecordLocks();
    LockFailurePtr failure = Locks().LockRecords(set, kind, client);
    mStatistics.Increment(8);
    return Conflict(failure.get());
}

bool Table::UnlockRecord(REC_ID r, u16 client) {
    if (!mStorage) return false;
    mStatistics.Increment(10);
    if (r == 0 || r > mStorage->get_PhysicalRecordCount()) return false;
    return Locks().UnlockRecord(r, client);
}

bool Table::UnlockRecords(const I_Set* set, u16 client, bool withFormulaRecords) {
    if (!mStorage) return false;
    smart_ptr<I_Set> all;
    if (!set) {
        all = SelectAllRecords();
        set = all.get();
    }
    if (withFormulaRecords) CheckFormulaRecordLocks();
    Locks();
    const bool done = mLocks->UnlockRecords(set, client);
    mStatistics.Increment(11);
    return done;
}

// ---- the database's maker

smart_ptr<I_Table> MakeTable(const TableMakeRequest& request) {
    if (request.join)
        return smart_ptr<I_Table>(static_cast<I_TableEx*>(new Table_Join(
            request.database, request.name, request.id, request.storage, request.structure ? request.structure : kStorageJoin)));
    // A blank table gets its name, kind and storage from its item (LoadSchemaItem).
    if (request.blank) return smart_ptr<I_Table>(new Table(request.database, String(), 0, 0, 0, 0));
    const u32 structure = request.structure ? request.structure : kStorageSeparate;
    return smart_ptr<I_Table>(new Table(request.database, request.name, request.id, request.kind,
                                        request.storage, structure));
}

void InstallTableMaker() {
    SetTableMaker(&MakeTable);
    SetKeyValueForTableMaker(&MakeKeyValueForTable);
}

}  // namespace brik
