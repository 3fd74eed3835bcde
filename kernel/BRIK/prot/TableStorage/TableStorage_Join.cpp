#include "TableStorage/TableStorage_Join.h"

#include <algorithm>
#include <cstring>

#include "Exceptions/Exceptions.h"
#include "Files/File.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Utilities/TableOrAlias.h"

namespace brik {

namespace {

constexpr const char* kUnit = "TableStorage_Join.cpp";
constexpr u32 kInitialRoom = 128;

// Appends n ids, the room doubling when full: a join is filled row by row.
void AppendIds(ArraySet& rows, const u32* ids, u32 n) {
    const u64 need = u64(rows.get_Count()) + n;
    if (need > rows.get_MaxCount()) {
        const u64 twice = std::max<u64>(2ull * rows.get_MaxCount(), need);
        rows.Resize(static_cast<u32>(std::min<u64>(twice, 0xFFFFFFFFull)));
    }
    rows.AppendItems(ids, n);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TableStorage_Join

TableStorage_Join::TableStorage_Join(smart_ptr<I_Table> owner, u32 width)
    : mOwner(std::move(owner)), mWidth(width ? width : 1) {
    mTables.reserve(mWidth);
}

TableStorage_Join::~TableStorage_Join() = default;

u32 TableStorage_Join::IndexOfTable(TableOrAlias* table) const {
    for (size_t i = 0; i < mTables.size(); ++i)
        if (mTables[i].get() == table) return static_cast<u32>(i + 1);
    return 0;
}

void TableStorage_Join::AddTable(smart_ptr<TableOrAlias> table) { mTables.push_back(std::move(table)); }

TableOrAlias* TableStorage_Join::get_JoinedTable(u32 index) const {
    return index >= 1 && index <= mTables.size() ? mTables[index - 1].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TableStorage_Join_Array

TableStorage_Join_Array::TableStorage_Join_Array(smart_ptr<I_Table> owner)
    : TableStorage_Join_Array(std::move(owner), 2) {}

TableStorage_Join_Array::TableStorage_Join_Array(smart_ptr<I_Table> owner, u32 width)
    : TableStorage_Join(std::move(owner), width), mRows(new ArraySet(kInitialRoom)) {}

bool TableStorage_Join_Array::get_Exists() const {
    GlobalEngineLocker lock;
    return true;
}

void TableStorage_Join_Array::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular join-array-table");
}

u64 TableStorage_Join_Array::get_Size() const {
    GlobalEngineLocker lock;
    return mRows ? mRows->get_Size() : 0;
}

void TableStorage_Join_Array::Truncate(u32 n) {
    if (!mRows) return;
    const u64 items = u64(n) * mWidth;
    if (items < mRows->get_Count()) mRows->SetItemsCount(static_cast<u32>(items));
    mCurrent = std::min(mCurrent, get_RecordCount());
}

smart_ptr<I_File> TableStorage_Join_Array::MakeFile(u16 kind, u16, u32, bool, bool) {
    if (kind == kFileKindIndex) return smart_ptr<I_File>(new File_RAM());
    return nullptr;
}

void TableStorage_Join_Array::MarkRecord(REC_ID) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "MarkRecord of a join-array-table");
}

REC_ID TableStorage_Join_Array::RemoveRecord(REC_ID row) {
    const u32 n = get_RecordCount();
    if (row == 0 || row > n) return 0;
    mRows->RemoveAt(mWidth * (row - 1) + 1, mWidth);
    mCurrent = std::min(mCurrent, n - 1);
    return row == n ? n - 1 : row;
}

REC_ID TableStorage_Join_Array::FirstRecID() {
    if (get_RecordCount() == 0) return 0;
    mCurrent = 1;
    return 1;
}

REC_ID TableStorage_Join_Array::LastRecID() {
    const u32 n = get_RecordCount();
    if (n == 0) return 0;
    mCurrent = n;
    return n;
}

REC_ID TableStorage_Join_Array::NextRecID() {
    if (mCurrent == 0 || mCurrent >= get_RecordCount()) return 0;
    return ++mCurrent;
}

REC_ID TableStorage_Join_Array::PrevRecID() {
    if (mCurrent <= 1 || mCurrent > get_RecordCount()) return 0;
    return --mCurrent;
}

REC_ID TableStorage_Join_Array::GoToRecID(REC_ID row) {
    if (row == 0) {
        mCurrent = 0;
        return 0;
    }
    if (row > get_RecordCount()) return 0;
    mCurrent = row;
    return row;
}

void TableStorage_Join_Array::KeepRange(u32 from, u32 to) {
    if (from == 0) {
        mRows = nullptr;
        mCurrent = 0;
        return;
    }
    to = std::min(to, get_RecordCount());
    const u32 rows = from > to ? 0 : to - from + 1;
    smart_ptr<ArraySet> kept(new ArraySet(std::max(rows * mWidth, 1u)));
    if (rows) kept->AppendItems(mRows->begin() + u64(mWidth) * (from - 1), rows * mWidth);
    mRows = kept;
    mCurrent = std::min(mCurrent, rows);
}

smart_ptr<I_RowSet> TableStorage_Join_Array::get_Selection() const {
    if (!mRows) return MakeEmptyRowSet();
    const u32 n = get_RecordCount();
    smart_ptr<BitSet> all(new BitSet(n));
    all->SetAll();
    return MakeNewRowSet(smart_ptr<I_Set>(all.get()));
}

void TableStorage_Join_Array::put_Selection(smart_ptr<I_Set> rows) {
    if (!rows) return;
    if (rows->get_Kind() == BitSet_Kind)
        put_BitSet(smart_ptr<BitSet>(dynamic_cast<BitSet*>(rows.get())));
    else if (rows->get_Kind() == ArraySet_Kind)
        put_ArraySet(smart_ptr<ArraySet>(dynamic_cast<ArraySet*>(rows.get())));
}

void TableStorage_Join_Array::put_BitSet(smart_ptr<BitSet> rows) {
    if (rows)
        mRows = RemoveItemsExcept(mRows, smart_ptr<I_Set>(rows.get()), mWidth);
    else
        mRows = smart_ptr<ArraySet>(new ArraySet(kInitialRoom));
    AfterNewRows();
}

void TableStorage_Join_Array::put_ArraySet(smart_ptr<ArraySet> rows) {
    if (mRows) mRows = CopyItemsExcept(mRows, smart_ptr<I_Set>(rows.get()), mWidth);
    AfterNewRows();
}

void TableStorage_Join_Array::AfterNewRows() {
    if (get_RecordCount() > 0) mCurrent = 1;
}

void TableStorage_Join_Array::AppendPair(REC_ID a, REC_ID b) {
    // Two ids fill a row only when the row is two wide.
    if (mWidth != 2) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "AppendPair of a join-array-table wider than two");
    if (!mRows) mRows = smart_ptr<ArraySet>(new ArraySet(kInitialRoom));
    const REC_ID pair[2] = {a, b};
    AppendIds(*mRows, pair, 2);
}

void TableStorage_Join_Array::ReadRow(u32* ids) {
    if (mCurrent == 0 || mCurrent > get_RecordCount())
        ThrowInternalError(ERR_INTERNAL_ERROR, kUnit, "brik::TableStorage_Join_Array::ReadRow", __LINE__, "no current row");
    std::memcpy(ids, mRows->begin() + u64(mWidth) * (mCurrent - 1), mWidth * sizeof(u32));
}

void TableStorage_Join_Array::AppendRow(const u32* ids) {
    if (!mRows) mRows = smart_ptr<ArraySet>(new ArraySet(kInitialRoom));
    AppendIds(*mRows, ids, mWidth);
}

void TableStorage_Join_Array::SetRow(u32 row, const u32* ids) {
    if (row == 0 || row > get_RecordCount())
        ThrowInternalError(ERR_INTERNAL_ERROR, kUnit, "brik::TableStorage_Join_Array::SetRow", __LINE__, "no such row");
    std::memcpy(mRows->begin() + u64(mWidth) * (row - 1), ids, mWidth * sizeof(u32));
}

REC_ID TableStorage_Join_Array::get_RecID(u32 row, u32 column) const {
    if (column >= mWidth || row >= get_RecordCount()) return 0;
    return IdAt(row + 1, column + 1);
}

void TableStorage_Join_Array::KeepRows(smart_ptr<I_Set> rows) {
    if (!rows || rows->get_IsEmpty()) {
        mRows = nullptr;
        mCurrent = 0;
        return;
    }
    mRows = CopyItemsExcept(mRows, rows, mWidth);
    mCurrent = std::min(mCurrent, get_RecordCount());
}

smart_ptr<BitSet> TableStorage_Join_Array::SelectNoneOf(u32 table) const {
    TableOrAlias* joined = get_JoinedTable(table);
    if (!joined || !joined->get_Table()) return nullptr;
    return joined->get_Table()->SelectNoneRecords();
}

smart_ptr<I_RowSet> TableStorage_Join_Array::get_TableRecords(smart_ptr<I_Set> rows, u32 table) {
    if (!rows) return MakeNewRowSet(smart_ptr<I_Set>(get_AllTableRecords(table).get()));
    if (table == 0 || table > mWidth) return nullptr;
    const u32 n = get_RecordCount();
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    if (rows->get_Kind() == ArraySet_Kind) {
        smart_ptr<ArraySet> ids(new ArraySet(std::max(rows->get_Count(), 1u)));
        if (it)
            for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem())
                if (r <= n) ids->Append(IdAt(r, table));
        return MakeNewRowSet(smart_ptr<I_Set>(ids.get()));
    }
    if (!mRows) return nullptr;
    smart_ptr<BitSet> ids = SelectNoneOf(table);
    if (!ids) return nullptr;
    if (it)
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem())
            if (r <= n) ids->Append(IdAt(r, table));
    return MakeNewRowSet(smart_ptr<I_Set>(ids.get()));
}

smart_ptr<BitSet> TableStorage_Join_Array::get_AllTableRecords(u32 table) {
    if (!mRows || table == 0 || table > mWidth) return nullptr;
    smart_ptr<BitSet> ids = SelectNoneOf(table);
    if (!ids) return nullptr;
    const u32 n = get_RecordCount();
    for (u32 r = 1; r <= n; ++r) ids->Append(IdAt(r, table));
    return ids;
}

}  // namespace brik
