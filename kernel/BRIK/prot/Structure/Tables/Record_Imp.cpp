#include "Structure/Tables/Record_Imp.h"

#include <vector>

#include "Exceptions/Exceptions.h"
#include "Values/I_Value.h"
#include "Strings/String.h"
#include "Interfaces/I_TableEx.h"
#include "TableStorage/TableStorage_Join.h"

namespace brik {

namespace {

I_FieldEx* RecordFieldEx(I_Field* field) { return QueryInterfaceAs<I_FieldEx>(field, iid::I_FieldEx); }

// A formula evaluated over the source records of a join row (and the join's own row) comes with
// the calculated fields of joined tables.
void EvaluateJoinFormula(I_FieldEx*, const std::vector<REC_ID>&, REC_ID) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Formula over joined records");
}

}  // namespace

Record_Imp::Record_Imp(I_TableEx* table, bool caseSensitive)
    : mTable(table), mFields(new ArrayOfFields(10)), mCaseSensitive(caseSensitive) {}

Record_Imp::~Record_Imp() = default;

I_Table* Record_Imp::get_Table() const { return mTable; }

std::u16string Record_Imp::Key(const String& name) const {
    if (mCaseSensitive) return std::u16string(name.c_str() ? name.c_str() : u"");
    String folded(name);
    folded.toLower();
    return std::u16string(folded.c_str() ? folded.c_str() : u"");
}

bool Record_Imp::MapName(I_Field* field) { return mNames.emplace(Key(field->get_Name()), field).second; }

bool Record_Imp::UnmapName(const String& name) { return mNames.erase(Key(name)) != 0; }

void Record_Imp::put_IsCaseSensitive(bool caseSensitive) {
    mCaseSensitive = caseSensitive;
    mNames.clear();
    for (I_Field* f : *mFields)
        if (f) MapName(f);
}

I_Field* Record_Imp::get_FieldByName(const String& name) const {
    auto it = mNames.find(Key(name));
    return it == mNames.end() ? nullptr : it->second;
}

I_Field* Record_Imp::get_Field(u16 position) const {
    if (position == 0 || position > mFields->get_Count()) return nullptr;
    return (*mFields)[position - 1u];
}

bool Record_Imp::AddField(I_Field* field) {
    mFields->AddItem(field);
    return MapName(field);
}

void Record_Imp::put_Field(I_Field* field, u16 position) {
    if (position == 0) return;
    while (mFields->get_Count() < position) mFields->AddItem(nullptr);
    mFields->RemoveItemAt(position - 1u);
    mFields->InsertItem(position - 1u, field);
}

u16 Record_Imp::RemoveFieldAt(u16 position) {
    I_Field* field = get_Field(position);
    if (!field) return 0;
    UnmapName(field->get_Name());
    mFields->RemoveItemAt(position - 1u);
    for (u32 n = position; n <= mFields->get_Count(); ++n)
        if (I_FieldEx* f = RecordFieldEx((*mFields)[n - 1])) f->put_Position(static_cast<u16>(n));
    return position;
}

u16 Record_Imp::RemoveField(I_Field* field) {
    const u16 position = get_FieldPosition(field);
    return position ? RemoveFieldAt(position) : 0;
}

bool Record_Imp::ReplaceField(I_Field* oldField, I_Field* newField) {
    I_FieldEx* oldEx = RecordFieldEx(oldField);
    const u16 position = oldEx ? oldEx->get_Position() : get_FieldPosition(oldField);
    UnmapName(oldField->get_Name());
    put_Field(newField, position);
    return MapName(newField);
}

u16 Record_Imp::get_FieldPosition(const I_Field* field) const {
    for (u32 i = 0; i < mFields->get_Count(); ++i)
        if ((*mFields)[i] == field) return static_cast<u16>(i + 1);
    return 0;
}

void Record_Imp::ArrangeFields() {
    const u32 count = mFields->get_Count();
    std::vector<I_Field*> order(count, nullptr);
    for (I_Field* f : *mFields) {
        I_FieldEx* ex = RecordFieldEx(f);
        const u32 p = ex ? ex->get_Position() : 0;
        if (p == 0 || p > count) return;
        order[p - 1] = f;
    }
    smart_ptr<ArrayOfFields> arranged(new ArrayOfFields(count ? count : 10));
    for (I_Field* f : order) arranged->AddItem(f);
    mFields = arranged;
}

bool Record_Imp::RenameField(I_Field* field, const String& newName) {
    if (!field->get_Name().isEmpty() && !UnmapName(field->get_Name())) return false;
    return mNames.emplace(Key(newName), field).second;
}

void Record_Imp::CheckFieldName(const String& name) const {
    if (I_Field* f = get_FieldByName(name)) throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, f->get_Name().c_str());
}

u16 Record_Imp::SystemFieldCount() const { return mTable ? mTable->get_SystemFieldCount() : 0; }

bool Record_Imp::ForceRead() const { return mTable && mTable->get_ForceReadFlag(); }

void Record_Imp::SetBlank(EValueAccess access) {
    for (u32 i = SystemFieldCount(); i < mFields->get_Count(); ++i)
        if (I_FieldEx* f = RecordFieldEx((*mFields)[i])) f->SetBlank(access);
}

// ---- Record_Separate

void Record_Separate::LoadValues(const ArrayOfFields* fields) {
    const ArrayOfFields& list = fields ? *fields : *mFields;
    const bool force = ForceRead();
    for (I_Field* field : list) {
        I_FieldEx* f = RecordFieldEx(field);
        if (!f) continue;
        if (force) {
            try {
                f->LoadValue(mRecID);
            } catch (const xException&) {
                f->SetBlank(kForUpdate);
            }
        } else {
            f->LoadValue(mRecID);
        }
        f->put_IsDirty(false);
    }
}

void Record_Separate::LoadOldValues(const ArrayOfFields* fields) {
    const ArrayOfFields& list = fields ? *fields : *mFields;
    const bool force = ForceRead();
    for (I_Field* field : list) {
        I_FieldEx* f = RecordFieldEx(field);
        if (!f || f->get_IsDirty()) continue;
        try {
            f->LoadOldValue(mRecID);
        } catch (const xException&) {
            if (!force) throw;
            f->SetBlank(kForUpdate);
        }
    }
}

void Record_Separate::StoreValues() {
    for (u32 i = SystemFieldCount(); i < mFields->get_Count(); ++i) {
        I_FieldEx* f = RecordFieldEx((*mFields)[i]);
        if (!f) continue;
        f->StoreValue(mRecID);
        f->put_IsDirty(false);
    }
}

void Record_Separate::RecoverFailedStore() {
    for (u32 i = SystemFieldCount(); i < mFields->get_Count(); ++i) {
        I_FieldEx* f = RecordFieldEx((*mFields)[i]);
        if (f && f->get_IsDirty()) f->PrepareForNewRecord();
    }
}

// ---- Record_Join

Record_Join::~Record_Join() = default;

void Record_Join::put_RecID(REC_ID r) {
    if (mJoinStorage) mJoinStorage->GoToRecID(r);
    mRecID = r;
}

void Record_Join::LoadValues(const ArrayOfFields* fields) {
    if (!mJoinStorage) return;
    std::vector<REC_ID> sources(mJoinStorage->get_TableCount(), 0);
    if (mRecID != 0 && !sources.empty()) mJoinStorage->ReadRow(sources.data());
    const ArrayOfFields& list = fields ? *fields : *mFields;
    for (I_Field* field : list) {
        I_FieldEx* f = RecordFieldEx(field);
        if (!f) continue;
        const u32 s = f->get_JoinColumnIndex();
        const bool calculated = f->get_IsMethod();
        if (s == 0) {
            if (calculated) EvaluateJoinFormula(f, sources, mRecID);
            continue;
        }
        const REC_ID source = s <= sources.size() ? sources[s - 1] : 0;
        if (source != 0) {
            f->LoadValue(source);
        } else if (!calculated || f->get_StorageOwner() != f) {
            // No matching record in that source (an outer join): the field reads NULL.
            f->put_IsNull(true, kUndefined);
            f->put_IsDirty(false);
        } else {
            EvaluateJoinFormula(f, sources, 0);
        }
    }
}

smart_ptr<I_Record> CreateRecordBuffer(u32 storageKind, I_TableEx* table, bool caseSensitive) {
    switch (storageKind) {
        case 1:
        case 3:
        case 4: return smart_ptr<I_Record>(new Record_Separate(table, caseSensitive));
        case 2: return smart_ptr<I_Record>(new Record_Solid(table, caseSensitive));
        case 5: return smart_ptr<I_Record>(new Record_Join(table, caseSensitive));
        default: return nullptr;
    }
}

}  // namespace brik
