#include "Structure/Fields/Field_Imp.h"
#include "Structure/Fields/FieldStorageMaker.h"

#include "Interfaces/I_Schema.h"

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Indexes/Core/I_Index.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_Method.h"
#include "Services/Client/ClientContext.h"
#include "Properties/I_Property.h"
#include "Properties/Properties.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/DefaultExpression.h"
#include "Interfaces/I_TableEx.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Structure_Storage/FieldStorage/FldStorageMaster.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

namespace brik {

Field_Imp::Field_Imp(String name) : I_SchemaStorable_Impl(nullptr, schema_kind::kField), mName(std::move(name)) {}

Field_Imp::~Field_Imp() {
    RemoveAllGoods();
    // A clone shares its source's storage: the storage keeps its owner.
    if (mStorage && !mIsClone) mStorage->put_Field(nullptr);
}

u32 Field_Imp::get_Type() const { return mValue ? mValue->get_Type() : 0; }

String Field_Imp::get_TypeString(const char* locale) const {
    GlobalEngineLocker lock;
    return mValue ? mValue->get_TypeString(locale) : String();
}

I_Table* Field_Imp::get_Table() const { return mRecord ? mRecord->get_Table() : nullptr; }

I_FldStorage* Field_Imp::get_FldStorage() const { return mStorage.get(); }

smart_ptr<I_PropertyContainer> Field_Imp::get_Properties() const {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    // A calculated field hands on its SQL method.
    if (I_Method* method = get_Method(); method && method->get_Kind() == I_Method::kKindSQL)
        properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(method->get_Text())));
    return smart_ptr<I_PropertyContainer>(properties.get());
}

I_Method* Field_Imp::get_Method() const { return mStorage ? mStorage->get_Method() : nullptr; }

u64 Field_Imp::get_Size() const { return mStorage ? mStorage->get_Size() : 0; }

bool Field_Imp::HasFlags(u16 mask) const {
    if (!mStorage) return false;
    return (mStorage->get_Flags() & mask) == mask;
}

bool Field_Imp::get_Nullable() const { return mAlwaysNullable != 0 || HasFlags(kFldNullable); }

bool Field_Imp::get_IsTemporary() const {
    if (HasFlags(kFldTemporaryFlag)) return true;
    I_Table* table = get_Table();
    return table && table->get_IsTemporary();
}

REC_ID Field_Imp::get_RecID() const { return mRecord ? mRecord->get_RecID() : 0; }

u32 Field_Imp::get_MaxLength() const { return mValue ? mValue->get_Allocated() : 0; }

u32 Field_Imp::GetIndexKind(bool forceNotUnique) const {
    return !forceNotUnique && get_Unique() ? 2 : 3;
}

void Field_Imp::OnRecordRemoved(REC_ID r) {
    I_Index* index = mStorage ? mStorage->get_Index() : nullptr;
    if (!index || !mValue) return;
    smart_ptr<I_Value> value = mValue->Clone(false);
    ReadValue(r, value.get());
    index->DeleteRecord(value.get(), r);
}

String Field_Imp::get_AffectedName() const {
    String text;
    if (I_Table* table = get_Table()) {
        text.append(table->get_Name());
        text.append(".");
    }
    text.append(mName);
    return text;
}

void Field_Imp::NotifyRenamed() {
    if (!mDefaultExpression.isEmpty() && !mCompiledDefault) {
        try {
            CompileDefault();
        } catch (const xException&) {
            // CompileDefault has already logged an expression that does not compile as a warning.
        }
    }
    Consumer_Imp::NotifyRenamed();
}

// "field 't.f'", the table left out while the field has none.
String Field_Imp::get_Description() const {
    String text("field '");
    text.append(get_AffectedName());
    text.append("'");
    return text;
}

// ---- binding

u16 Field_Imp::ComputeFlags(u16 requested, I_PropertyContainer* properties) const {
    u16 flags = static_cast<u16>((requested | get_FlagsAlwaysON()) & ~get_FlagsAlwaysOFF());
    if (flags & kFldUnique) flags = static_cast<u16>(flags | kFldIndexed);
    if (properties && (properties->get_Property(String("METHOD_TEXT")) ||
                       properties->get_Property(String("METHOD_TREE")))) {
        flags = static_cast<u16>(flags | kFldMethodFlag);
    }
    return flags;
}

void Field_Imp::BindToTable(I_Table* table) {
    if (!table) return;
    auto* ex = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx);
    ZINVARIANT(ex != nullptr, "1: a field binds to a kernel table");
    mRecord = ex->get_RecordPtr();
    mRecord->AddField(this);
    // The field's row goes under its table's; a table made while its database opens hands on that state.
    if (I_SchemaStorable* parent = TableStorable()) {
        put_ParentStorable(parent);
        put_InheritedState(parent->get_InheritedState());
    }
    if (mID == 0) {
        mID = ex->GetNextFieldID();
        mPosition = static_cast<u16>(mRecord->get_FieldCount());
    }
}

void Field_Imp::CreateValues(u32 type, u16 flags, I_PropertyContainer*) {
    I_Value* value = internal::CreateValue(type, static_cast<u16>(flags & kFldNullable));
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    mOldValue = mValue->Clone(false);
}

void Field_Imp::CreateFldStorage(u16 flags) { MakeFldStorage<FldStorage>(flags); }

void Field_Imp::CreateStorageMaster() {
    mMaster = nullptr;
    if (!mStorage) return;
    mMaster = smart_ptr<I_FldStorageMaster>(
        MakeFldStorageMaster(get_Type(), get_Nullable(), get_IsMethod(), smart_ptr<I_FldStorage>(mStorage.get())));
}

void Field_Imp::RecreateValues() {
    CreateValues(get_Type(), mStorage ? mStorage->get_Flags() : 0, get_Properties().get());
    CreateStorageMaster();
    if (mDefaultValue) {
        smart_ptr<I_Value> converted = mValue->Clone(false);
        try {
            converted->Assign(*mDefaultValue);
            mDefaultValue = converted;
        } catch (const xException&) {
            mDefaultValue = nullptr;
        }
    }
}

void Field_Imp::FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    const u16 computed = ComputeFlags(flags, properties.get());
    BindToTable(table);
    CreateValues(type, computed, properties.get());
    CreateFldStorage(computed);
    if (properties) ApplyCreationProperties(properties.get());
    CreateStorageMaster();
}

void Field_Imp::CreateStorageFiles() {
    if (mStorage) mStorage->Create();
}

void Field_Imp::OnDatabaseDestroy() {
    GlobalEngineLocker lock;
    mRecord = nullptr;
    if (mStorage) mStorage->put_Field(nullptr);
    mStorage = nullptr;
    mMaster = nullptr;
}

// ---- values

bool Field_Imp::get_IsNull() const { return mValue->get_IsNull(); }

I_Value* Field_Imp::PrepareValueForChange(EValueAccess access) {
    if (access == kForUpdate) {
        if (!mDirty) mOldValue->Assign(*mValue);
        mChangeState = 2;
    } else {
        mChangeState = 1;
    }
    mDirty = 1;
    return mValue.get();
}

smart_ptr<I_Value> Field_Imp::get_Value(EValueAccess access) {
    GlobalEngineLocker lock;
    return smart_ptr<I_Value>(PrepareValueForChange(access));
}

void Field_Imp::put_Value(smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    PrepareValueForChange(kForUpdate);
    if (value) mValue->Assign(*value);
    else mValue->put_IsNull(true);
}

void Field_Imp::put_IsNull(bool isNull, EValueAccess access) {
    GlobalEngineLocker lock;
    if (mValue->get_IsNull() == isNull) return;
    PrepareValueForChange(access);
    mValue->put_IsNull(isNull);
}

bool Field_Imp::get_IsDirty() const {
    const u32 type = get_Type();
    if (get_IsMethod() && type != 28 && type != 29) {
        I_Method* method = get_Method();
        return method && method->get_IsDirty();
    }
    return mDirty != 0;
}

void Field_Imp::put_IsDirty(bool dirty) {
    mDirty = dirty ? 1 : 0;
    if (!dirty) mChangeState = 0;
}

void Field_Imp::CopyValueFrom(I_Field* other) {
    GlobalEngineLocker lock;
    put_Value(other ? other->get_Value() : nullptr);
}

bool Field_Imp::get_IsValueChanged() const { return mValue->Compare(*mOldValue) != 0; }

u32 Field_Imp::ReadValueCounted(REC_ID r, I_Value* value) const {
    if (!mMaster) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field storage master");
    const u32 bytes = mMaster->Read(r, value);
    mStatistics.Increment(3);
    return bytes;
}

u32 Field_Imp::LoadValue(REC_ID r) {
    const u32 bytes = ReadValueCounted(r, mValue.get());
    mChangeState = 0;
    return bytes;
}

void Field_Imp::WriteValue(REC_ID r, I_Value* value) {
    CheckEncryptionKey();
    if (!mMaster) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field storage master");
    mMaster->Write(r, value);
    mStatistics.Increment(4);
}

void Field_Imp::StoreValue(REC_ID r) {
    WriteValue(r, mValue.get());
    mChangeState = 0;
}

void Field_Imp::SetValueNull() { mValue->put_IsNull(true); }

void Field_Imp::PrepareForNewRecord() {
    if (get_IsMethod()) return;
    I_Table* table = get_Table();
    if (mStorage && table && table->get_TableStorage())
        mStorage->SetRecordCount(table->get_TableStorage()->get_PhysicalRecordCount());
    mChangeState = 1;
}

void Field_Imp::StoreNullValue(REC_ID r) {
    if (get_IsMethod()) return;
    I_Table* table = get_Table();
    if (mStorage && table && table->get_TableStorage())
        mStorage->SetRecordCount(table->get_TableStorage()->get_PhysicalRecordCount());
    mValue->put_IsNull(true);
    WriteValue(r, mValue.get());
}

void Field_Imp::StoreOldValue(REC_ID r) {
    WriteValue(r, mOldValue.get());
    mChangeState = 2;
}

// Through the class's own read: fields that keep their values without a storage master (var-char) too.
void Field_Imp::LoadOldValue(REC_ID r) { ReadValue(r, mOldValue.get()); }

smart_ptr<I_Value> Field_Imp::get_OldValue(REC_ID r) {
    if (!mDirty && r != 0) {
        I_Table* table = get_Table();
        I_TableStorage* ts = table ? table->get_TableStorage() : nullptr;
        if (ts && ts->get_RecordExists(r)) {
            if (!get_IsMethod()) {
                ReadValue(r, mOldValue.get());
            } else if (I_Method* method = get_Method()) {
                // A formula that cannot be computed leaves the old value as it was.
                try {
                    method->CalcValue(r, mOldValue.get());
                } catch (const xException&) {
                    LogIgnored("computing a formula's old value");
                }
            }
        }
    }
    return mOldValue;
}

// ---- defaults

bool Field_Imp::WarningsOn() const { return gWarningsMode.get() != 0; }

void Field_Imp::CompileDefault() {
    I_Table* table = get_Table();
    String warning;
    if (table) {
        warning.append(table->get_Name());
        warning.append(".");
    }
    warning.append(mName);
    warning.append(" - \"");
    warning.append(mDefaultExpression);
    warning.append("\".");
    smart_ptr<I_CompiledDefault> compiled;
    try {
        compiled = CompileDefaultExpression(table, mDefaultExpression);
    } catch (const xException&) {
        if (WarningsOn()) LogWarning("Default expression compilation failed - ", warning.c_str());
        throw;
    }
    mCompiledDefault = compiled;
    if (!compiled || compiled->get_RefersToField()) {
        mCompiledDefault = nullptr;
        if (WarningsOn()) LogWarning("Default expression compilation failed - ", warning.c_str());
        throw xFieldError(ERR_FIELD_WRONG_DEFAULT_EXPRESSION, mName.c_str());
    }
    RemoveGoodsOfKind(ESchemaObjectKind::kSequence);
    for (I_Goods* goods : compiled->get_UsedObjects())
        if (goods) AddGoods(goods);
}

void Field_Imp::EvaluateDefault(I_Value* value) {
    const bool wasCompiled = mCompiledDefault != nullptr;
    if (!wasCompiled) {
        try {
            CompileDefault();
        } catch (const xException&) {
            // CompileDefault has already logged an expression that does not compile as a warning.
        }
    }
    if (!mCompiledDefault) {
        value->put_IsNull(true);
        return;
    }
    if (I_Table* table = wasCompiled ? get_Table() : nullptr) SetCurrentDb(table->get_Database());
    mCompiledDefault->Evaluate(value);
}

void Field_Imp::put_DefaultValue(smart_ptr<I_Value> value) {
    GlobalEngineLocker lock;
    if (!mDefaultExpression.isEmpty()) {
        mDefaultExpression = String();
        mCompiledDefault = nullptr;
        RemoveGoodsOfKind(ESchemaObjectKind::kSequence);
    }
    mDefaultValue = value ? value->Clone(true) : nullptr;
    PersistDefault(false);
}

void Field_Imp::PersistDefault(bool expression) {
    // Only a field with its schema row keeps the change; a temporary table's only counts it.
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || get_ItemID() == 0 || get_IsLoading()) return;
    if (get_IsTemporary()) schema->AddChange();
    else if (expression) StoreDefaultExpression();
    else StoreDefaultValue();
}

void Field_Imp::put_DefaultExpression(const String& text) {
    GlobalEngineLocker lock;
    mDefaultValue = nullptr;
    NotifyRenamed();
    mDefaultExpression = text;
    mCompiledDefault = nullptr;
    if (mDefaultExpression.isEmpty()) RemoveGoodsOfKind(ESchemaObjectKind::kSequence);
    else CompileDefault();
    PersistDefault(true);
}

bool Field_Imp::get_IsDefaultExpressionCorrect() {
    GlobalEngineLocker lock;
    if (!mCompiledDefault) {
        try {
            CompileDefault();
        } catch (const xException&) {
            // CompileDefault has already logged an expression that does not compile as a warning.
        }
    }
    return mCompiledDefault != nullptr;
}

void Field_Imp::AssignDefault() {
    GlobalEngineLocker lock;
    if (mDefaultValue) put_Value(mDefaultValue);
    else if (!mDefaultExpression.isEmpty()) EvaluateDefault(get_Value(kForUpdate).get());
}

void Field_Imp::SetBlank(EValueAccess access) {
    GlobalEngineLocker lock;
    const EValueAccess used = access == kForAdd ? kForAdd : kForUpdate;
    if (mDefaultValue) get_Value(used)->Assign(*mDefaultValue);
    else if (mDefaultExpression.isEmpty()) put_IsNull(true, used);
    else EvaluateDefault(get_Value(used).get());
}

smart_ptr<I_Value> Field_Imp::MakeDefaultValue() {
    if (mDefaultValue) return mDefaultValue;
    if (mDefaultExpression.isEmpty()) return nullptr;
    smart_ptr<I_Value> value = mValue->Clone(false);
    EvaluateDefault(value.get());
    return value;
}

void Field_Imp::ResetCompiledDefault() {
    mCompiledDefault = nullptr;
    RemoveGoodsOfKind(ESchemaObjectKind::kSequence);
}

}  // namespace brik
