// The base of every field: name and id, the value of the current record with its old and default
// values, the field storage with its flags word and the master that moves one value at a record.
#pragma once

#include <atomic>

#include "Base/smart_ptr.h"
#include "Records/ForeignPlugin.h"
#include "Services/Statistics/Statistics.h"
#include "Strings/String.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Fields/Encryptable_Imp.h"
#include "Structure/Fields/I_FieldEx.h"

namespace brik {

class FldStorage;
struct I_Record;
struct I_CompiledDefault;
struct I_FldStorageMaster;
struct I_Method;
struct I_TableEx;

// Flags word bits beside those of the field storage.
inline constexpr u16 kFldIndexByWords = 0x0008;
inline constexpr u16 kFldCompressed = 0x0010;
inline constexpr u16 kFldRecIDClone = 0x0080;
inline constexpr u16 kFldIndexHashed = 0x0200;

// Field_Statistics counters: 0 index-served text searches, 1 scans, 2 null searches, 3 reads, 4 writes.

// The schema face (system-table rows of the field) comes with field persistence.
class Field_Imp : public I_FieldEx, public Encryptable_Imp, public Consumer_Imp, public ForeignPlugin_imp,
                  public noncopyable {
  public:
    explicit Field_Imp(String name);
    ~Field_Imp() override;

    // ---- I_Field
    u32 get_Type() const override;
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    u32 ReadValueCounted(REC_ID r, I_Value* value) const;
    void ReadValue(REC_ID r, I_Value* value) const override { ReadValueCounted(r, value); }
    u16 get_ID() const override { return mID; }
    // IDs change only through ChangeID.
    void put_ID(u16) {}
    const String& get_Name() const override { return mName; }
    I_Table* get_Table() const override;
    I_FldStorage* get_FldStorage() const override;
    u64 get_Size() const override;
    // New value and index files take the field's encryption with them when it has it.
    void PrepareFile(I_File*) override {}
    void OnRecordRemoved(REC_ID r) override;
    bool get_IsEncrypted() const override { return Encryptable_Imp::get_IsEncrypted(); }
    u32 GetIndexKind(bool forceNotUnique) const override;
    I_Converter* get_IndexConverter() const override { return nullptr; }
    const String& get_IndexName() const override { return mIndexName; }
    void put_IndexName(const String& name) override { mIndexName = name; }
    void ReleaseMethodGoods() override { RemoveAllGoods(); }
    bool get_Nullable() const override;
    bool get_IsMethod() const override { return HasFlags(kFldMethodFlag); }
    bool get_Identity() const override { return HasFlags(kFldIdentityFlag); }
    smart_ptr<I_PropertyContainer> get_Properties() const override { return nullptr; }
    u32 get_MaxLength() const override;
    void put_Value(smart_ptr<I_Value> value) override;
    I_IndexStyle* get_IndexStyle() const override { return nullptr; }
    void put_IndexStyle(I_IndexStyle*) override {}
    bool get_Indexed() const { return HasFlags(0x0002); }
    bool get_Unique() const { return HasFlags(0x0004); }
    bool get_IndexHashed() const { return HasFlags(kFldIndexHashed); }
    bool get_IsTemporary() const;
    REC_ID get_RecID() const;
    virtual u16 get_FlagsAlwaysON() const { return 0; }
    virtual u16 get_FlagsAlwaysOFF() const { return 0x0240; }
    u16 get_OriginalFieldID() const { return 0; }
    u32 get_OriginalTableID() const { return 0; }

    // ---- I_FieldEx
    void FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) override;
    void CreateStorageFiles() override;
    void MakeAlwaysNullable() override { mAlwaysNullable = 1; }
    bool get_IsAlwaysNullable() const override { return mAlwaysNullable != 0; }
    void put_Position(u16 position) override { mPosition = position; }
    u16 get_Position() const override { return mPosition; }
    void put_JoinColumnIndex(u32 index) override { mJoinColumnIndex = index; }
    u32 get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    I_FieldEx* get_StorageOwner() override { return this; }
    void SetIndexedFlag(bool indexed) override;

    bool get_IsNull() const override;
    void put_IsNull(bool isNull, EValueAccess access) override;
    smart_ptr<I_Value> get_Value(EValueAccess access) override;
    // A calculated field (but RecID and OID) answers its formula's state.
    bool get_IsDirty() const override;
    void put_IsDirty(bool dirty) override;
    smart_ptr<I_Value> get_DefaultValue() const override { return mDefaultValue; }
    void put_DefaultValue(smart_ptr<I_Value> value) override;
    const String& get_DefaultExpression() const override { return mDefaultExpression; }
    void put_DefaultExpression(const String& text) override;
    bool get_IsDefaultExpressionCorrect() override;
    void CopyValueFrom(I_Field* other) override;
    void AssignDefault() override;
    void SetBlank(EValueAccess access) override;
    smart_ptr<I_Value> MakeDefaultValue() override;
    void ResetCompiledDefault() override;

    I_Value* PrepareValueForChange(EValueAccess access) override;
    I_Value* get_ValuePtr() const override { return mValue.get(); }
    bool get_IsValueChanged() const override;
    u8 get_ChangeState() const override { return mChangeState; }
    u32 LoadValue(REC_ID r) override;
    void WriteValue(REC_ID r, I_Value* value) override;
    void StoreValue(REC_ID r) override;
    void SetValueNull() override;
    void PrepareForNewRecord() override;
    void StoreOldValue(REC_ID r) override;
    void StoreNullValue(REC_ID r) override;
    void LoadOldValue(REC_ID r) override;
    smart_ptr<I_Value> get_OldValue(REC_ID r) override;

    // ---- Consumer_Imp, Encryptable_Imp
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kField; }
    String get_Description() const override;
    // An uncompiled default expression is compiled first (errors swallowed), then the goods hear.
    void NotifyRenamed() override;
    // A goods changed: the compiled default goes and compiles again on its next use.
    void OnGoodsAffected() override { ResetCompiledDefault(); }
    // "t.f" (the field's name alone without a table).
    String get_AffectedName() const override;
    u32 GetEncryptionPropertyID(u32 which) const override { return which == 0 ? 91 : which == 1 ? 92 : 0; }

    // ---- Field_Imp's own
    void BindToTable(I_Table* table);
    bool HasFlags(u16 mask) const;
    u16 ComputeFlags(u16 requested, I_PropertyContainer* properties) const;
    virtual void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties);
    void CreateFldStorage(u16 flags);
    virtual void CreateStorageMaster();
    void RecreateValues();
    const Field_Statistics& get_Statistics() const { return mStatistics; }
    I_Record* get_Record() const { return mRecord; }
    I_FldStorageMaster* get_StorageMaster() const { return mMaster.get(); }
    void ChangeID(u16 id) { mID = id; }
    // The formula of a calculated field (null for a stored one); borrowed from the storage.
    I_Method* get_Method() const;
    // Borrowed.
    I_Table* get_TablePtr() const { return get_Table(); }
    // Kept for the owner, never read by the field and not stored.
    void put_Tag(const String& tag) { mTag = tag; }
    const String& get_Tag() const { return mTag; }
    void put_UserData(void* data) { mUserData = data; }
    void* get_UserData() const { return mUserData; }
    // Drops the storage (its files stay) and the record; the table cuts its fields loose so when it goes.
    void OnDatabaseDestroy();

  protected:
    static constexpr u16 kFldMethodFlag = 0x0020;
    static constexpr u16 kFldIdentityFlag = 0x0040;
    static constexpr u16 kFldTemporaryFlag = 0x0100;

    void CompileDefault();
    void EvaluateDefault(I_Value* value);
    bool WarningsOn() const;

    I_Record* mRecord = nullptr;
    smart_ptr<FldStorage> mStorage;
    smart_ptr<I_FldStorageMaster> mMaster;
    smart_ptr<I_Value> mValue;
    smart_ptr<I_Value> mOldValue;
    smart_ptr<I_Value> mDefaultValue;
    String mDefaultExpression;
    smart_ptr<I_CompiledDefault> mCompiledDefault;
    u8 mChangeState = 0;
    u32 mJoinColumnIndex = 0;
    u8 mDirty = 0;
    u8 mIsClone = 0;
    u8 mAlwaysNullable = 0;
    mutable Field_Statistics mStatistics;
    String mIndexName;
    void* mUserData = nullptr;
    u16 mID = 0;
    u16 mPosition = 0;
    String mName;
    String mTag;
    u8 mIndexKeptForUnique = 0;
};

// The counting and the interface table every concrete field class has.
#define BRIK_FIELD_CLASS(Class)                                   \
    BRIK_REFCOUNTED()                                             \
    BRIK_INTERFACE_TABLE_BEGIN(Class)                             \
    BRIK_INTERFACE(I_Field, ::brik::iid::I_Field)                 \
    BRIK_INTERFACE(I_FieldEx, ::brik::iid::I_FieldEx)             \
    BRIK_INTERFACE(I_Consumer, ::brik::iid::I_Consumer)           \
    BRIK_INTERFACE(I_Encryptable, ::brik::iid::I_Encryptable)     \
    BRIK_INTERFACE(I_EncryptableEx, ::brik::iid::I_EncryptableEx) \
    BRIK_INTERFACE(I_ForeignPlugin, ::brik::iid::I_ForeignPlugin) \
    BRIK_INTERFACE_TABLE_END()

}  // namespace brik
