#include "Structure/Tables/SysTables/SysItemDescription.h"

#include "Base/Invariant.h"
#include "Interfaces/I_FldStorage.h"
#include "Exceptions/Exceptions.h"
#include "Sets/ArraySet.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/SysTables/SysTableFields.h"
#include "Structure/Tables/Table.h"
#include "Values/Value_Numeric.h"

namespace brik {

void AddSysItemDescriptionFields(Table* descriptions) {
    systables::AddField(descriptions, "Kind", kTypeLong, kFldIndexed | kFldUnique);
    systables::AddField(descriptions, "ColumnName", kTypeVarChar, kFldIndexed, 504);
    systables::AddField(descriptions, "ColumnType", kTypeByte, 0);
    systables::AddPointerField(descriptions, "ParentPtr", descriptions, kOnDelete_Restrict);
}

SysItemDescription::SysItemDescription(I_Database* database, smart_ptr<Table> table)
    : mDatabase(database), mTable(std::move(table)), mSearch(new Value_long()) {
    ZINVARIANT(mTable != nullptr, "7: the description table exists");
    mKind = systables::FindField(mTable.get(), "Kind");
    mColumnName = systables::FindField(mTable.get(), "ColumnName");
    mColumnType = systables::FindField(mTable.get(), "ColumnType");
    mParentPtr = systables::FindField(mTable.get(), "ParentPtr");
    if (!mKind || !mColumnName || !mColumnType || !mParentPtr)
        throw xInternalError(ERR_INTERNAL_ERROR, "sysItemDescription lacks its fields.");
}

SysItemDescription::~SysItemDescription() = default;

REC_ID SysItemDescription::GetDescriptionRecID(i32 id) {
    mSearch->put_Long(id);
    return mKind->FindSingleValue(mSearch, nullptr, 0);
}

REC_ID SysItemDescription::GetRowRecID(i32 row) {
    if (row < 0 || static_cast<u32>(row) >= kSchemaItemCount) return 0;
    if (mRowRecIDs.empty()) mRowRecIDs.assign(kSchemaItemCount, 0);
    REC_ID& cached = mRowRecIDs[static_cast<u32>(row)];
    if (cached == 0) cached = GetDescriptionRecID(GetSchemaItemDescriptions()[row].id);
    return cached;
}

REC_ID SysItemDescription::AddDescription(i32 id, u32 parentNumber, const char* name, VALUE_TYPE type) {
    mTable->SetBlank(kForAdd);
    mKind->get_Value(kForAdd)->put_Long(id);
    mParentPtr->get_Value(kForAdd)->put_ULong(parentNumber);
    mColumnName->get_Value(kForAdd)->put_String(name);
    mColumnType->get_Value(kForAdd)->put_ULong(static_cast<u32>(type));
    mRowRecIDs.clear();
    return mTable->AddRecord();
}

std::vector<i32> SysItemDescription::CollectKinds() {
    std::vector<i32> kinds;
    smart_ptr<I_Set> all = mTable->SelectAllRecords();
    if (!all) return kinds;
    smart_ptr<Value_long> value(new Value_long());
    smart_ptr<I_SetIterator> it = all->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        mKind->ReadValue(r, value.get());
        kinds.push_back(value->get_Long());
    }
    return kinds;
}

}  // namespace brik
