#include "Nodes/Joins/Join.h"

#include <string>
#include <utility>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Nodes/Joins/JoinPairExecutor.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/Field_Imp.h"
#include "Interfaces/I_FldStorage.h"
#include "Structure/Tables/Record_Imp.h"
#include "Structure/Tables/Table.h"

namespace brik {

namespace {

bool ListHolds(const ArrayOfTableOrAlias& list, const TableOrAlias* alias) {
    for (u32 i = 0; i < list.get_Count(); ++i)
        if (list[i] == alias) return true;
    return false;
}

void AddOnce(ArrayOfTableOrAlias& list, TableOrAlias* alias) {
    if (alias && !ListHolds(list, alias)) list.AddItem(alias);
}

[[noreturn]] void ThrowJoinError() { throw xInternalError(ERR_INTERNAL_INVALID_PARAMETER, "Join"); }

// The fields of a table in its field order: those of its record buffer.
std::vector<smart_ptr<I_Field>> FieldsOf(I_Table* table) {
    std::vector<smart_ptr<I_Field>> fields;
    if (!table) return fields;
    if (auto* ex = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx)) {
        if (I_Record* record = ex->get_RecordPtr()) {
            const ArrayOfFields& list = record->get_Fields();
            for (u32 i = 0; i < list.get_Count(); ++i) fields.emplace_back(list[i]);
            return fields;
        }
    }
    for (u16 i = 1; i <= table->get_FieldCount(); ++i) fields.push_back(table->get_Field(i));
    return fields;
}

bool Listed(const JoinFields& fields, const I_Field* field) {
    for (const smart_ptr<I_Field>& f : fields)
        if (f.get() == field) return true;
    return false;
}

// An outer join puts null partners into the rows: the copy's value takes NULL from now on.
void MakeCopyNullable(I_FieldEx* copy) {
    auto* field = dynamic_cast<Field_Imp*>(copy);
    if (!field) {
        copy->MakeAlwaysNullable();
        return;
    }
    field->CreateValues(field->get_Type(), kFldNullable, field->get_Properties().get());
    field->MakeAlwaysNullable();
}

}  // namespace

u32 ColumnOf(const TableStorage_Join_Array& storage, const TableOrAlias* alias) {
    return storage.IndexOfTable(const_cast<TableOrAlias*>(alias));
}

smart_ptr<I_TableEx> Join(JoinPairs&& pairs, bool, const JoinFields& fields, smart_ptr<ArrayOfTableOrAlias> tables,
                          Node_Explain* explain) {
    smart_ptr<Node_Explain> step = StartStep(explain);
    JoinContext context(std::move(pairs), std::move(tables), step.get());
    context.JoinRows();
    smart_ptr<I_TableEx> result = context.MakeResultTable(fields);
    if (step) {
        step->mEndTime = ExplainNow();
        step->mAction = String("Joins");
        step->mRows = result && context.mStorage ? context.mStorage->get_RecordCount() : 0;
        step->mShowRows = true;
    }
    return result;
}

smart_ptr<I_TableEx> Join(JoinPair&& pair, bool reserved, const JoinFields& fields,
                          smart_ptr<ArrayOfTableOrAlias> tables, Node_Explain* explain) {
    JoinPairs pairs;
    pairs.push_back(std::move(pair));
    return Join(std::move(pairs), reserved, fields, std::move(tables), explain);
}

JoinContext::JoinContext(JoinPairs&& pairs, smart_ptr<ArrayOfTableOrAlias> tables, Node_Explain* explain)
    : mPairs(std::move(pairs)), mTables(std::move(tables)), mExplain(explain) {}

void JoinContext::JoinRows() {
    mAllInner = true;
    for (const JoinPair& pair : mPairs)
        if (pair.mJoinType != kInnerJoin) mAllInner = false;
    if (mPairs.empty()) return;
    if (!mTables) {
        // Each alias once, in the order the pairs name them: a pair closing a cycle names a joined
        // alias again, and one given with its new alias on the left names that alias first.
        mTables = smart_ptr<ArrayOfTableOrAlias>(new ArrayOfTableOrAlias());
        for (const JoinPair& pair : mPairs) {
            AddOnce(*mTables, pair.mLeft.mAlias.get());
            AddOnce(*mTables, pair.mRight.mAlias.get());
        }
    }
    if (mPairs.size() == 1) {
        ExecutePair(*this, mPairs.front(), mExplain);
    } else {
        if (mAllInner) ApplyStartRule(mPairs);
        JoinPairs ordered = OrderPairs(mPairs);
        if (!ordered.empty()) {
            ExecutePair(*this, ordered.front(), mExplain);
            for (size_t i = 1; i < ordered.size(); ++i) ExtendByPair(*this, ordered[i]);
        }
    }
    if (!mStorage) return;
    ReorderColumns();
    mStorage->put_IsInnerOnly(mAllInner ? 1u : 0u);
}

void JoinContext::ReorderColumns() {
    if (!mTables || mTables->get_IsEmpty()) return;
    const u32 n = mStorage->get_TableCount();
    // Every alias of the list must be a column, once: checked before any row is rewritten.
    if (mTables->get_Count() != n) ThrowJoinError();
    std::vector<u32> from(n);
    bool inOrder = true;
    for (u32 j = 0; j < n; ++j) {
        from[j] = ColumnOf(*mStorage, (*mTables)[j]);
        if (from[j] == 0) ThrowJoinError();
        for (u32 k = 0; k < j; ++k)
            if (from[k] == from[j]) ThrowJoinError();
        if (from[j] != j + 1) inOrder = false;
    }
    const u32 rows = mStorage->get_RecordCount();
    if (inOrder || rows == 0) return;
    smart_ptr<TableStorage_Join_Array> out(new TableStorage_Join_Array(nullptr, n));
    for (u32 j = 0; j < n; ++j) out->AddTable(smart_ptr<TableOrAlias>((*mTables)[j]));
    std::vector<u32> oldRow(n), newRow(n);
    for (u32 row = 1; row <= rows; ++row) {
        mStorage->GoToRecID(row);
        mStorage->ReadRow(oldRow.data());
        for (u32 j = 0; j < n; ++j) newRow[j] = oldRow[from[j] - 1];
        out->AppendRow(newRow.data());
    }
    out->FirstRecID();
    mStorage = out;
}

smart_ptr<I_TableEx> MakeJoinResultTable(I_Database* database, smart_ptr<TableStorage_Join_Array> storage) {
    auto* db = QueryInterfaceAs<I_DatabaseEx>(database, iid::I_DatabaseEx);
    if (!db) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Result table of a join");
    // "tmp_table_" and the negated id of the next temporary table, moved on while the name is taken.
    u32 number = 0u - db->PeekNextTableID(true);
    String name;
    for (;;) {
        name = String(("tmp_table_" + std::to_string(number)).c_str());
        if (!database->get_Table(name) && !database->get_Link(name)) break;
        ++number;
    }
    smart_ptr<I_Table> table = db->MakeNewTable(name, kTblResultTable, 0, kStorageJoin);
    auto* kernelTable = dynamic_cast<Table*>(table.get());
    if (!kernelTable) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Result table of a join");
    kernelTable->put_TableStorage(smart_ptr<I_TableStorage>(storage.get()));
    if (auto* record = dynamic_cast<Record_Join*>(kernelTable->get_RecordPtr()))
        record->put_JoinStorage(smart_ptr<I_TableStorage_Join>(storage.get()));
    return smart_ptr<I_TableEx>(static_cast<I_TableEx*>(kernelTable));
}

smart_ptr<I_TableEx> JoinContext::MakeResultTable(const JoinFields& fields) {
    if (!mStorage) return nullptr;
    if (!mResultTable) {
        I_Table* first = mPairs.front().mLeft.mTable.get();
        mResultTable = MakeJoinResultTable(first ? first->get_Database() : nullptr, mStorage);
    }
    for (u32 i = 1; mTables && i <= mTables->get_Count(); ++i) {
        TableOrAlias* alias = (*mTables)[i - 1];
        for (const smart_ptr<I_Field>& field : FieldsOf(alias ? alias->get_Table().get() : nullptr)) {
            if (!fields.empty() && !Listed(fields, field.get())) continue;
            smart_ptr<I_FieldEx> copy = NewFieldLike(field.get(), mResultTable.get());
            copy->put_JoinColumnIndex(i);
            if (!mAllInner && !copy->get_Nullable()) MakeCopyNullable(copy.get());
        }
    }
    return mResultTable;
}

}  // namespace brik
