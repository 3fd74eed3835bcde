#include "Structure/SchemaUtilities/SchemaUtilities.h"

#include <string>

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/I_Index.h"
#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Registries/DatabaseManager.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/SchemaSeams.h"
#include "Sets/BitSet.h"
#include "Structure/Fields/FieldFactory.h"
#include "Interfaces/I_FieldEx.h"
#include "Interfaces/I_TableEx.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_FldStorage.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr u32 kVarCharType = kTypeVarChar;
constexpr u32 kTextType = kTypeText;
constexpr u32 kObjectPtrType = kTypeObjectPtr;
constexpr u32 kVariantType = kTypeVariant;
constexpr u16 kStorageByWords = 0x0008;
constexpr u16 kStorageHashed = 0x0200;
constexpr u32 kLongValueUnits = 127;

I_Field* FindField(I_Table* table, const String& name) {
    WarningsModeSaver quiet(0);
    if (auto* ex = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx)) return ex->FindFieldByName(name);
    const u16 count = table->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> field = table->get_Field(i);
        if (field && field->get_Name().caseCompare(name.c_str(), -1) == 0) return field.get();
    }
    return nullptr;
}

u16 StorageFlags(I_Field* field) {
    I_FldStorage* storage = field->get_FldStorage();
    return storage ? storage->get_Flags() : u16(0);
}

}  // namespace

// ---------------------------------------------------------------- exported

String GetDatabaseName(smart_ptr<I_Database> db) {
    GlobalEngineLocker lock;
    if (!db) return String();
    smart_ptr<I_Location> location = db->get_Location();
    return location ? location->get_Path() : String();
}

bool get_IsProject(smart_ptr<I_Database> db) {
    WarningsModeSaver quiet(0);
    return IsProject(std::move(db));
}

bool get_IsProject(const String& path) {
    WarningsModeSaver quiet(0);
    return IsProject(path);
}

smart_ptr<I_Database> get_Database(unsigned int id) {
    return smart_ptr<I_Database>(DatabaseManager::get_DatabaseManager()->get_Database(id));
}

smart_ptr<I_Database> get_Database(const wchar_t* name) {
    if (!name) return nullptr;
    std::u16string text;
    for (const wchar_t* p = name; *p; ++p) text += static_cast<char16_t>(*p);
    return smart_ptr<I_Database>(DatabaseManager::get_DatabaseManager()->get_Database(text.c_str()));
}

bool IsPrimaryKey(smart_ptr<I_Field> field) {
    GlobalEngineLocker lock;
    if (!field) return false;
    const PrimaryKeyInfo key = ReadPrimaryKey(field->get_Table());
    return key.exists && key.fields.size() == 1 && key.fields[0] == field.get();
}

void LoadVertical_Table(smart_ptr<I_Table> table) {
    GlobalEngineLocker lock;
    auto* plain = dynamic_cast<Table*>(table.get());
    // Tables over the records of another (and joins) come with their storages.
    if (!plain) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "LoadVertical_Table of this table kind");
    smart_ptr<I_Set> records = plain->SelectAllRecords();
    if (!records) return;
    const u16 count = table->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> field = table->get_Field(i);
        if (!field) continue;
        smart_ptr<I_Value> current = field->get_Value();
        if (!current) continue;
        smart_ptr<I_Value> scratch = current->Clone(false);
        smart_ptr<I_SetIterator> it = records->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) field->ReadValue(r, scratch.get());
    }
}

// ---------------------------------------------------------------- internal

String PrimaryKeyFieldNames(I_Table* table) {
    const PrimaryKeyInfo key = ReadPrimaryKey(table);
    String text;
    if (!key.exists) return text;
    for (size_t i = 0; i < key.fields.size(); ++i) {
        if (i) text += " ";
        text += key.fields[i]->get_Name();
    }
    return text;
}

String PrimaryKeyName(I_Table* table) {
    const PrimaryKeyInfo key = ReadPrimaryKey(table);
    return key.exists ? key.name : String();
}

String LinkTablesText(I_Link* link) {
    String text;
    const u32 count = link->get_BranchCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_Table> table = link->get_Table(i);
        if (table) text += table->get_Name();
        text += " ";
    }
    return text;
}

void IndexFieldNamesText(I_Index* index, String& text, bool quoted) {
    const u16 count = index->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        auto* field = dynamic_cast<I_Field*>(index->get_Field(i));
        const String name = field ? field->get_Name() : String();
        if (quoted) {
            if (i > 1) text += ",";
            text += "\"";
            text += name;
            text += "\"";
        } else {
            text += name;
            text += ",";
        }
    }
}

std::vector<smart_ptr<I_Field>> ParseFieldNameList(I_Table* table, const String& text) {
    std::vector<smart_ptr<I_Field>> fields;
    const char16_t* p = text.c_str();
    const i32 n = text.length();
    i32 start = 0;
    for (i32 i = 0; i < n; ++i) {
        if (p[i] != u',') continue;
        const String name(p + start, p + i);
        I_Field* field = FindField(table, name);
        if (!field) throw xInternalError(ERR_INTERNAL_ERROR, name.c_str());
        fields.emplace_back(field);
        start = i + 1;
    }
    return fields;
}

bool IsNonTextBlobField(I_Field* field) {
    return field && QueryInterfaceAs<I_Unknown>(field, iid::I_FldBlob) && field->get_Type() != kTextType;
}

void DropFieldIndex(I_Field* field) {
    I_FldStorage* storage = field ? field->get_FldStorage() : nullptr;
    if (storage && (storage->get_Flags() & 0x0002) != 0) storage->DropIndex();
}

u32 GetFieldValueType(I_Field* field, REC_ID r) {
    const u32 type = field->get_Type();
    if (type != kVariantType) return type;
    smart_ptr<I_Value> current = field->get_Value();
    smart_ptr<I_Value> value = current ? current->Clone(false) : nullptr;
    if (!value) return type;
    field->ReadValue(r, value.get());
    return value->get_IsNull() ? kVariantType : value->get_Type();
}

int GetLinkDirection(I_Link* link, I_Table* a, I_Table* b) {
    smart_ptr<I_Table> one = link->get_Table(1);
    smart_ptr<I_Table> two = link->get_Table(2);
    if (one.get() == two.get()) return one.get() == b ? 4 : 5;
    if (one.get() == a && two.get() == b) return 1;
    if (one.get() == b && two.get() == a) return 2;
    return 5;
}

bool CanSearchByIndex(I_Field* field, I_Index* index, const I_Value* value, u32 preference, u32 flags,
                      const char* operation) {
    if (preference != 0 || !index) return false;
    const u16 storage = StorageFlags(field);
    const bool byWords = (storage & kStorageByWords) != 0;
    const bool hashed = (storage & kStorageHashed) != 0;
    if (hashed && (flags & kSearchRange) != 0) return false;
    const bool longField = field->get_MaxLength() > kLongValueUnits;
    if ((flags & kSearchPattern) != 0 && longField) return false;
    if ((flags & kSearchPattern) == 0 && longField && !byWords) {
        if (!value || value->get_Length() > kLongValueUnits) return false;
    }
    if ((flags & kSearchRefuseByWords) != 0) return !byWords;
    if (byWords && gWarningsMode.get() != 0 && (!value || index->CountWords(value->get_String()) > 1)) {
        String detail(operation ? operation : "");
        detail += " ";
        if (I_Table* table = field->get_Table()) detail += table->get_Name();
        detail += "::";
        detail += field->get_Name();
        LogWarning("Multiple/NULL words Index-By_Words search", detail.c_str(), true);
    }
    return true;
}

smart_ptr<BitSet> CollectDirtyFields(I_Table* table, u32 mode, bool strict) {
    smart_ptr<BitSet> dirty;
    const u16 count = table->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> field = table->get_Field(i);
        auto* ex = field ? QueryInterfaceAs<I_FieldEx>(field.get(), iid::I_FieldEx) : nullptr;
        if (!ex || !ex->get_IsDirty()) continue;
        if (mode == 1 && !field->get_IsMethod()) {
            // Change state 2: the old value was kept for an update.
            if (strict && ex->get_ChangeState() != 2)
                throw xFieldError(ERR_FIELD_VALUE_NOT_PREPARED_FOR_UPDATE, field->get_Name().c_str());
            if (!ex->get_IsValueChanged()) {
                ex->put_IsDirty(false);
                continue;
            }
        }
        if (!dirty) dirty = new BitSet(count);
        dirty->Append(i);
    }
    return dirty;
}

smart_ptr<I_Field> CreateFieldWithProperties(I_Table* table, const String& name, u32 type, u16 flags,
                                             smart_ptr<I_PropertyContainer> properties) {
    smart_ptr<I_FieldEx> field = CreateFieldByType(table, name, type, flags, properties);
    return smart_ptr<I_Field>(field ? dynamic_cast<I_Field*>(field.get()) : nullptr);
}

smart_ptr<I_Field> CreateObjectPtrField(I_Table* table, const String& name, smart_ptr<I_Table> target,
                                        u32 onDeletion) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_Target(std::move(target))));
    properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(static_cast<EOnDeletion>(onDeletion))));
    return CreateFieldWithProperties(table, name, kObjectPtrType, 2, properties);
}

smart_ptr<I_Field> CreateSystemVarCharField(I_Table* table, const String& name, u16 flags) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(504)));
    return CreateFieldWithProperties(table, name, kVarCharType, flags, properties);
}

smart_ptr<I_Field> CreateSystemTextField(I_Table* table, const String& name, u16 flags) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(256)));
    return CreateFieldWithProperties(table, name, kTextType, flags, properties);
}

}  // namespace brik
