// The indirect table: construction, rows and navigation, writes through to the base, record locks.
#include "Structure/Tables/Table_Indirect.h"

#include <algorithm>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Base/Invariant.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_ENode.h"
#include "Sets/BitSet.h"
#include "Sets/RowSet.h"
#include "Interfaces/I_Method.h"
#include "Structure/Fields/Field_Imp.h"
#include "Interfaces/I_FldStorage.h"
#include "Structure/Tables/Record_Imp.h"

namespace brik {

namespace {

I_Database* DatabaseOf(const smart_ptr<I_TableEx>& base) {
    if (!base) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Indirect table without a base");
    return base->get_Database();
}

I_FieldEx* FieldExOf(I_Field* field) { return QueryInterfaceAs<I_FieldEx>(field, iid::I_FieldEx); }

std::string Utf8Of(const String& s) { return std::string(s.getBufferUtf8() ? s.getBufferUtf8() : ""); }

const String& EmptyText() {
    static const String empty;
    return empty;
}

}  // namespace

Table_Indirect::Table_Indirect(smart_ptr<I_TableEx> base, u32 id, u32 storageKind)
    : Table(DatabaseOf(base), String(), id, kTblResultTable, kTableStorage_RAM, storageKind), mBase(std::move(base)) {
    Table* baseTable = dynamic_cast<Table*>(mBase.get());
    // Writes, sorts and locks go through the table object of the kernel.
    if (!baseTable) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Indirect table over a foreign table");
    baseTable->ChangeIndirectTableCount(true);
    mBaseCounted = true;
    if (storageKind == kStorageJoin) {
        auto* join = QueryInterfaceAs<I_TableStorage_Join>(mBase->get_TableStorage(), iid::I_TableStorage_Join);
        if (!join) {
            baseTable->ChangeIndirectTableCount(false);
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Indirect table over a join without rows");
        }
        mJoinStorage = smart_ptr<I_TableStorage_Join>(join);
        put_TableStorage(smart_ptr<I_TableStorage>(join));
        if (auto* record = dynamic_cast<Record_Join*>(get_RecordPtr())) record->put_JoinStorage(mJoinStorage);
        mSortPosition = 0;
        mJoin = true;
    } else {
        mArray = smart_ptr<TableStorage_ArraySet>(dynamic_cast<TableStorage_ArraySet*>(get_TableStorage()));
        ZINVARIANT(mArray != nullptr, "5: a plain indirect table keeps an array of base record ids");
    }
}

Table_Indirect::~Table_Indirect() {
    if (mBaseCounted && mBase) {
        if (Table* base = BaseTable()) base->ChangeIndirectTableCount(false);
    }
    // Expression columns own their storage: an index of theirs goes with them (a column over a
    // base field shares the base's storage and leaves it alone).
    for (const Column& c : mColumns)
        if (c.calculated && !c.baseField)
            if (auto* field = dynamic_cast<Field_Imp*>(c.field))
                if (field->get_Indexed()) field->SetIndexedFlag(false);
    mColumns.clear();
    mPermutation = nullptr;
    mCondition = nullptr;
    mOrder = nullptr;
    mArray = nullptr;
    mJoinStorage = nullptr;
    mBase = nullptr;
}

smart_ptr<Table_Indirect> MakeIndirectTable(smart_ptr<I_TableEx> base) {
    GlobalEngineLocker lock;
    auto* database = QueryInterfaceAs<I_DatabaseEx>(DatabaseOf(base), iid::I_DatabaseEx);
    if (!database) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Indirect table without a database");
    const u32 id = database->GetNextTableID(true);
    const bool join = QueryInterfaceAs<I_TableStorage_Join>(base->get_TableStorage(), iid::I_TableStorage_Join) != nullptr;
    return smart_ptr<Table_Indirect>(new Table_Indirect(std::move(base), id, join ? kStorageJoin : kStorageIndirectArraySet));
}

Table* Table_Indirect::BaseTable() const { return dynamic_cast<Table*>(mBase.get()); }

Table* Table_Indirect::RecordOwner() const {
    Table* owner = BaseTable();
    while (auto* indirect = dynamic_cast<Table_Indirect*>(owner)) {
        if (indirect->get_IsJoin()) break;
        owner = indirect->BaseTable();
    }
    return owner;
}

I_Field* Table_Indirect::BaseFieldOf(I_Field* column) const {
    const Column* c = ColumnOf(column);
    return c ? c->baseField : nullptr;
}

I_Field* Table_Indirect::RecordOwnerFieldOf(I_Field* column) const {
    I_Field* field = BaseFieldOf(column);
    auto* indirect = dynamic_cast<Table_Indirect*>(BaseTable());
    while (field && indirect && !indirect->get_IsJoin()) {
        field = indirect->BaseFieldOf(field);
        indirect = dynamic_cast<Table_Indirect*>(indirect->BaseTable());
    }
    return field;
}

const Table_Indirect::Column* Table_Indirect::ColumnOf(I_Field* field) const {
    for (const Column& c : mColumns)
        if (c.field == field) return &c;
    return nullptr;
}

smart_ptr<ArraySet> Table_Indirect::get_BaseArray() const { return mArray ? mArray->get_ArraySet() : nullptr; }

REC_ID Table_Indirect::BaseRecIDAt(u32 position) const { return mArray ? mArray->get_RecIDAt(position) : 0; }

// ---- the table's face

const String& Table_Indirect::get_Name() const { return mBase ? mBase->get_Name() : EmptyText(); }

bool Table_Indirect::get_IsTemporary() const { return mBase ? mBase->get_IsTemporary() : true; }

u32 Table_Indirect::get_PhysicalRecordCountEx() const { return mBase ? mBase->get_PhysicalRecordCountEx() : 0; }

u32 Table_Indirect::get_PhysicalRecordCount() const {
    GlobalEngineLocker lock;
    return get_PhysicalRecordCountEx();
}

void Table_Indirect::CheckRecordExists(REC_ID r) const {
    if (!mBase) throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::to_string(r), Utf8Of(get_Name()));
    mBase->CheckRecordExists(r);
}

void Table_Indirect::LoadRecordValues(const ArrayOfFields* fields) {
    if (Table* base = BaseTable()) base->CheckEncryptionKey();
    CheckRecordExists(get_RecordPtr()->get_RecID());
    CheckEncryptionKey();
    get_RecordPtr()->LoadValues(fields);
    ComputeExpressionColumns(fields);
}

void Table_Indirect::ComputeExpressionColumns(const ArrayOfFields* fields) {
    // Expression columns keep no values: each row computes them from its base record.
    const REC_ID r = get_RecordPtr()->get_RecID();
    if (r == 0) return;
    for (const Column& c : mColumns) {
        if (!c.calculated || c.baseField) continue;
        if (fields && fields->FindItem(c.field) == 0) continue;
        auto* field = dynamic_cast<Field_Imp*>(c.field);
        if (I_Method* method = field ? field->get_Method() : nullptr) method->CalcValue(r, field->get_ValuePtr());
    }
}

void Table_Indirect::SetBlank(u32 access) {
    GlobalEngineLocker lock;
    get_RecordPtr()->SetBlank(static_cast<EValueAccess>(access));
}

smart_ptr<I_Field> Table_Indirect::CreateField(const String& name, u32 type, u16 flags,
                                               smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    if (!mBase) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Indirect table without a base");
    smart_ptr<I_Field> baseField = mBase->CreateField(name, type, flags, std::move(properties));
    return AddColumnOver(baseField.get(), String());
}

void Table_Indirect::DropField(smart_ptr<I_Field> field) {
    GlobalEngineLocker lock;
    const Column* c = ColumnOf(field.get());
    if (!c) return;
    if (c->baseField) {
        if (Table* base = BaseTable()) {
            smart_ptr<I_Field> baseField(base->FindFieldByName(c->baseField->get_Name()));
            if (auto* indirect = dynamic_cast<Table_Indirect*>(base)) indirect->DropField(baseField);
            else if (baseField) base->DropField(baseField);
        }
    }
    mColumns.erase(std::remove_if(mColumns.begin(), mColumns.end(), [&](const Column& x) { return x.field == field.get(); }),
                   mColumns.end());
    if (auto* imp = dynamic_cast<Field_Imp*>(field.get())) imp->OnDatabaseDestroy();
    get_RecordPtr()->RemoveField(field.get());
}

void Table_Indirect::Truncate() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for indirect table"); }

void Table_Indirect::OnDatabaseDestroy() {
    GlobalEngineLocker lock;
    mCondition = nullptr;
    mOrder = nullptr;
}

smart_ptr<I_Set> Table_Indirect::SelectAllRecords() const { return Table::SelectAllRecords(); }

// ---- rows and navigation

bool Table_Indirect::ShowPosition(u32 n) {
    I_Record* record = get_RecordPtr();
    const REC_ID r = n == 0 ? 0 : mArray->GoToRecID(n);
    record->put_RecID(r);
    if (r == 0) return false;
    LoadRecordValues(nullptr);
    return true;
}

bool Table_Indirect::ShowJoinRow(u32 row) {
    I_Record* record = get_RecordPtr();
    if (row == 0 || mJoinStorage->GoToRecID(row) == 0) {
        record->put_RecID(0);
        return false;
    }
    record->put_RecID(row);
    LoadRecordValues(nullptr);
    return true;
}

u32 Table_Indirect::CurrentJoinRow() const {
    if (mPermutation && mSortPosition >= 1 && mSortPosition <= mPermutation->get_Count())
        return (*mPermutation)(mSortPosition);
    return get_RecordPtr()->get_RecID();
}

bool Table_Indirect::put_RecID(REC_ID n) {
    GlobalEngineLocker lock;
    if (!mJoin) return ShowPosition(n <= mArray->get_RecordCount() ? n : 0);
    if (mPermutation) {
        if (n < 1 || n > mPermutation->get_Count()) {
            get_RecordPtr()->put_RecID(0);
            return false;
        }
        mSortPosition = n;
        return ShowJoinRow((*mPermutation)(n));
    }
    return ShowJoinRow(n);
}

bool Table_Indirect::FirstRecord() {
    GlobalEngineLocker lock;
    if (!mJoin) return ShowPosition(mArray->get_RecordCount() > 0 ? 1 : 0);
    if (mPermutation) {
        if (mPermutation->get_Count() == 0) {
            mSortPosition = 0;
            return false;
        }
        mSortPosition = 1;
        return ShowJoinRow((*mPermutation)(1));
    }
    return ShowJoinRow(mJoinStorage->get_RecordCount() > 0 ? 1 : 0);
}

bool Table_Indirect::LastRecord() {
    GlobalEngineLocker lock;
    if (!mJoin) return ShowPosition(mArray->get_RecordCount());
    if (mPermutation) {
        mSortPosition = mPermutation->get_Count();
        return mSortPosition != 0 && ShowJoinRow((*mPermutation)(mSortPosition));
    }
    return ShowJoinRow(mJoinStorage->get_RecordCount());
}

bool Table_Indirect::NextRecord() {
    GlobalEngineLocker lock;
    if (!mJoin) {
        // A current row is needed; the walk goes on from its position.
        const REC_ID current = get_RecordPtr()->get_RecID();
        if (current == 0 || current > get_PhysicalRecordCountEx()) return false;
        const u32 position = mArray->get_Position();
        if (position == 0 || position >= mArray->get_RecordCount()) return false;
        return ShowPosition(position + 1);
    }
    if (mPermutation) {
        if (mSortPosition >= mPermutation->get_Count()) return false;
        ++mSortPosition;
        return ShowJoinRow((*mPermutation)(mSortPosition));
    }
    const u32 row = static_cast<u32>(get_RecordPtr()->get_RecID());
    if (row == 0 || row >= mJoinStorage->get_RecordCount()) return false;
    return ShowJoinRow(row + 1);
}

bool Table_Indirect::PrevRecord() {
    GlobalEngineLocker lock;
    if (!mJoin) {
        if (get_RecordPtr()->get_RecID() == 0) return false;
        const u32 position = mArray->get_Position();
        if (position <= 1) return false;
        return ShowPosition(position - 1);
    }
    if (mPermutation) {
        if (mSortPosition <= 1) return false;
        --mSortPosition;
        return ShowJoinRow((*mPermutation)(mSortPosition));
    }
    const u32 row = static_cast<u32>(get_RecordPtr()->get_RecID());
    if (row <= 1) return false;
    return ShowJoinRow(row - 1);
}

// ---- writes

void Table_Indirect::CheckWritable() const {
    I_TableStorage* storage = get_TableStorage();
    if (storage && storage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

void Table_Indirect::ThrowNoRow() const { throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::string("0"), Utf8Of(get_Name())); }

void Table_Indirect::RecomputeCalculatedColumns() {
    const REC_ID r = get_RecordPtr()->get_RecID();
    if (r == 0) return;
    ArrayOfFields calculated;
    for (const Column& c : mColumns)
        if (c.calculated) calculated.AddItem(c.field);
    if (calculated.get_Count() != 0) get_RecordPtr()->LoadValues(&calculated);
}

void Table_Indirect::ClearDirtyFlags() {
    for (const Column& c : mColumns)
        if (I_FieldEx* f = FieldExOf(c.field)) f->put_IsDirty(false);
}

REC_ID Table_Indirect::AddRecord() {
    GlobalEngineLocker lock;
    if (mJoin) return 0;
    CheckWritable();
    Table* base = BaseTable();
    if (!base) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Indirect table without a base");
    base->SetBlank(1);
    for (const Column& c : mColumns) {
        if (c.calculated || c.recIDColumn || !c.baseField) continue;
        I_FieldEx* target = FieldExOf(c.baseField);
        if (target) target->PrepareValueForChange(kForAdd)->Assign(*c.field->get_Value());
    }
    REC_ID added = 0;
    try {
        added = base->AddRecord();
    } catch (...) {
        // The base buffer keeps nothing of the failed row: every base field written above is clean.
        for (const Column& c : mColumns)
            if (!c.calculated && !c.recIDColumn && c.baseField)
                if (I_FieldEx* target = FieldExOf(c.baseField)) target->put_IsDirty(false);
        throw;
    }
    mArray->MarkRecord(added);
    get_RecordPtr()->put_RecID(added);
    for (const Column& c : mColumns) {
        I_FieldEx* column = FieldExOf(c.field);
        if (!column) continue;
        if (c.recIDColumn) column->get_ValuePtr()->put_ULong(added);
        if (!c.calculated) column->put_IsDirty(false);
    }
    RecomputeCalculatedColumns();
    return added;
}

void Table_Indirect::UpdateRecord(REC_ID n) {
    GlobalEngineLocker lock;
    CheckWritable();
    if (mJoin) {
        // Position 0 is the current join row.
        const u32 row = n == 0 ? CurrentJoinRow() : static_cast<u32>(n);
        if (row == 0 || row > mJoinStorage->get_RecordCount()) ThrowNoRow();
        for (const Column& c : mColumns) {
            I_FieldEx* column = FieldExOf(c.field);
            if (c.calculated || !c.baseField || !column || !column->get_IsDirty()) continue;
            I_FieldEx* baseField = FieldExOf(c.baseField);
            const u32 index = baseField ? baseField->get_JoinColumnIndex() : 0;
            const REC_ID h = index == 0 ? 0 : mJoinStorage->get_RecID(row - 1, index - 1);
            // The joined table that owns the column's storage writes its own record.
            I_FldStorage* storage = c.baseField->get_FldStorage();
            I_FieldEx* ownerField = FieldExOf(storage ? storage->get_Field() : nullptr);
            auto* ownerTable = ownerField ? dynamic_cast<Table*>(ownerField->get_Table()) : nullptr;
            if (!ownerTable || h == 0) ThrowNoRow();
            ownerField->LoadValue(h);
            ownerField->put_IsDirty(false);
            ownerField->PrepareValueForChange(kForUpdate)->Assign(*c.field->get_Value());
            ownerTable->UpdateRecord(h);
        }
        ClearDirtyFlags();
        return;
    }
    const REC_ID d = n == 0 ? get_RecordPtr()->get_RecID() : BaseRecIDAt(static_cast<u32>(n));
    if (d == 0) ThrowNoRow();
    Table* owner = RecordOwner();
    if (!owner) ThrowNoRow();
    for (const Column& c : mColumns) {
        I_FieldEx* column = FieldExOf(c.field);
        if (c.calculated || !column || !column->get_IsDirty()) continue;
        I_FieldEx* target = FieldExOf(RecordOwnerFieldOf(c.field));
        if (!target) continue;
        target->LoadValue(d);
        target->put_IsDirty(false);
        target->PrepareValueForChange(kForUpdate)->Assign(*c.field->get_Value());
    }
    owner->UpdateRecord(d);
    if (d == get_RecordPtr()->get_RecID()) RecomputeCalculatedColumns();
    ClearDirtyFlags();
}

void Table_Indirect::DeleteRecord(REC_ID n) {
    GlobalEngineLocker lock;
    CheckWritable();
    if (mJoin) {
        // A position over a join names no array entry; the current row's records belong to
        // several tables, which only the join table itself could delete.
        if (n != 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DeleteRecord at a position of an indirect table over a join");
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DeleteRecord through a join");
    }
    const u32 position = n == 0 ? mArray->get_Position() : static_cast<u32>(n);
    const REC_ID d = n == 0 ? get_RecordPtr()->get_RecID() : BaseRecIDAt(position);
    if (d == 0) ThrowNoRow();
    Table* owner = RecordOwner();
    if (!owner) ThrowNoRow();
    owner->DeleteRecord(d);
    // The deleted row leaves the selection, wherever it stood.
    u32 current = mArray->get_Position();
    const u32 removed = mArray->get_RecIDAt(position) == d ? position : 0;
    if (removed == 0) return;
    mArray->RemoveRecord(removed);
    const u32 count = mArray->get_RecordCount();
    if (removed < current) --current;
    current = std::min(current, count);
    if (current == 0) {
        get_RecordPtr()->put_RecID(0);
        return;
    }
    ShowPosition(current);
}

void Table_Indirect::TakeOutCurrentRow(u16 lockOwner) {
    I_Record* record = get_RecordPtr();
    if (mJoin) {
        u32 row = CurrentJoinRow();
        if (mPermutation) {
            // Join row numbers follow the sorted order from here on.
            u32 at = 0;
            for (u32 i = 1; i <= mPermutation->get_Count(); ++i)
                if ((*mPermutation)(i) == row) at = i;
            mJoinStorage->put_Selection(smart_ptr<I_Set>(mPermutation.get()));
            mPermutation = nullptr;
            mSortPosition = 0;
            if (Table* base = BaseTable()) base->put_TableStorage(smart_ptr<I_TableStorage>(mJoinStorage.get()));
            row = at;
            ShowJoinRow(row);
        }
        if (row == 0) return;
        if (lockOwner != 0)
            if (Table* base = BaseTable()) base->UnlockRecord(row, lockOwner);
        const u32 count = mJoinStorage->get_RecordCount();
        mJoinStorage->RemoveRecord(row);
        const u32 next = row == count ? row - 1 : row;
        if (next == 0) {
            record->put_RecID(0);
            return;
        }
        ShowJoinRow(next);
        return;
    }
    const REC_ID r = record->get_RecID();
    const u32 position = mArray->get_Position();
    if (r == 0 || position == 0) return;
    if (lockOwner != 0)
        if (Table* owner = RecordOwner()) owner->UnlockRecord(r, lockOwner);
    const u32 count = mArray->get_RecordCount();
    mArray->RemoveRecord(position);
    const u32 next = position == count ? position - 1 : position;
    if (next == 0) {
        record->put_RecID(0);
        return;
    }
    ShowPosition(next);
}

smart_ptr<I_Set> Table_Indirect::PositionsToBaseIDs(const I_Set& positions) const {
    smart_ptr<BitSet> ids(new BitSet(std::max(get_PhysicalRecordCountEx(), 1u)));
    ArraySet items(smart_ptr<I_Set const>(positions.Clone(true)), positions.get_Count());
    for (REC_ID p : items) {
        const REC_ID d = BaseRecIDAt(p);
        if (d == 0) ThrowNoRow();
        ids->Append(d);
    }
    return smart_ptr<I_Set>(ids.get());
}

void Table_Indirect::DeleteAllRecords(const I_Set* positions) {
    GlobalEngineLocker lock;
    CheckWritable();
    if (mJoin) return;
    Table* owner = RecordOwner();
    if (!owner) return;
    if (!positions) {
        smart_ptr<ArraySet> all = get_BaseArray();
        if (!all || all->get_IsEmpty()) return;
        smart_ptr<BitSet> ids(new BitSet(std::max(get_PhysicalRecordCountEx(), 1u)));
        for (REC_ID d : *all) ids->Append(d);
        owner->DeleteAllRecords(ids.get());
        mArray->put_ArraySet(smart_ptr<ArraySet>(new ArraySet()));
        get_RecordPtr()->put_RecID(0);
        return;
    }
    if (positions->get_IsEmpty()) return;
    smart_ptr<I_Set> ids = PositionsToBaseIDs(*positions);
    owner->DeleteAllRecords(ids.get());
    smart_ptr<ArraySet> left(new ArraySet());
    for (REC_ID d : *get_BaseArray())
        if (!ids->Include(d)) left->Append(d);
    const u32 position = std::min(mArray->get_Position(), left->get_Count());
    mArray->put_ArraySet(left);
    if (position == 0) {
        get_RecordPtr()->put_RecID(0);
        return;
    }
    ShowPosition(position);
}

void Table_Indirect::UpdateAllRecords(const I_Set* positions) {
    GlobalEngineLocker lock;
    CheckWritable();
    Table* owner = RecordOwner();
    if (!owner || mJoin) return;
    smart_ptr<BitSet> ids(new BitSet(std::max(get_PhysicalRecordCountEx(), 1u)));
    if (positions) {
        if (positions->get_IsEmpty()) return;
        ArraySet items(smart_ptr<I_Set const>(positions->Clone(true)), positions->get_Count());
        for (REC_ID p : items)
            if (const REC_ID d = BaseRecIDAt(p)) ids->Append(d);
    } else {
        smart_ptr<ArraySet> all = get_BaseArray();
        if (!all || all->get_IsEmpty()) return;
        for (REC_ID d : *all) ids->Append(d);
    }
    // The changed columns go to the record owner's fields, which then update every record.
    for (const Column& c : mColumns) {
        I_FieldEx* column = FieldExOf(c.field);
        if (c.calculated || !column || !column->get_IsDirty()) continue;
        if (I_FieldEx* target = FieldExOf(RecordOwnerFieldOf(c.field)))
            target->PrepareValueForChange(kForUpdate)->Assign(*c.field->get_Value());
    }
    owner->UpdateAllRecords(ids.get());
    ClearDirtyFlags();
}

// ---- record locks

std::unique_ptr<LockConflict> Table_Indirect::LockRecord(REC_ID r, u8 kind, u16 client) {
    Table* owner = mJoin ? BaseTable() : RecordOwner();
    if (!owner) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Indirect table without a base");
    return owner->LockRecord(r, kind, client);
}

std::unique_ptr<LockConflict> Table_Indirect::LockRecords(const I_Set* set, u8 kind, u16 client, bool withFormulaRecords) {
    Table* owner = mJoin ? BaseTable() : RecordOwner();
    if (!owner) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Indirect table without a base");
    smart_ptr<I_Set> own;
    if (!set && !mJoin) own = SelectAllRecords();
    return owner->LockRecords(set ? set : own.get(), kind, client, withFormulaRecords);
}

bool Table_Indirect::UnlockRecord(REC_ID r, u16 client) {
    Table* owner = mJoin ? BaseTable() : RecordOwner();
    return owner && owner->UnlockRecord(r, client);
}

bool Table_Indirect::UnlockRecords(const I_Set* set, u16 client, bool withFormulaRecords) {
    Table* owner = mJoin ? BaseTable() : RecordOwner();
    if (!owner) return false;
    smart_ptr<I_Set> own;
    if (!set && !mJoin) own = SelectAllRecords();
    return owner->UnlockRecords(set ? set : own.get(), client, withFormulaRecords);
}

smart_ptr<I_Set> Table_Indirect::get_LockedRecords(const I_Set* set, u8 kind, u16 client) {
    Table* owner = mJoin ? BaseTable() : RecordOwner();
    if (!owner) return nullptr;
    smart_ptr<I_Set> own;
    if (!set && !mJoin) own = SelectAllRecords();
    return owner->get_LockedRecords(set ? set : own.get(), kind, client);
}

u8 Table_Indirect::get_RecordLockState(REC_ID r) {
    Table* owner = mJoin ? BaseTable() : RecordOwner();
    return owner ? owner->get_RecordLockState(r) : 0;
}

bool Table_Indirect::get_IsRecordFreeOfReadLock(REC_ID r) {
    Table* owner = mJoin ? BaseTable() : RecordOwner();
    return owner ? owner->get_IsRecordFreeOfReadLock(r) : true;
}

bool Table_Indirect::get_HasRecordLocks() {
    Table* owner = mJoin ? BaseTable() : RecordOwner();
    return owner && owner->get_HasRecordLocks();
}

}  // namespace brik
