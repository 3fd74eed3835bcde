#include "Structure/Tables/Table_Join.h"

#include <string>
#include <utility>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Indexes/Sorters/TableSorter.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Sets/I_Set.h"
#include "Sets/RowSet.h"
#include "Sets/SortOrder.h"
#include "Structure/Tables/Record_Imp.h"

namespace brik {

Table_Join::Table_Join(I_Database* database, String name, u32 id, u32 storageType, u32 storageKind)
    : Table(database, std::move(name), id, kTblResultTable, storageType, storageKind) {}

Table_Join::~Table_Join() {
    // The join storage goes before the table's own parts.
    if (auto* record = dynamic_cast<Record_Join*>(get_RecordPtr())) record->put_JoinStorage(nullptr);
    mJoinStorage = nullptr;
}

smart_ptr<I_Field> Table_Join::CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) {
    return nullptr;
}

void Table_Join::DropField(smart_ptr<I_Field>) {}

smart_ptr<I_Field> Table_Join::ConvertField(smart_ptr<I_Field> field, u32, u16, smart_ptr<I_PropertyContainer>) {
    return field;
}

void Table_Join::SetBlank(u32) {}

REC_ID Table_Join::AddRecord() {
    GlobalEngineLocker lock;
    return 0;
}

void Table_Join::DeleteRecord(REC_ID) {}

void Table_Join::DeleteAllRecords(const I_Set*) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delete record using join-table");
}

void Table_Join::Truncate() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Truncate for join-table"); }

u32 Table_Join::Width() const { return mJoinStorage ? mJoinStorage->get_TableCount() : 0; }

Table* Table_Join::JoinedTable(u32 column) const {
    auto* storage = dynamic_cast<TableStorage_Join*>(mJoinStorage.get());
    TableOrAlias* joined = storage ? storage->get_JoinedTable(column + 1) : nullptr;
    return joined ? dynamic_cast<Table*>(joined->get_Table().get()) : nullptr;
}

// Read in place: positioning the storage would move the table's current row.
bool Table_Join::RowIds(REC_ID row, std::vector<REC_ID>& ids) const {
    if (!mJoinStorage || row == 0 || row > mJoinStorage->get_RecordCount()) return false;
    const u32 width = Width();
    ids.assign(width, 0);
    for (u32 c = 0; c < width; ++c) ids[c] = mJoinStorage->get_RecID(row - 1, c);
    return true;
}

// A row number means nothing to a joined table: each one writes its own record of the row.
void Table_Join::UpdateRecord(REC_ID row) {
    GlobalEngineLocker lock;
    if (!mJoinStorage) return;
    std::vector<REC_ID> ids;
    if (!RowIds(row == 0 ? get_RecID() : row, ids)) return;
    for (u32 c = 0; c < ids.size(); ++c) {
        if (ids[c] == 0) continue;
        if (Table* table = JoinedTable(c)) table->UpdateRecord(ids[c]);
    }
}

smart_ptr<I_RowSet> Table_Join::Sort(smart_ptr<I_Set>, SortOrder* order) {
    GlobalEngineLocker lock;
    smart_ptr<I_TableSorter> sorter(
        CreateJoinSorter(smart_ptr<I_Table>(static_cast<I_TableEx*>(this)), smart_ptr<SortOrder>(order), false));
    sorter->Sort();
    return MakeNewRowSet(sorter->get_SortedSet());
}

smart_ptr<I_RowSet> Table_Join::SortRecords(smart_ptr<I_Set> records, SortOrder* order, bool) {
    return Sort(std::move(records), order);
}

void Table_Join::put_TableStorage(smart_ptr<I_TableStorage> storage) {
    Table::put_TableStorage(storage);
    mJoinStorage = smart_ptr<I_TableStorage_Join>(dynamic_cast<I_TableStorage_Join*>(storage.get()));
    if (auto* record = dynamic_cast<Record_Join*>(get_RecordPtr())) record->put_JoinStorage(mJoinStorage);
}

smart_ptr<I_Set> Table_Join::get_LockedRecords(const I_Set*, u8, u16) { return nullptr; }

u8 Table_Join::get_RecordLockState(REC_ID row) {
    std::vector<REC_ID> ids;
    if (!RowIds(row, ids) || ids.empty()) return 0;
    Table* first = JoinedTable(0);
    return first ? first->get_RecordLockState(ids[0]) : 0;
}

bool Table_Join::get_IsRecordFreeOfReadLock(REC_ID) { return false; }

std::unique_ptr<LockConflict> Table_Join::LockRecord(REC_ID row, u8 kind, u16 client) {
    std::vector<REC_ID> ids;
    if (!RowIds(row, ids)) return nullptr;
    for (u32 c = 0; c < ids.size(); ++c) {
        Table* table = ids[c] ? JoinedTable(c) : nullptr;
        if (!table) continue;
        std::unique_ptr<LockConflict> conflict = table->LockRecord(ids[c], kind, client);
        if (!conflict) continue;
        // What this call locked goes again, last first.
        for (u32 back = c; back-- > 0;)
            if (Table* done = ids[back] ? JoinedTable(back) : nullptr) done->UnlockRecord(ids[back], client);
        return conflict;
    }
    return nullptr;
}

bool Table_Join::UnlockRecord(REC_ID row, u16 client) {
    std::vector<REC_ID> ids;
    if (!RowIds(row, ids)) return false;
    bool result = false;
    for (u32 c = 0; c < ids.size(); ++c)
        if (Table* table = ids[c] ? JoinedTable(c) : nullptr) result = table->UnlockRecord(ids[c], client);
    return result;
}

namespace {

// The rows of the set in set order, or 1..count.
std::vector<REC_ID> RowsOf(const I_Set* rows, u32 count) {
    std::vector<REC_ID> out;
    if (!rows) {
        out.reserve(count);
        for (REC_ID r = 1; r <= count; ++r) out.push_back(r);
        return out;
    }
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    if (it && it->First()) {
        do out.push_back(**it);
        while (it->Next());
    }
    return out;
}

}  // namespace

std::unique_ptr<LockConflict> Table_Join::LockRecords(const I_Set* rows, u8 kind, u16 client, bool) {
    if (!mJoinStorage) return nullptr;
    const std::vector<REC_ID> order = RowsOf(rows, mJoinStorage->get_RecordCount());
    std::vector<REC_ID> previous(Width(), 0);
    // (column, record) locked by this call, in order.
    std::vector<std::pair<u32, REC_ID>> locked;
    std::vector<REC_ID> ids;
    for (REC_ID row : order) {
        if (!RowIds(row, ids)) continue;
        for (u32 c = 0; c < ids.size(); ++c) {
            if (ids[c] == 0 || ids[c] == previous[c]) continue;
            Table* table = JoinedTable(c);
            if (!table) continue;
            std::unique_ptr<LockConflict> conflict = table->LockRecord(ids[c], kind, client);
            if (conflict) {
                for (auto it = locked.rbegin(); it != locked.rend(); ++it)
                    if (Table* done = JoinedTable(it->first)) done->UnlockRecord(it->second, client);
                return conflict;
            }
            locked.emplace_back(c, ids[c]);
        }
        previous = ids;
    }
    return nullptr;
}

bool Table_Join::UnlockRecords(const I_Set* rows, u16 client, bool) {
    if (!mJoinStorage) return false;
    const std::vector<REC_ID> order = RowsOf(rows, mJoinStorage->get_RecordCount());
    std::vector<REC_ID> previous(Width(), 0);
    std::vector<REC_ID> ids;
    bool result = false;
    for (REC_ID row : order) {
        if (!RowIds(row, ids)) continue;
        for (u32 c = 0; c < ids.size(); ++c) {
            if (ids[c] == 0 || ids[c] == previous[c]) continue;
            if (Table* table = JoinedTable(c)) result = table->UnlockRecord(ids[c], client);
        }
        previous = ids;
    }
    return result;
}

void Table_Join::CheckRecordExists(REC_ID row) const {
    std::vector<REC_ID> ids;
    if (!RowIds(row, ids))
        throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::to_string(row), std::string(get_Name().getBufferUtf8()));
    for (u32 c = 0; c < ids.size(); ++c)
        if (Table* table = ids[c] ? JoinedTable(c) : nullptr) table->CheckRecordExists(ids[c]);
}

}  // namespace brik
