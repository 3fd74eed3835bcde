// The field operations of the table: counting, lookups, field ids, creating and dropping.
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "Exceptions/Exceptions.h"
#include "Values/I_Value.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_FldObjectPtr.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_Method.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/FullText.h"
#include "Sets/BitSet.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

bool IsSystemFieldType(u32 type) { return type == 28 || type == 29; }

bool WarningsOn() { return gWarningsMode.get() != 0; }

void WarnNotFound(const char* title, const std::string& what, const String& table) {
    if (!WarningsOn()) return;
    String text(what.c_str());
    text.append(" in table ");
    text.append(table);
    LogWarning(title, text.c_str());
}

}  // namespace

u16 Table::get_FieldCount() const {
    GlobalEngineLocker lock;
    return mRecord ? static_cast<u16>(mRecord->get_FieldCount() - mSystemFieldState) : 0;
}

smart_ptr<I_Field> Table::get_Field(u16 position) const {
    GlobalEngineLocker lock;
    I_Field* field = FindFieldByIndex(position);
    if (!field) WarnNotFound("get_Field()", "No field with index " + std::to_string(position), mName);
    return smart_ptr<I_Field>(field);
}

smart_ptr<I_Field> Table::get_Field(const String& name) const {
    GlobalEngineLocker lock;
    I_Field* field = FindFieldByName(name);
    if (!field) WarnNotFound("get_Field()", std::string("No field with name ") + name.getBufferUtf8(), mName);
    return smart_ptr<I_Field>(field);
}

smart_ptr<I_Field> Table::GetFieldByID(u16 id) const {
    GlobalEngineLocker lock;
    I_Field* field = FindFieldByID(id);
    if (!field) WarnNotFound("Get Field", "No field with ID " + std::to_string(id), mName);
    return smart_ptr<I_Field>(field);
}

const ArrayOfFields* Table::get_Fields() const {
    GlobalEngineLocker lock;
    return get_FieldArray();
}

I_Field* Table::FindFieldByIndex(u16 position) const {
    if (!mRecord || position == 0 || u32(position) + mSystemFieldState > 0xFFFF) return nullptr;
    return mRecord->get_Field(static_cast<u16>(position + mSystemFieldState));
}

I_Field* Table::FindFieldByName(const String& name) const { return mRecord ? mRecord->get_FieldByName(name) : nullptr; }

I_Field* Table::FindFieldByID(u16 id) const {
    if (!mRecord) return nullptr;
    const u16 count = static_cast<u16>(mRecord->get_FieldCount() - mSystemFieldState);
    for (u16 p = 1; p <= count; ++p) {
        I_Field* f = FindFieldByIndex(p);
        if (f && f->get_ID() == id) return f;
    }
    for (const char* system : {"RecID", "OID"}) {
        I_Field* f = FindFieldByName(String(system));
        if (f && f->get_ID() == id) return f;
    }
    return nullptr;
}

// Hands out ids up to 0xFFFE; 0 once they are used up (no field may take it).
u16 Table::GetNextFieldID() {
    if (mNextFieldID == 0xFFFF) return 0;
    return mNextFieldID++;
}

void Table::CheckFieldNameUnique(const String& name) const {
    if (mRecord) mRecord->CheckFieldName(name);
}

void Table::ThrowIfBadFieldName(const String& name) const {
    const i32 length = name.length();
    bool good = length > 0 && length <= 128;
    if (good) {
        const char16_t* text = name.c_str();
        UChar32 c = text[0];
        if (U16_IS_LEAD(text[0]) && length > 1 && U16_IS_TRAIL(text[1]))
            c = static_cast<UChar32>(U16_GET_SUPPLEMENTARY(text[0], text[1]));
        good = c == u'_' || u_isalpha(c) || u_isdigit(c);
    }
    if (!good) throw xFieldError(ERR_FIELD_BAD_NAME, name.c_str());
}

bool Table::DiskWritesChecked() const {
    return mDatabase && mDatabase->get_IsOpen() && !get_IsTemporary() && mStorage &&
           mStorage->get_StorageType() == kTableStorage_Disk;
}

smart_ptr<I_Field> Table::CreateField(const String& name, u32 type, u16 flags,
                                      smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    return smart_ptr<I_Field>(CreateFieldEx(name, type, flags, properties).get());
}

smart_ptr<I_FieldEx> Table::CreateFieldEx(const String& name, u32 type, u16 flags,
                                          smart_ptr<I_PropertyContainer> properties) {
    ThrowIfBadFieldName(name);
    if (!IsSystemFieldType(type) && DiskWritesChecked()) CheckNotReadOnly();
    CheckFieldNameUnique(name);
    // A field that would take id 0 would share file names with others.
    if (mNextFieldID == 0xFFFF) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "No field ID left");
    smart_ptr<I_FieldEx> field;
    const u16 nextID = mNextFieldID;
    try {
        field = CreateFieldByType(this, name, type, flags, properties);
        // An object pointer is a link too: registered once it is the table's field; a refused name
        // throws the field away with the rest.
        if (auto* pointer = QueryInterfaceAs<I_FldObjectPtr>(field.get(), iid::I_FldObjectPtr))
            pointer->RegisterAsLink(true);
    } catch (...) {
        // The factory may have bound the field already: the table stays as it was.
        const ArrayOfFields& fields = mRecord->get_Fields();
        for (u32 i = fields.get_Count(); i > 0; --i) {
            I_Field* f = fields[i - 1];
            if (f && f->get_ID() >= nextID && f->get_Name() == name) mRecord->RemoveFieldAt(static_cast<u16>(i));
        }
        mNextFieldID = nextID;
        throw;
    }
    if (!get_IsLoading() && mRecord->get_FieldCount() - mSystemFieldState == mFieldConstraintSets->get_Count() + 1u)
        AddFieldConstraintSet();
    // Fields answer their schema face once they are stored; the system fields have no rows.
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(field.get(), iid::I_SchemaStorable);
    if (storable && IsSystemFieldType(type)) storable->put_IsStoreDisabled(true);
    if (field->get_IsMethod() && !IsSystemFieldType(type)) mMethodFields->AddItem(field.get());
    if (mStorage && mStorage->get_IsOpen()) {
        field->CreateStorageFiles();
        auto* imp = dynamic_cast<Field_Imp*>(field.get());
        const bool temporaryField = imp && imp->get_IsTemporary();
        if (!get_IsTemporary() && !temporaryField) {
            if (storable) storable->Store(false, false);
        } else if (mStorage->get_TableKind() != kTblResultTable) {
            CountSchemaChange();
        }
    }
    mStatistics.Increment(2);
    return field;
}

void Table::AddFieldConstraintSet() {
    mFieldConstraintSets->AddItem(new BitSet(static_cast<u32>(mConstraints.size()) + 15u));
    RebuildConstraintMaps();
}

void Table::RemoveFieldConstraintSet(u16 userPosition) {
    if (userPosition >= 1 && userPosition <= mFieldConstraintSets->get_Count())
        mFieldConstraintSets->RemoveItemAt(userPosition - 1u);
    RebuildConstraintMaps();
}

I_Schema* Table::SchemaOwner() const {
    auto* owner = QueryInterfaceAs<I_SchemaStorable>(mDatabase, iid::I_SchemaStorable);
    return owner ? owner->get_Schema().get() : nullptr;
}

void Table::CountSchemaChange() const {
    if (I_Schema* schema = SchemaOwner()) schema->AddChange();
}

bool Table::FieldFeedsIndexedCalculatedField(I_Field* field, bool indexedOnly) const {
    for (I_Field* f : *mMethodFields) {
        auto* calculated = dynamic_cast<Field_Imp*>(f);
        if (!calculated || f == field) continue;
        I_Method* method = calculated->get_Method();
        if (method && method->UsesField(smart_ptr<I_Field>(field)) && (!indexedOnly || calculated->get_Indexed()))
            return true;
    }
    return false;
}

void Table::CheckFieldDroppable(I_Field* field) const {
    if (IsSystemFieldType(field->get_Type())) throw xFieldError(ERR_FIELD_CANT_BE_DROPPED, field->get_Name().c_str());
    if (DiskWritesChecked()) CheckNotReadOnly();
    if (FieldFeedsIndexedCalculatedField(field, false)) throw xFieldError(ERR_FIELD_METHOD_DEPENDS, field->get_Name().c_str());
    CheckFieldConstraintsAllowDrop(field);
    CheckFieldNotInCompoundIndex(field);
}

// A primary key (0x23508) or a compound unique constraint (0x23001) over the field refuses its drop.
void Table::CheckFieldConstraintsAllowDrop(I_Field* field) const {
    for (const smart_ptr<I_Constraint>& c : mConstraints) {
        if (!c->get_IsOnField(field)) continue;
        if (c->get_Kind() == 0) throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, mName.c_str(), c->get_Name().c_str());
        if (c->get_Kind() == 1 && c->get_IsCompound()) throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
    }
}

// A compound index over the field refuses its drop (0x83508).
void Table::CheckFieldNotInCompoundIndex(I_Field* field) const {
    for (const smart_ptr<Index_Imp>& index : mCompoundIndexes)
        if (index->HasField(dynamic_cast<I_FieldEx*>(field))) throw xIndexError(ERR_COMPOUND_INDEX_EXISTS, index->get_Name().c_str());
}

// The other constraints over the field (unique, index, check on one field) go with it.
void Table::DropFieldConstraints(I_Field* field) {
    for (size_t i = 0; i < mConstraints.size();) {
        smart_ptr<I_Constraint> c = mConstraints[i];
        if (c->get_IsOnField(field)) DropConstraint(c.get());
        else ++i;
    }
}

void Table::DropField(smart_ptr<I_Field> field) {
    GlobalEngineLocker lock;
    // A field of another table keeps its files.
    if (!field || !mRecord) return;
    const u16 position = mRecord->get_FieldPosition(field.get());
    if (position == 0) return;
    // Every refusal comes before the first change: a refused drop leaves the field with all it had.
    CheckFieldDroppable(field.get());
    String reason;
    if (WarningsOn()) {
        reason = String("Drop field ");
        reason.append(field->get_Name());
    }
    WarnConsumersAffected(reason);
    DropFieldConstraints(field.get());
    RemoveFieldFromFtsIndexes(this, field->get_ID());
    // A field that is also a link (an object pointer) leaves the database's links first; a database
    // that cannot drop links refuses here, with the field's files still there.
    if (auto* link = QueryInterfaceAs<I_Link>(field.get(), iid::I_Link); link && mDatabase) mDatabase->DropLink(link);
    if (I_FldStorage* storage = field->get_FldStorage()) storage->ThrowOut();
    auto* imp = dynamic_cast<Field_Imp*>(field.get());
    mRecord->RemoveField(field.get());
    if (position > mSystemFieldState) RemoveFieldConstraintSet(static_cast<u16>(position - mSystemFieldState));
    if (imp && imp->get_IsMethod()) mMethodFields->RemoveItem(field.get());
    if (mRecord->get_FieldCount() <= mSystemFieldState && mStorage && mStorage->get_IsOpen()) mStorage->Truncate(0);
    if (imp) UnRegisterChildObject(static_cast<I_Encryptable*>(static_cast<Encryptable_Imp*>(imp)));
    if (I_Schema* schema = SchemaOwner()) {
        auto* storable = QueryInterfaceAs<I_SchemaStorable>(field.get(), iid::I_SchemaStorable);
        if (get_IsTemporary() || (imp && imp->get_IsTemporary()) || !storable) schema->AddChange();
        else schema->RemoveItem(storable);
    }
    mStatistics.Increment(5);
}

}  // namespace brik
