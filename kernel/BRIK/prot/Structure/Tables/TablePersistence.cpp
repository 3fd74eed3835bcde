// The table's rows in the schema store: its own item and its children (fields, constraints,
// compound indexes, key-values) written and read back.
#include <algorithm>
#include <string>

#include "Interfaces/I_Database.h"
#include "Interfaces/I_Schema.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/FieldConstraints.h"
#include "Services/Seams/LoadedTables.h"
#include "Services/Seams/TableWriteRules.h"
#include "Structure/Fields/FieldFactory.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/Record_Imp.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/SchemaStorable_Index.h"
#include "Structure/Tables/Table.h"
#include "Sets/BitSet.h"
#include "TableStorage/TableStorage.h"

namespace brik {

namespace {

constexpr i32 kPropName = 58;
constexpr i32 kPropID = 59;
constexpr i32 kPropStructure = 60;
constexpr i32 kPropIsEncrypted = 61;
constexpr i32 kPropTableKind = 64;
constexpr i32 kPropFieldName = 68;
constexpr i32 kPropFieldType = 69;
constexpr i32 kPropConstraintName = 147;
constexpr i32 kPropIndexID = 171;
constexpr i32 kPropIndexName = 172;
constexpr i32 kPropIndexUnique = 173;
constexpr i32 kPropIndexItems = 174;
constexpr i32 kPropKeyValueID = 184;
constexpr i32 kPropKeyValueName = 185;

constexpr u32 kTypeRecIDCode = 28;
constexpr u32 kTypeOIDCode = 29;

I_SchemaStorable* ObjectStorableOf(I_Unknown* object) {
    return QueryInterfaceAs<I_SchemaStorable>(object, iid::I_SchemaStorable);
}

[[noreturn]] void ThrowSchemaMismatch(const String& text) { throw xInternalError(ERR_INTERNAL_ERROR, text.c_str()); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void Table::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || get_ItemID() == 0 || get_IsTemporary()) return;
    schema->PutIntProperty(this, kPropID, static_cast<i32>(mID), true);
    schema->PutStringProperty(this, kPropName, mName, true);
    schema->PutIntProperty(this, kPropTableKind, get_IsSystem() ? 2 : 0, true);
    // The real structure: a solid table written as separate would reopen over the wrong files.
    const bool solid = dynamic_cast<Record_Solid*>(mRecord.get()) != nullptr;
    schema->PutIntProperty(this, kPropStructure, static_cast<i32>(solid ? kStorageSolid : kStorageSeparate), true);
    StoreEncryptionState();
    StoreSettings(this);
}

void Table::AttachChildrenToSchema() {
    if (get_ItemID() == 0) return;
    I_SchemaStorable_Impl::AttachChildrenToSchema();
    auto save = [this](I_Unknown* child) {
        I_SchemaStorable* storable = ObjectStorableOf(child);
        if (!storable) return;
        storable->put_ParentStorable(this);
        storable->Store(false, false);
    };
    if (mRecord) {
        const ArrayOfFields& fields = mRecord->get_Fields();
        for (u32 i = mSystemFieldState; i < fields.get_Count(); ++i) save(fields[i]);
    }
    for (const smart_ptr<I_Constraint>& constraint : mConstraints)
        if (constraint->get_Kind() != kConstraintForeignKey) save(constraint.get());
    for (const smart_ptr<Index_Imp>& index : mCompoundIndexes) save(index->get_Attachment().get());
    if (mKeyValues)
        for (I_KeyValue* keyValue : *mKeyValues) save(keyValue);
}

// ---------------------------------------------------------------------------------------------
// Reading

void Table::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || get_ItemID() == 0) return;
    bool found = false;
    mID = schema->GetIntProperty(this, kPropID, &found);
    LoadSettings(this);
    if (!get_IsCreatedOnLoad()) {
        mName = schema->GetStringProperty(this, kPropName, &found);
        if (get_IsBlank()) {
            const u32 kind = schema->GetIntProperty(this, kPropTableKind, &found);
            const u32 structure = schema->GetIntProperty(this, kPropStructure, &found);
            SetUpStorage(kind, 0, structure == kStorageSolid ? kStorageSolid : kStorageSeparate);
        }
    }
    NoteLoadedTable(mDatabase, this);
    if (schema->GetIntProperty(this, kPropIsEncrypted, &found) != 0) mRoot = 1;
}

void Table::LoadChildren() {
    if (get_ItemID() == 0) return;
    I_SchemaStorable_Impl::LoadChildren();
    const u32 stored = LoadChildrenOfKind(schema_kind::kField);

    const ArrayOfFields* fields = mRecord ? &mRecord->get_Fields() : nullptr;
    u16 highest = 0;
    if (fields)
        for (I_Field* field : *fields) highest = std::max(highest, field->get_ID());
    mNextFieldID = static_cast<u16>(highest + 1u);

    const u16 count = get_FieldCount();
    if (count < stored) ThrowSchemaMismatch(String("Schema's field count is greater than actual table field count."));
    if (count > stored && fields) {
        for (u32 i = mSystemFieldState; i < fields->get_Count(); ++i) {
            I_SchemaStorable* storable = ObjectStorableOf((*fields)[i]);
            if (storable && storable->get_ItemID() != 0) continue;
            String text("Field ");
            text.append((*fields)[i]->get_Name());
            text.append(" is absent in the schema.");
            ThrowSchemaMismatch(text);
        }
    }

    mMethodFields->Clear();
    if (fields) {
        const u32 end = std::min<u32>(fields->get_Count(), mSystemFieldState + stored);
        for (u32 i = mSystemFieldState; i < end; ++i) {
            I_Field* field = (*fields)[i];
            const u32 type = field->get_Type();
            if (field->get_IsMethod() && type != kTypeRecIDCode && type != kTypeOIDCode) mMethodFields->AddItem(field);
        }
    }

    LoadChildrenOfKind(schema_kind::kConstraint);

    if (mKeyValues) mKeyValues->Clear();
    LoadChildrenOfKind(schema_kind::kKeyValue);
    u32 highestKeyValue = 0;
    if (mKeyValues)
        for (I_KeyValue* keyValue : *mKeyValues) highestKeyValue = std::max(highestKeyValue, keyValue->get_ID());
    mNextKeyValueID = highestKeyValue + 1;
}

void Table::OpenStorage() {
    if (!mStorage) return;
    if (mStorage->get_Exists()) mStorage->Open();
    else mStorage->Create();
    if (mRecord) mRecord->ArrangeFields();
    // In list order: each index opens the file its position numbers.
    LoadChildrenOfKind(schema_kind::kCompoundIndex, kPropIndexID);

    // One set per user field sized for the constraints, then filled from the constraints.
    const u32 constraints = static_cast<u32>(mConstraints.size());
    mFieldConstraintSets->Clear();
    for (u16 i = 0; i < get_FieldCount(); ++i) mFieldConstraintSets->AddItem(new BitSet(constraints + 15u));
    mConstraintFieldSets.assign(constraints, {});
    RebuildConstraintMaps();
}

smart_ptr<I_SchemaStorable> Table::CreateChild(i32 kind, u32 itemId) {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return nullptr;
    bool found = false;
    switch (kind) {
        case schema_kind::kField:
            return CreateFieldFromSchema(itemId);
        case schema_kind::kConstraint: {
            const String name = schema->GetStringProperty(itemId, kPropConstraintName, &found);
            smart_ptr<I_Constraint> constraint;
            {
                WarningsModeSaver quiet(0);
                constraint = get_Constraint(name);
            }
            if (!constraint) constraint = LoadConstraint(itemId, name);
            return smart_ptr<I_SchemaStorable>(ObjectStorableOf(constraint.get()));
        }
        case schema_kind::kCompoundIndex: {
            const String name = schema->GetStringProperty(itemId, kPropIndexName, &found);
            const bool unique = schema->GetIntProperty(itemId, kPropIndexUnique, &found) != 0;
            const String items = schema->GetStringProperty(itemId, kPropIndexItems, &found);
            Index_Imp* index = LoadCompoundIndex(name, unique, items);
            return smart_ptr<I_SchemaStorable>(index ? ObjectStorableOf(index->get_Attachment().get()) : nullptr);
        }
        case schema_kind::kKeyValue: {
            const u32 id = schema->GetIntProperty(itemId, kPropKeyValueID, &found);
            const String name = schema->GetStringProperty(itemId, kPropKeyValueName, &found);
            smart_ptr<I_KeyValue> keyValue = GetTableWriteRules().MakeKeyValueForTable(this, id, name, false);
            if (!keyValue) return nullptr;
            if (!mKeyValues) mKeyValues = smart_ptr<ArrayOfSmartPtrs<I_KeyValue>>(new ArrayOfSmartPtrs<I_KeyValue>(1));
            mKeyValues->AddItem(keyValue.get());
            return smart_ptr<I_SchemaStorable>(ObjectStorableOf(keyValue.get()));
        }
        default:
            return nullptr;
    }
}

smart_ptr<I_SchemaStorable> Table::CreateFieldFromSchema(u32 itemId) {
    smart_ptr<I_Schema> schema = get_Schema();
    bool found = false;
    const String name = schema->GetStringProperty(itemId, kPropFieldName, &found);
    I_Field* existing = nullptr;
    {
        WarningsModeSaver quiet(0);
        existing = FindFieldByName(name);
    }
    if (existing) {
        // Defined in code before the schema was read: the stored item checks it.
        auto* field = dynamic_cast<Field_Imp*>(existing);
        if (!field) return nullptr;
        AdoptFieldEncryption(existing);
        field->put_InheritedState(true);
        return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(field));
    }
    if (gWarningsMode.get() != 0 && get_IsCreatedOnLoad()) {
        String text(mName);
        text.append(".");
        text.append(name);
        text.append(" was missed in static-way definitions.");
        LogWarning("Static model", text.c_str());
    }
    const u32 type = schema->GetIntProperty(itemId, kPropFieldType, &found);
    smart_ptr<I_FieldEx> made = NewFieldOfType(name, type);
    auto* field = dynamic_cast<Field_Imp*>(made.get());
    if (!field) return nullptr;
    AdoptFieldEncryption(field);
    // Not stored yet: its load makes it from the item and binds it to this table.
    field->put_InheritedState(false);
    return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(field));
}

}  // namespace brik
