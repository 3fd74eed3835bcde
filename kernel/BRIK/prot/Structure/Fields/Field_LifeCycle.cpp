// The field's life cycle: conversion targets, creation properties, name, id, position and maximum
// length, and the field's row in the schema store.
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Fields/FieldSchemaRule.h"

#include <unicode/uchar.h>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Services/Seams/DefaultExpression.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_File_Embedded.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_Method.h"
#include "Properties/Properties.h"
#include "Services/Seams/FieldObjectMaker.h"
#include "Interfaces/I_TableEx.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr i32 kPropName = 68;
constexpr i32 kPropType = 69;
constexpr i32 kPropFieldID = 70;
constexpr i32 kPropFieldIndex = 71;
constexpr i32 kPropNullable = 73;
constexpr i32 kPropIndexed = 74;
constexpr i32 kPropUnique = 75;
constexpr i32 kPropAutoInc = 79;
constexpr i32 kPropIsMethod = 80;
constexpr i32 kPropMaxLength = 81;
constexpr i32 kPropMethodText = 84;
constexpr i32 kPropIsEncrypted = 91;
constexpr i32 kPropIndexName = 96;
constexpr i32 kPropDefaultExpr = 97;
constexpr i32 kPropIndexHashed = 98;

// Longer texts go to the schema store's long-text form.
constexpr i32 kShortTextLimit = 503;

constexpr u16 kConversionID = 0xFFFF;
// Where the old files of a field wait while a converted column takes their names.
constexpr u16 kParkedID = 0xFFFE;

bool IsGoodFieldName(const String& name) {
    const i32 length = name.length();
    if (length <= 0 || length > 128) return false;
    const char16_t* text = name.c_str();
    UChar32 c = text[0];
    if (U16_IS_LEAD(text[0]) && length > 1 && U16_IS_TRAIL(text[1]))
        c = static_cast<UChar32>(U16_GET_SUPPLEMENTARY(text[0], text[1]));
    return c == u'_' || u_isalpha(c) || u_isdigit(c);
}

I_File_Embedded* EmbeddedOf(LogicalFile_Imp* file) {
    if (!file) return nullptr;
    smart_ptr<I_File> storage = file->get_FileStorage();
    return QueryInterfaceAs<I_File_Embedded>(storage.get(), iid::I_File_Embedded);
}

}  // namespace

I_SchemaStorable* Field_Imp::TableStorable() const {
    return QueryInterfaceAs<I_SchemaStorable>(get_Table(), iid::I_SchemaStorable);
}

// ---------------------------------------------------------------- the common rule

void Field_Imp::CheckPersistWritable() const {
    const SchemaStorageState state = get_StorageState();
    if (state.schema && state.CanWrite && state.IsPersistent && state.schema->get_IsReadOnly())
        throw xDBError(ERR_DB_READ_ONLY, "Database is read-only.");
}

void Field_Imp::PersistInt(i32 property, i32 value) const {
    const SchemaStorageState state = get_StorageState();
    if (!state.schema || !state.CanWrite || get_ItemID() == 0) return;
    auto* self = const_cast<Field_Imp*>(this);
    if (state.IsPersistent) state.schema->PutIntProperty(self, property, value, true);
    else state.schema->AddChange();
}

void Field_Imp::PersistString(i32 property, const String& value) const {
    const SchemaStorageState state = get_StorageState();
    if (!state.schema || !state.CanWrite || get_ItemID() == 0) return;
    auto* self = const_cast<Field_Imp*>(this);
    if (!state.IsPersistent) state.schema->AddChange();
    else if (value.length() > kShortTextLimit) state.schema->PutTextProperty(self, property, value, true);
    else state.schema->PutStringProperty(self, property, value, true);
}

// ---------------------------------------------------------------- finishing

void Field_Imp::FinishConvert(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    const u16 computed = ComputeFlags(flags, properties.get());
    // The owning record without registration: the target never joins the table's fields.
    if (auto* ex = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx)) mRecord = ex->get_RecordPtr();
    CreateValues(type, computed, properties.get());
    CreateFldStorage(computed);
    if (properties) ApplyCreationProperties(properties.get());
    CreateStorageMaster();
    mID = kConversionID;
}

void Field_Imp::ApplyCreationProperties(I_PropertyContainer* properties) {
    if (!properties) return;
    if (smart_ptr<I_Property> name = properties->get_Property(u"INDEX_NAME")) mIndexName = name->get_String();
    if (smart_ptr<I_Property> join = properties->get_Property(u"JOIN_COLUMN_INDEX"))
        mJoinColumnIndex = static_cast<u32>(join->get_Long());
    CreateMethodFromProperties(properties);
}

// ---------------------------------------------------------------- attributes

void Field_Imp::put_Name(const String& name) {
    GlobalEngineLocker lock;
    if (!mIsClone) CheckPersistWritable();
    if (!IsGoodFieldName(name)) throw xFieldError(ERR_FIELD_BAD_NAME, name.c_str());
    I_Table* table = get_Table();
    auto* ex = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx);
    if (ex) {
        bool caseSensitive = false;
        if (auto* db = QueryInterfaceAs<I_DatabaseEx>(table->get_Database(), iid::I_DatabaseEx))
            caseSensitive = db->get_IdentsCaseSensitive();
        if (StringCompare(name, mName, caseSensitive) == 0) return;
        if (ex->FindFieldByName(name)) throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, name.c_str());
        if (!mIsClone) PersistString(kPropName, name);
    }
    if (mRecord) mRecord->RenameField(this, name);
    mName = name;
}

void Field_Imp::put_IndexName(const String& name) {
    if (name == mIndexName) return;
    mIndexName = name;
    PersistString(kPropIndexName, name);
}

void Field_Imp::put_Position(u16 position) {
    if (position == mPosition) return;
    CheckPersistWritable();
    mPosition = position;
    PersistInt(kPropFieldIndex, position);
}

void Field_Imp::ChangeID(u16 id) {
    CheckPersistWritable();
    mID = id;
    if (mStorage) {
        mStorage->RenameFiles();
        mStorage->RenameNullsFile();
        if (mStorage->get_Index()) mStorage->RebuildIndex();
    }
    PersistInt(kPropFieldID, id);
}

bool Field_Imp::put_MaxLength(u32 maxLength) {
    GlobalEngineLocker lock;
    CheckPersistWritable();
    ConvertToMaxLength(maxLength);
    if (mValue) {
        mValue->put_Allocated(maxLength);
        mOldValue = mValue->Clone(false);
    }
    Reindex();
    PersistInt(kPropMaxLength, static_cast<i32>(maxLength));
    return true;
}

void Field_Imp::CopyValuesInto(Field_Imp& target) {
    I_Table* table = get_Table();
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    if (!storage || !target.mMaster) return;
    smart_ptr<I_RowSet> rows = storage->get_Selection();
    if (!rows) return;
    if (target.mStorage) target.mStorage->SetRecordCount(storage->get_PhysicalRecordCount());
    smart_ptr<I_Value> value = mValue->Clone(false);
    smart_ptr<I_Value> converted = target.mValue->Clone(false);
    smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        ReadValueCounted(r, value.get());
        if (value->get_IsNull()) converted->put_IsNull(true);
        else converted->Assign(*value);
        target.mMaster->Write(r, converted.get());
    }
}

void Field_Imp::ConvertToMaxLength(u32 maxLength) {
    I_Table* table = get_Table();
    I_Database* db = table ? table->get_Database() : nullptr;
    if (!db || !db->get_IsOpen() || get_IsMethod() || !mStorage) return;

    smart_ptr<I_Field> made = MakeFieldObject(mName, get_Type());
    auto* next = dynamic_cast<Field_Imp*>(made.get());
    if (!next) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field factory");
    smart_ptr<I_PropertyContainer> properties = get_Properties();
    if (!properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
    properties->Remove(u"maxLen");
    properties->Remove(u"maxlen");
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
    // Unindexed, and not unique either: unique would bring the index back, and this one is rebuilt below.
    next->FinishConvert(table, get_Type(), static_cast<u16>(mStorage->get_Flags() & ~(kFldIndexed | kFldUnique)),
                        properties);

    // Until the new column has taken the old one's place, a failure costs only the new files.
    auto dropNew = [&] {
        IgnoreErrors("dropping the new files of a failed field conversion", [&] {
            if (next->mStorage) next->mStorage->ThrowOut();
        });
    };
    smart_ptr<LogicalFile_Imp> oldValues(mStorage->get_ValueFile());
    smart_ptr<FileOfBits> oldNulls(mStorage->get_NullsFile());
    I_File_Embedded* parkedValues = nullptr;
    I_File_Embedded* parkedNulls = nullptr;
    const u32 tableId = table->get_ID();
    auto unpark = [&] {
        if (parkedValues) parkedValues->Rename(MakeStorageFileName(tableId, kFileKindValues, mID));
        if (parkedNulls) parkedNulls->Rename(MakeStorageFileName(tableId, kFileKindNulls, mID));
    };
    try {
        next->mStorage->Create();
        next->ChangeEncryptors(get_Encryptor(), get_Decryptor());
        CopyValuesInto(*next);
        next->mStorage->Flush();
        // The old files step aside so the new ones can take their names.
        if (I_File_Embedded* e = EmbeddedOf(oldValues.get())) {
            if (!e->Rename(MakeStorageFileName(tableId, kFileKindValues, kParkedID)))
                throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field file rename");
            parkedValues = e;
        }
        if (I_File_Embedded* e = EmbeddedOf(oldNulls.get())) {
            if (!e->Rename(MakeStorageFileName(tableId, kFileKindNulls, kParkedID)))
                throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field file rename");
            parkedNulls = e;
        }
        // The index is rebuilt from the new values.
        mStorage->DropIndex();
        next->mID = mID;
        mStorage->TakeFilesFrom(smart_ptr<I_FldStorage>(next->mStorage.get()));
    } catch (...) {
        IgnoreErrors("giving a field's parked files their names back", [&] { unpark(); });
        dropNew();
        throw;
    }
    // Only now are the old files no longer needed.
    for (LogicalFile_Imp* file : {static_cast<LogicalFile_Imp*>(oldValues.get()),
                                  static_cast<LogicalFile_Imp*>(oldNulls.get())}) {
        if (!file || file == mStorage->get_ValueFile() ||
            file == static_cast<LogicalFile_Imp*>(mStorage->get_NullsFile()))
            continue;
        if (file->get_IsOpen()) file->Close();
        file->ThrowOut();
    }
    next->mStorage = nullptr;
    CreateStorageMaster();
}

// ---------------------------------------------------------------- schema store and load

void Field_Imp::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    if (get_IsTemporary()) {
        schema->AddChange();
        return;
    }
    schema->PutStringProperty(this, kPropName, mName, true);
    schema->PutIntProperty(this, kPropType, static_cast<i32>(get_Type()), true);
    schema->PutIntProperty(this, kPropFieldID, mID, true);
    schema->PutIntProperty(this, kPropFieldIndex, mPosition, true);
    schema->PutIntProperty(this, kPropIsMethod, get_IsMethod() ? 1 : 0, true);
    schema->PutStringProperty(this, kPropIndexName, mIndexName, true);
    if (I_Method* method = get_Method()) {
        const String& text = method->get_Text();
        if (text.length() > kShortTextLimit) schema->PutTextProperty(this, kPropMethodText, text, true);
        else schema->PutStringProperty(this, kPropMethodText, text, true);
    }
    StoreSchemaFlags();
    StoreDefaultValue();
    StoreDefaultExpression();
    StoreEncryptionState();
}

void Field_Imp::StoreSchemaFlags() const {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    if (get_IsTemporary()) {
        schema->AddChange();
        return;
    }
    auto* self = const_cast<Field_Imp*>(this);
    schema->PutIntProperty(self, kPropNullable, get_Nullable() ? 1 : 0, true);
    schema->PutIntProperty(self, kPropIndexed, get_Indexed() ? 1 : 0, true);
    schema->PutIntProperty(self, kPropUnique, get_Unique() ? 1 : 0, true);
    schema->PutIntProperty(self, kPropAutoInc, get_Identity() ? 1 : 0, true);
    schema->PutIntProperty(self, kPropIndexHashed, get_IndexHashed() ? 1 : 0, true);
}

void Field_Imp::StoreDefaultValue() const {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || get_IsTemporary()) return;
    auto* self = const_cast<Field_Imp*>(this);
    if (mDefaultValue) schema->PutStringProperty(self, kFieldAttrDefaultValue, mDefaultValue->get_String(), true);
    else schema->PutStringProperty(self, kFieldAttrDefaultValue, static_cast<const char16_t*>(nullptr), true);
}

void Field_Imp::StoreDefaultExpression() const {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || get_IsTemporary()) return;
    auto* self = const_cast<Field_Imp*>(this);
    if (mDefaultExpression.isEmpty())
        schema->PutStringProperty(self, kPropDefaultExpr, static_cast<const char16_t*>(nullptr), true);
    else if (mDefaultExpression.length() > kShortTextLimit)
        schema->PutTextProperty(self, kPropDefaultExpr, mDefaultExpression, true);
    else
        schema->PutStringProperty(self, kPropDefaultExpr, mDefaultExpression, true);
}

namespace {

// A stored flag; absent reads as 0.
u32 ReadInt(I_Schema* schema, I_SchemaStorable* object, i32 property) {
    bool found = false;
    const u32 value = schema->GetIntProperty(object, property, &found);
    return found ? value : 0;
}

String ReadMethodText(I_Schema* schema, I_SchemaStorable* object) {
    bool found = false;
    String text = schema->GetStringProperty(object, kPropMethodText, &found);
    if (text.isEmpty()) text = schema->GetTextProperty(object, kPropMethodText, &found);
    return text;
}

}  // namespace

void Field_Imp::ReadSchemaFlags(u16& flags, I_PropertyContainer* properties) const {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    auto* self = const_cast<Field_Imp*>(this);
    if (ReadInt(schema.get(), self, kPropIsMethod) && properties)
        properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(ReadMethodText(schema.get(), self))));
    if (ReadInt(schema.get(), self, kPropNullable)) flags = static_cast<u16>(flags | 0x0001);
    if (ReadInt(schema.get(), self, kPropIndexed)) flags = static_cast<u16>(flags | 0x0002);
    if (ReadInt(schema.get(), self, kPropUnique)) flags = static_cast<u16>(flags | 0x0004);
    if (ReadInt(schema.get(), self, kPropAutoInc)) flags = static_cast<u16>(flags | 0x0040);
}

void Field_Imp::VerifySchemaAttributes() const {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    auto* self = const_cast<Field_Imp*>(this);
    auto check = [&](bool stored, bool actual, const char* attribute) {
        if (stored != actual) throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.c_str(), String(attribute).c_str());
    };
    check(ReadInt(schema.get(), self, kPropIsMethod) != 0, get_IsMethod(), "IsMethod");
    if (get_IsMethod()) {
        I_Method* method = get_Method();
        const String actual = method ? method->get_Text() : String();
        if (ReadMethodText(schema.get(), self) != actual)
            throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.c_str(), String("MethodText").c_str());
    }
    check(ReadInt(schema.get(), self, kPropNullable) != 0, get_Nullable(), "Nullable");
    check(ReadInt(schema.get(), self, kPropUnique) != 0, get_Unique(), "Unique");
    check(ReadInt(schema.get(), self, kPropAutoInc) != 0, get_Identity(), "Identity");
    check(ReadInt(schema.get(), self, kPropIndexHashed) != 0, get_IndexHashed(), "IndexHashed");
}

void Field_Imp::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    bool found = false;
    const u32 storedType = schema->GetIntProperty(this, kPropType, &found);
    mID = static_cast<u16>(ReadInt(schema.get(), this, kPropFieldID));
    mPosition = static_cast<u16>(ReadInt(schema.get(), this, kPropFieldIndex));
    mIndexName = schema->GetStringProperty(this, kPropIndexName, &found);
    if (ReadInt(schema.get(), this, kPropIsEncrypted)) mRoot = 1;
    if (get_InheritedState() && mStorage) {
        if (storedType != get_Type()) {
            const String type = mValue ? mValue->get_TypeString("en_US") : String();
            throw xFieldError(ERR_FIELD_WRONG_TYPE, mName.c_str(), type.c_str());
        }
        if (ReadInt(schema.get(), this, kPropIndexed)) mStorage->SetFlags(kFldIndexed);
        VerifySchemaAttributes();
    } else {
        u16 flags = 0;
        smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
        ReadSchemaFlags(flags, properties.get());
        // A field made from its item is not bound yet: its table is the owner of its parent row.
        I_Table* table = TableStorable() ? get_Table() : nullptr;
        if (!table) table = QueryInterfaceAs<I_Table>(get_ParentStorable(), iid::I_Table);
        FinishCreate(table, storedType, flags, properties);
    }
    LoadDefaultValue();
    LoadDefaultExpression();
}

void Field_Imp::LoadDefaultValue() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || !mValue) return;
    bool found = false;
    const String text = schema->GetStringProperty(this, kFieldAttrDefaultValue, &found);
    if (text.isEmpty()) return;
    if (!mDefaultValue) mDefaultValue = mValue->Clone(false);
    mDefaultValue->put_String(text.c_str());
}

bool Field_Imp::LoadDefaultExpression() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return true;
    bool found = false;
    String text = schema->GetStringProperty(this, kPropDefaultExpr, &found);
    if (text.isEmpty()) text = schema->GetTextProperty(this, kPropDefaultExpr, &found);
    mDefaultExpression = text;
    mCompiledDefault = nullptr;
    return mDefaultExpression.isEmpty();
}

}  // namespace brik
