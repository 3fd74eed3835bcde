// The indirect table as the SQL layer builds it: columns, the selection, sorting, LIMIT, the
// DISTINCT order and the record ids of join rows.
#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_ENode.h"
#include "Properties/Properties.h"
#include "Services/Seams/FieldCloning.h"
#include "Services/Seams/SearchCondition.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table_Indirect.h"

namespace brik {

namespace {

// The column type of an expression: record and object pointers read as ULong, object ids as LLong,
// enumerations as their numbers.
u32 ExpressionColumnType(u32 type) {
    if (type == kTypeRecID || type == kTypeObjectPtr) return kTypeULong;
    if (type == kTypeOID) return kTypeLLong;
    if (type == kTypeEnum8 || type == kTypeEnum16) return kTypeUShort;
    return type;
}

smart_ptr<ArraySet> ArrayOf(const smart_ptr<I_Set>& set) {
    if (!set) return nullptr;
    if (auto* array = dynamic_cast<ArraySet*>(set.get())) return smart_ptr<ArraySet>(array);
    return smart_ptr<ArraySet>(new ArraySet(smart_ptr<I_Set const>(set.get()), set->get_Count()));
}

}  // namespace

smart_ptr<I_Field> Table_Indirect::AddColumnOver(I_Field* baseField, const String& name) {
    if (!baseField) return nullptr;
    u32 type = baseField->get_Type();
    const u32 baseType = type;
    if (type == kTypeRecID || type == kTypeObjectPtr) type = kTypeULong;
    else if (type == kTypeOID) type = kTypeLLong;
    smart_ptr<I_FieldEx> field = NewFieldOfType(name.isEmpty() ? baseField->get_Name() : name, type);
    InitClonedField(field.get(), baseField, this);
    Column column{field.get(), baseField, false, baseType == kTypeRecID};
    column.calculated = field->get_IsMethod() && baseType != kTypeRecID && baseType != kTypeOID;
    mColumns.push_back(column);
    return smart_ptr<I_Field>(field.get());
}

smart_ptr<I_Field> Table_Indirect::AddComputedColumn(smart_ptr<I_ENode> expression, const String& name) {
    if (!expression) return nullptr;
    const u32 type = ExpressionColumnType(static_cast<u32>(expression->get_ValueType()));
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    const JoinIndex join = expression->get_JoinIndex();
    properties->Add(smart_ptr<I_Property>(new PropertyLong(u"JOIN_COLUMN_INDEX", static_cast<i32>(join.index))));
    properties->Add(
        smart_ptr<I_Property>(new PropertyIUnknown(u"METHOD_TREE", smart_ptr<I_Unknown>(static_cast<I_Unknown*>(expression.get())))));
    if (type == kTypeString || type == kTypeVarChar)
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(std::max(1u, expression->get_StringLength(0)))));
    if (type == kTypeArray) {
        properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(static_cast<u32>(expression->get_ItemValueType()))));
        properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(expression->get_ItemCount())));
    }
    smart_ptr<I_FieldEx> field = CreateFieldByType(this, name, type, 1, properties);
    mColumns.push_back(Column{field.get(), nullptr, true, false});
    return smart_ptr<I_Field>(field.get());
}

void Table_Indirect::RemoveLastColumns(u32 count) {
    I_Record* record = get_RecordPtr();
    for (u32 i = 0; i < count && record->get_FieldCount() > 0; ++i) {
        I_Field* last = record->get_Field(static_cast<u16>(record->get_FieldCount()));
        mColumns.erase(std::remove_if(mColumns.begin(), mColumns.end(), [&](const Column& c) { return c.field == last; }),
                       mColumns.end());
        if (auto* imp = dynamic_cast<Field_Imp*>(last)) imp->OnDatabaseDestroy();
        record->RemoveField(last);
    }
}

void Table_Indirect::Select(bool none, smart_ptr<I_Set> input) {
    if (mJoin) return;
    Table* base = BaseTable();
    if (!base) return;
    auto* indirectBase = dynamic_cast<Table_Indirect*>(base);
    smart_ptr<ArraySet> rows;
    if (mCondition) {
        smart_ptr<I_Set> found = ResolveSearchCondition(base, mCondition.get(), std::move(input));
        if (indirectBase) {
            // The base's own rows, in its order, that the condition keeps.
            smart_ptr<ArraySet> baseRows = indirectBase->get_BaseArray();
            rows = smart_ptr<ArraySet>(new ArraySet());
            if (baseRows)
                for (REC_ID d : *baseRows)
                    if (!found || found->Include(d)) rows->Append(d);
        } else {
            rows = found ? ArrayOf(found) : smart_ptr<ArraySet>(new ArraySet());
        }
    } else if (none) {
        rows = smart_ptr<ArraySet>(new ArraySet());
    } else if (indirectBase) {
        smart_ptr<ArraySet> baseRows = indirectBase->get_BaseArray();
        rows = baseRows ? smart_ptr<ArraySet>(new ArraySet(*baseRows)) : smart_ptr<ArraySet>(new ArraySet());
    } else {
        smart_ptr<I_Set> all = base->SelectAllRecords();
        rows = all ? ArrayOf(all) : smart_ptr<ArraySet>(new ArraySet());
    }
    if (rows.get() == get_BaseArray().get()) rows = smart_ptr<ArraySet>(new ArraySet(*rows));
    mArray->put_ArraySet(rows);
    get_RecordPtr()->put_RecID(0);
}

void Table_Indirect::KeepRows(u32 count, u32 offset) {
    const u32 c = get_RecordCount();
    if (c == 0 || (offset == 0 && u64(count) + offset >= c)) return;
    u32 from = 0;
    u32 to = 0;
    if (count != 0 && c >= u64(offset) + 1) {
        from = offset + 1;
        to = static_cast<u32>(std::min<u64>(c, u64(count) + offset));
    }
    if (!mJoin) {
        mArray->KeepRange(from, to);
    } else {
        if (mPermutation) {
            smart_ptr<ArraySet> kept(new ArraySet());
            for (u32 i = from; i != 0 && i <= to; ++i) kept->Append((*mPermutation)(i));
            mPermutation = nullptr;
            mSortPosition = 0;
            if (kept->get_IsEmpty()) mJoinStorage->KeepRange(0, 0);
            else mJoinStorage->put_Selection(smart_ptr<I_Set>(kept.get()));
        } else {
            mJoinStorage->KeepRange(from, to);
        }
        if (Table* base = BaseTable()) base->put_TableStorage(smart_ptr<I_TableStorage>(mJoinStorage.get()));
    }
    FirstRecord();
}

smart_ptr<I_RowSet> Table_Indirect::Sort(smart_ptr<I_Set> set, SortOrder* order) {
    GlobalEngineLocker lock;
    Table* base = BaseTable();
    if (!base) return nullptr;
    if (!set) set = SelectAllRecords();
    smart_ptr<SortOrder> own;
    if (!order || order->GetSortItemCount() == 0) {
        own = makeNewSortOrder();
        I_Record* record = get_RecordPtr();
        for (u32 i = 1; i <= record->get_FieldCount(); ++i) {
            SortItem item;
            item.mpField = record->get_Field(static_cast<u16>(i));
            item.mFieldIndex = static_cast<u16>(i);
            item.mAscending = 1;
            own->AddSortItem(item);
        }
        order = own.get();
    }
    smart_ptr<I_RowSet> sorted = base->SortRecords(set, order, mDistinct);
    smart_ptr<I_Set> items = sorted ? sorted->get_Set() : nullptr;
    if (items) {
        smart_ptr<ArraySet> rows = ArrayOf(items);
        if (rows.get() == items.get()) rows = smart_ptr<ArraySet>(new ArraySet(*rows));
        if (!mJoin) {
            mArray->put_ArraySet(rows);
            get_RecordPtr()->put_RecID(0);
        } else {
            mPermutation = rows;
            mSortPosition = 0;
        }
    }
    return sorted;
}

void Table_Indirect::Detach() {
    if (!mBase) return;
    I_Database* database = get_Database();
    if (!database || !database->get_IsOpen() || !mBase->get_IsTemporary()) return;
    if (Table* base = BaseTable()) base->ChangeIndirectTableCount(false);
    mBaseCounted = false;
    database->DropTable(smart_ptr<I_Table>(mBase.get()));
    mBase = nullptr;
}

REC_ID Table_Indirect::JoinRecIDAt(u32 table, i32 step) const {
    if (!mJoin) return step == 0 ? get_RecordPtr()->get_RecID() : 0;
    if (table == 0) return 0;
    u32 row = 0;
    if (mPermutation) {
        const i64 at = i64(mSortPosition) + step;
        if (at < 1 || at > i64(mPermutation->get_Count())) return 0;
        row = (*mPermutation)(static_cast<u32>(at));
    } else {
        const i64 at = i64(get_RecordPtr()->get_RecID()) + step;
        if (at < 1 || at > i64(mJoinStorage->get_RecordCount())) return 0;
        row = static_cast<u32>(at);
    }
    return mJoinStorage->get_RecID(row - 1, table - 1);
}

String Table_Indirect::JoinTableName(u32 table) const {
    if (!mJoin) return get_Name();
    auto* join = dynamic_cast<TableStorage_Join*>(mJoinStorage.get());
    TableOrAlias* joined = join ? join->get_JoinedTable(table) : nullptr;
    if (!joined) return String();
    if (!joined->get_Alias().isEmpty()) return joined->get_Alias();
    return joined->get_Table() ? joined->get_Table()->get_Name() : String();
}

void Table_Indirect::BuildDistinctOrder(smart_ptr<SortOrder>& order, bool& sorted) const {
    order = makeNewSortOrder();
    sorted = mOrder != nullptr;
    I_Record* record = get_RecordPtr();
    const u32 columns = record->get_FieldCount();
    std::vector<bool> taken(columns + 1, false);
    if (mOrder) {
        for (const SortItem& given : *mOrder) {
            // A column index that names no column ends the ORDER BY part: the order is not it.
            if (given.mFieldIndex == 0 || given.mFieldIndex > columns) {
                sorted = false;
                break;
            }
            SortItem item;
            item.mFieldIndex = given.mFieldIndex;
            item.mpField = record->get_Field(given.mFieldIndex);
            item.mAscending = given.mAscending;
            order->AddSortItem(item);
            taken[given.mFieldIndex] = true;
        }
    }
    if (order->GetSortItemCount() >= columns) return;
    for (int pass = 0; pass < 2; ++pass) {
        for (u32 i = 1; i <= columns; ++i) {
            if (taken[i]) continue;
            I_Field* field = record->get_Field(static_cast<u16>(i));
            auto* imp = dynamic_cast<Field_Imp*>(field);
            const bool indexed = imp && imp->get_Indexed();
            if (indexed != (pass == 0)) continue;
            SortItem item;
            item.mFieldIndex = static_cast<u16>(i);
            item.mpField = field;
            item.mAscending = 1;
            order->AddSortItem(item);
            taken[i] = true;
        }
    }
}

// ---- free operations

smart_ptr<I_Field> AddIndirectColumn(Table_Indirect* table, I_Field* baseField, const String& name) {
    GlobalEngineLocker lock;
    return table->AddColumnOver(baseField, name);
}

void AddAllBaseColumns(Table_Indirect* table) {
    GlobalEngineLocker lock;
    I_TableEx* base = table->get_Base();
    if (!base) return;
    I_Record* record = base->get_RecordPtr();
    if (!record) return;
    for (u32 i = 1; i <= record->get_FieldCount(); ++i)
        table->AddColumnOver(record->get_Field(static_cast<u16>(i)), String());
}

void AddBaseFieldColumns(Table_Indirect* table, I_Field* field, const String& name, u32 joinTableIndex) {
    GlobalEngineLocker lock;
    if (!field) return;
    if (!table->get_IsJoin()) {
        table->AddColumnOver(field, name);
        return;
    }
    I_Record* record = table->get_Base() ? table->get_Base()->get_RecordPtr() : nullptr;
    if (!record) return;
    I_FldStorage* storage = field->get_FldStorage();
    for (u32 i = 1; i <= record->get_FieldCount(); ++i) {
        I_Field* candidate = record->get_Field(static_cast<u16>(i));
        auto* ex = QueryInterfaceAs<I_FieldEx>(candidate, iid::I_FieldEx);
        if (!candidate || candidate->get_FldStorage() != storage) continue;
        if (joinTableIndex != 0 && (!ex || ex->get_JoinColumnIndex() != joinTableIndex)) continue;
        table->AddColumnOver(candidate, name);
    }
}

smart_ptr<I_Field> AddExpressionColumn(Table_Indirect* table, smart_ptr<I_ENode> expression, const String& name) {
    GlobalEngineLocker lock;
    return table->AddComputedColumn(std::move(expression), name);
}

void DropLastColumns(Table_Indirect* table, u32 count) {
    GlobalEngineLocker lock;
    table->RemoveLastColumns(count);
}

void SetSearchCondition(Table_Indirect* table, smart_ptr<I_ENode> condition, smart_ptr<I_Set> input) {
    GlobalEngineLocker lock;
    table->PutCondition(std::move(condition));
    table->Select(false, std::move(input));
}

void SelectRecords(Table_Indirect* table, bool none, smart_ptr<I_Set> input) {
    GlobalEngineLocker lock;
    table->Select(none, std::move(input));
}

void Limit(Table_Indirect* table, u32 count, u32 offset) {
    GlobalEngineLocker lock;
    table->KeepRows(count, offset);
}

void DetachBase(Table_Indirect* table) {
    GlobalEngineLocker lock;
    table->Detach();
}

String GetJoinTableName(Table_Indirect* table, u32 joinTableIndex) {
    GlobalEngineLocker lock;
    return table->JoinTableName(joinTableIndex);
}

REC_ID GetJoinRecID(Table_Indirect* table, u32 joinTableIndex) {
    GlobalEngineLocker lock;
    return table->JoinRecIDAt(joinTableIndex, 0);
}

REC_ID GetNextJoinRecID(Table_Indirect* table, u32 joinTableIndex) {
    GlobalEngineLocker lock;
    return table->get_IsJoin() ? table->JoinRecIDAt(joinTableIndex, 1) : 0;
}

REC_ID GetPrevJoinRecID(Table_Indirect* table, u32 joinTableIndex) {
    GlobalEngineLocker lock;
    return table->get_IsJoin() ? table->JoinRecIDAt(joinTableIndex, -1) : 0;
}

void BuildDistinctSortOrder(Table_Indirect* table, smart_ptr<SortOrder>& order, bool& sorted) {
    GlobalEngineLocker lock;
    table->BuildDistinctOrder(order, sorted);
}

void RemoveCurrentRow(Table_Indirect* table, u16 lockOwner) {
    GlobalEngineLocker lock;
    table->TakeOutCurrentRow(lockOwner);
}

}  // namespace brik
