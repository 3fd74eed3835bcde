#include "Structure/Tables/SysTables/SysItem.h"

#include "Base/Invariant.h"
#include "Interfaces/I_FldStorage.h"
#include <string>

#include "Exceptions/Exceptions.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/SysTables/SysItemDescription.h"
#include "Structure/Tables/SysTables/SysTableFields.h"
#include "Structure/Tables/Table.h"

namespace brik {

void AddSysItemFields(Table* items, Table* descriptions) {
    systables::AddPointerField(items, "ItemDescrPtr", descriptions, kOnDelete_Cascade);
    systables::AddField(items, "Value", kTypeVarChar, kFldNullable, SysItem::kValueChars);
    systables::AddField(items, "TextValue", kTypeText, kFldNullable, 0, 256);
    systables::AddPointerField(items, "ParentPtr", items, kOnDelete_Cascade);
}

SysItem::SysItem(I_Database* database, smart_ptr<Table> table, smart_ptr<SysItemDescription> descriptions)
    : mDatabase(database), mTable(std::move(table)), mDescriptions(std::move(descriptions)),
      mSearch(new Value_ulong()) {
    ZINVARIANT(mTable != nullptr && mDescriptions != nullptr, "7: both system tables exist");
    mItemDescrPtr = systables::FindField(mTable.get(), "ItemDescrPtr");
    mValue = systables::FindField(mTable.get(), "Value");
    mTextValue = systables::FindField(mTable.get(), "TextValue");
    mParentPtr = systables::FindField(mTable.get(), "ParentPtr");
    if (!mItemDescrPtr || !mValue || !mTextValue || !mParentPtr)
        throw xInternalError(ERR_INTERNAL_ERROR, "sysItem lacks its fields.");
    mValueProbe = mValue->get_Value()->Clone(false);
    mTextProbe = mTextValue->get_Value()->Clone(false);
    mPointerProbe = mItemDescrPtr->get_Value()->Clone(false);
}

SysItem::~SysItem() = default;

smart_ptr<ArraySet> SysItem::Search(Field_Imp* field, u32 value) {
    mSearch->put_ULong(value);
    smart_ptr<I_RowSet> rows = field->FindValueAsArraySet(smart_ptr<I_Value>(mSearch.get()), nullptr, 0, 0);
    if (!rows || rows->get_IsEmpty()) return nullptr;
    smart_ptr<I_Set> set = rows->get_Set();
    if (auto* array = dynamic_cast<ArraySet*>(set.get())) return smart_ptr<ArraySet>(array);
    return smart_ptr<ArraySet>(new ArraySet(smart_ptr<I_Set const>(set.get()), set->get_Count()));
}

smart_ptr<ArraySet> SysItem::FindRows(u32 parentItemId, REC_ID description) {
    if (description == 0) return nullptr;
    // The rows of one owner are few, those of one description many: the owner's rows are searched
    // and each one's description read, which gives the intersection of both searches.
    smart_ptr<ArraySet> underParent = Search(mParentPtr, parentItemId);
    if (!underParent) return nullptr;
    if (!underParent->get_IsSorted()) underParent->Sort();
    smart_ptr<ArraySet> rows(new ArraySet(underParent->get_Count()));
    for (REC_ID r : *underParent) {
        mItemDescrPtr->ReadValue(r, mPointerProbe.get());
        if (!mPointerProbe->get_IsNull() && mPointerProbe->get_ULong() == description) rows->Append(r);
    }
    return rows->get_IsEmpty() ? nullptr : rows;
}

smart_ptr<ArraySet> SysItem::FindItemRows(u32 parentItemId, i32 row) {
    return FindRows(parentItemId, mDescriptions->GetRowRecID(row));
}

String SysItem::ReadRow(REC_ID r, bool text) {
    if (!mTable->get_RecordExistsEx(r)) return String();
    if (text) {
        mTextValue->ReadValue(r, mTextProbe.get());
        return mTextProbe->get_IsNull() ? String() : mTextProbe->get_String();
    }
    mValue->ReadValue(r, mValueProbe.get());
    if (!mValueProbe->get_IsNull()) return mValueProbe->get_String();
    // A value too long for "Value" was kept whole in "TextValue".
    mTextValue->ReadValue(r, mTextProbe.get());
    if (mTextProbe->get_IsNull() || mTextProbe->get_Length() <= kValueChars) return String();
    return mTextProbe->get_String();
}

REC_ID SysItem::SetItemValue(u32 parentItemId, i32 row, const char16_t* text, bool asNew, bool asText) {
    if (parentItemId == 0) return 0;
    // "Value" would cut a longer text: it goes whole to "TextValue", where the reader finds it.
    if (!asText && text && std::char_traits<char16_t>::length(text) > kValueChars) asText = true;
    Field_Imp* target = asText ? mTextValue : mValue;
    Field_Imp* other = asText ? mValue : mTextValue;
    if (!asNew) {
        if (smart_ptr<ArraySet> rows = FindItemRows(parentItemId, row)) {
            const REC_ID r = rows->front();
            if (mTable->put_RecID(r)) {
                I_Value* value = target->get_Value(kForUpdate).get();
                if (text) value->put_String(text);
                else value->put_IsNull(true);
                other->get_Value(kForUpdate)->put_IsNull(true);
                mTable->UpdateRecord(r);
                return r;
            }
        }
    }
    mTable->SetBlank(kForAdd);
    mItemDescrPtr->get_Value(kForAdd)->put_ULong(mDescriptions->GetRowRecID(row));
    if (text) target->get_Value(kForAdd)->put_String(text);
    mParentPtr->get_Value(kForAdd)->put_ULong(parentItemId);
    return mTable->AddRecord();
}

REC_ID SysItem::AddObjectRow(REC_ID description, u32 parentItemId) {
    mTable->SetBlank(kForAdd);
    mItemDescrPtr->get_Value(kForAdd)->put_ULong(description);
    mParentPtr->get_Value(kForAdd)->put_ULong(parentItemId);
    return mTable->AddRecord();
}

}  // namespace brik
