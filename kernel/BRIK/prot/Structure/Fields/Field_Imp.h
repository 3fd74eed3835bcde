// The base of every field: name and id, the value of the current record with its old and default
// values, the field storage with its flags word and the master that moves one value at a record.
#pragma once

#include <atomic>
#include <vector>

#include "Base/smart_ptr.h"
#include "Records/ForeignPlugin.h"
#include "Services/Statistics/Statistics.h"
#include "Strings/String.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Fields/Encryptable_Imp.h"
#include "Interfaces/I_FieldEx.h"
#include "Interfaces/I_FldStorage.h"
#include "Structure/Tables/SchemaStorable_Impl.h"
#include "Sets/Range.h"
#include "Sets/RowSet.h"

namespace brik {

class FldStorage;
struct I_Record;
struct I_CompiledDefault;
struct I_FldStorageMaster;
struct I_Method;
struct I_TableEx;
struct I_OStream;
struct I_Location;
class Predicate_Field;
class ConstFormula;
struct I_Index;

// Lists the list searches take; their items are converted in place.
using FieldValueList = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
using FieldRangeList = ArrayOfSmartPtrs<smart_ptr<Range>>;

// Field_Statistics counters: 0 index-served text searches, 1 scans, 2 null searches, 3 reads, 4 writes.

// The schema face is the field's row of kind Field under its table's row. Its get_Properties has the
// field's signature: the field answers its creation properties there, and the schema's own (stored)
// properties are reached through get_SchemaProperties.
struct I_Database;
// What the database's schema data object answers when asked with code 4 (a repair is due).
// Databases carry no such object yet: without a query no repair is due. For tests and the database.
using IsRepairDueQuery = bool (*)(I_Database* database);
void SetIsRepairDueQuery(IsRepairDueQuery query);

class Field_Imp : public I_FieldEx, public Encryptable_Imp, public Consumer_Imp, public ForeignPlugin_imp,
                  public I_SchemaStorable_Impl, public noncopyable {
  public:
    explicit Field_Imp(String name);
    ~Field_Imp() override;

    // ---- I_Field
    u32 get_Type() const override;
    // The current value's type text.
    String get_TypeString(const char* locale = nullptr) const;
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
    // Value, index and segment files take the field's pair as they are made.
    void PrepareFile(I_File* file) override;
    void OnRecordRemoved(REC_ID r) override;
    bool get_IsEncrypted() const override { return Encryptable_Imp::get_IsEncrypted(); }
    u32 GetIndexKind(bool forceNotUnique) const override;
    I_Converter* get_IndexConverter() const override { return nullptr; }
    const String& get_IndexName() const override { return mIndexName; }
    // Persists IndexName when the name changes.
    void put_IndexName(const String& name) override;
    void ReleaseMethodGoods() override { RemoveAllGoods(); }
    bool get_Nullable() const override;
    bool get_IsMethod() const override { return HasFlags(kFldMethodFlag); }
    bool get_Identity() const override { return HasFlags(kFldIdentityFlag); }
    // A new container; the typed classes put their creation properties in it.
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    u32 get_MaxLength() const override;
    void put_Value(smart_ptr<I_Value> value) override;
    I_IndexStyle* get_IndexStyle() const override { return nullptr; }
    void put_IndexStyle(I_IndexStyle*) override {}
    bool get_Indexed() const { return HasFlags(0x0002); }
    bool get_IsIndexed() const override { return get_Indexed(); }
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
    // Persists Field_Index.
    void put_Position(u16 position) override;
    u16 get_Position() const override { return mPosition; }
    void put_JoinColumnIndex(u32 index) override { mJoinColumnIndex = index; }
    u32 get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    I_FieldEx* get_StorageOwner() override { return this; }
    // The low-level switches the Index and Unique constraints use: no lock, no warnings.
    void SetIndexedFlag(bool indexed) override;
    virtual void SetUniqueFlag(bool unique);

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
    void put_UserPointer(void* pointer) override { mUserPointer = pointer; }
    void* get_UserPointer() const override { return mUserPointer; }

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
    // The storage is closed while the key is applied and opened again.
    void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
    // The value file and the index (made when missing) are rewritten under the new pair.
    void PropagateEncryptorChange() override;
    // The value file and an existing index read and write with the pair in use.
    void PropagateEncryptors() override;
    // The root flag and the pair go to the file's embedded file; opened, its pages already match.
    void PassEncryptionToFile(I_File* file, bool opened);
    void ApplyEncryptionToFile(I_File* file) { PassEncryptionToFile(file, true); }
    // The files stored under the field's pair: the value file, a segment file and the index (made
    // when asked).
    virtual void CollectEncryptedFiles(std::vector<smart_ptr<I_File>>& files, bool makeIndex);

    // ---- Field_Imp's own
    void BindToTable(I_Table* table);
    bool HasFlags(u16 mask) const;
    u16 ComputeFlags(u16 requested, I_PropertyContainer* properties) const;
    virtual void CreateValues(u32 type, u16 flags, I_PropertyContainer* properties);
    // The storage of the class: a plain field storage here; classes with files of their own make theirs.
    virtual void CreateFldStorage(u16 flags);
    virtual void CreateStorageMaster();
    void RecreateValues();
    const Field_Statistics& get_Statistics() const { return mStatistics; }
    I_Record* get_Record() const { return mRecord; }
    I_FldStorageMaster* get_StorageMaster() const { return mMaster.get(); }
    // The stored NULL bits of every physical record (deleted ones included), null for a field that
    // keeps none. Fields whose values live in a file of their own have no master: their bits are
    // the storage's nulls file.
    smart_ptr<BitSet> FindStoredNulls() const;
    // The files and the index follow the new id; FieldID persists.
    virtual void ChangeID(u16 id);
    // The formula of a calculated field (null for a stored one); borrowed from the storage.
    I_Method* get_Method() const override;
    // Borrowed.
    I_Table* get_TablePtr() const { return get_Table(); }
    // Kept for the owner, never read by the field and not stored.
    void put_Tag(const String& tag) { mTag = tag; }
    const String& get_Tag() const { return mTag; }
    void put_UserData(void* data) { mUserData = data; }
    void* get_UserData() const { return mUserData; }
    // Drops the storage (its files stay) and the record; the table cuts its fields loose so when it goes.
    virtual void OnDatabaseDestroy();

    // ---- calculated fields
    String get_MethodText() const;
    // A stored field ignores it.
    void put_MethodText(const String& text);
    void RecompileMethodAndReindex();

    // ---- flags
    virtual void put_Nullable(bool nullable);
    void put_Indexed(bool indexed) override;
    virtual void put_Unique(bool unique);
    virtual void put_IndexHashed(bool hashed);
    void ForceIndexed() override;
    virtual void DropIndexing();
    // The constraint the constraint factory made and added to the table.
    smart_ptr<I_Unknown> AddConstraint(const char16_t* name, u32 kind, bool temporary,
                                       smart_ptr<I_PropertyContainer> properties);
    void CopyIndexConstraintTo(I_Table* table) const;
    void CheckConstraintName(const String& name) const;
    bool get_IndexKeptForUnique() const { return mIndexKeptForUnique != 0; }

    // ---- index upkeep (no lock: the table's write path holds it)
    void AddToIndex(REC_ID r, bool useOld);
    void RemoveFromIndex(REC_ID r, bool useOld);
    // The value the index keys the record by: the current (or old) value; a text field's text.
    virtual I_Value* IndexKeyValue(bool useOld) const { return useOld ? mOldValue.get() : mValue.get(); }

    // ---- maintenance
    void Reindex() override;
    virtual void Compact();
    virtual void Defragment();
    void Repair();
    virtual void RepairData(bool forced) { (void)forced; }
    // Whether the database asks for its data to be repaired.
    bool IsRepairDue() const;
    bool Diagnose(smart_ptr<I_Location> location, u32 level);
    bool Diagnose(I_OStream* stream, u32 level);
    bool DiagnoseToLocation(smart_ptr<I_Location> location, u32 level);
    virtual bool DiagnoseToStream(I_OStream* stream, u32 level);
    bool DiagnoseIndex(I_OStream* stream, u32 level);

    // ---- life cycle
    // A conversion target: not registered with the table, ID 0xFFFF, value and null files only.
    virtual void FinishConvert(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties);
    virtual void InitCloned(Field_Imp* source, I_Table* table);
    virtual void InitClonedValues(Field_Imp* source, I_Table* table);
    virtual void ApplyCreationProperties(I_PropertyContainer* properties);
    void put_Name(const String& name);
    // Rebuilds the storage for values of the new length; true when it changed.
    virtual bool put_MaxLength(u32 maxLength);
    bool get_IsClone() const { return mIsClone != 0; }
    // The schema's stored properties (FORCE_INDEXED among them).
    smart_ptr<I_PropertyContainer> get_SchemaProperties() const { return I_SchemaStorable_Impl::get_Properties(); }

    // ---- schema store and load
    bool get_IsPersistent() const override { return !get_IsTemporary(); }
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;
    virtual void ReadSchemaFlags(u16& flags, I_PropertyContainer* properties) const;
    virtual void VerifySchemaAttributes() const;
    virtual void StoreSchemaFlags() const;
    virtual void LoadDefaultValue();
    // True when there is none.
    bool LoadDefaultExpression();
    virtual void StoreDefaultValue() const;
    // The default value's (or expression's) row written after a change.
    void PersistDefault(bool expression);
    void StoreDefaultExpression() const;
    // The common rule: refuse a change of a persistent field of a read-only schema (0x51503).
    void CheckPersistWritable() const;
    // After a change: a persistent field writes the property, a temporary one counts a change.
    void PersistInt(i32 property, i32 value) const;
    void PersistString(i32 property, const String& value) const;

    // ---- searches (a null answer: no record)
    virtual smart_ptr<I_RowSet> FindLike(smart_ptr<I_Value> pattern, u16 escape, smart_ptr<I_RowSet> selection,
                                         u32 preference);
    virtual smart_ptr<I_RowSet> FindILike(smart_ptr<I_Value> pattern, u16 escape, smart_ptr<I_RowSet> selection,
                                          u32 preference);
    virtual smart_ptr<I_RowSet> FindRegEx(smart_ptr<I_Value> pattern, smart_ptr<I_RowSet> selection, u32 preference);
    virtual bool ValueExists(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection, u32* count, u32 preference);
    virtual smart_ptr<I_RowSet> FindValue(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection, u32 preference);
    virtual smart_ptr<I_RowSet> FindNotValue(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection,
                                             u32 preference);
    virtual smart_ptr<I_RowSet> FindValueAsArraySet(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection,
                                                    u32 ignored, u32 preference);
    virtual REC_ID FindSingleValue(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection, u32 preference);
    virtual smart_ptr<I_RowSet> FindRange(smart_ptr<Range> range, smart_ptr<I_RowSet> selection, u32 preference);
    virtual smart_ptr<I_RowSet> FindRangeAsArraySet(smart_ptr<Range> range, smart_ptr<I_RowSet> selection,
                                                    u32 maxCount, u32 preference);
    virtual smart_ptr<I_RowSet> FindValues(FieldValueList& values, smart_ptr<I_RowSet> selection, u32 preference);
    virtual smart_ptr<I_RowSet> FindRanges(FieldRangeList& ranges, smart_ptr<I_RowSet> selection, u32 preference);
    virtual smart_ptr<I_RowSet> FindValuesAndRanges(FieldValueList& values, FieldRangeList& ranges,
                                                    smart_ptr<I_RowSet> selection, u32 preference);
    smart_ptr<I_RowSet> FindNulls(smart_ptr<I_RowSet> selection, u32 preference) override;
    virtual smart_ptr<I_RowSet> FindNotNulls(smart_ptr<I_RowSet> selection, u32 preference);
    virtual smart_ptr<I_RowSet> InvertSelection(smart_ptr<I_RowSet> selection);
    virtual smart_ptr<I_RowSet> FindDistinct(smart_ptr<I_RowSet> selection);

    virtual smart_ptr<I_RowSet> DoFindNulls(smart_ptr<I_RowSet> selection, u32 preference);
    virtual smart_ptr<I_RowSet> DoFindNotNulls(smart_ptr<I_RowSet> selection, u32 preference);
    virtual smart_ptr<I_RowSet> DoInvertSelection(smart_ptr<I_RowSet> selection);
    virtual smart_ptr<Range> ConvertRangeToFieldType(smart_ptr<Range> range) const;
    virtual smart_ptr<I_Value> ConvertToFieldType(smart_ptr<I_Value> value) const;
    // Runs the predicate over the selection (all records without one).
    virtual smart_ptr<I_RowSet> ScanByPredicate(smart_ptr<I_RowSet> selection, smart_ptr<Predicate_Field> predicate,
                                                bool skipNulls, u32* rowsToScan);
    // Options: 1 short fields only, 2 refuse a by-words index, 4 refuse a hashed index.
    bool IsIndexUsable(I_Index* index, const I_Value* value, u32 preference, u32 options, const char* name) const;
    // The index of the storage (made when missing), or null.
    virtual I_Index* get_SearchIndex() const;
    // A string field answers a prefix LIKE by its starts-with search.
    virtual bool get_HasStartsWith() const { return false; }
    virtual smart_ptr<I_RowSet> FindStartsWithText(const String& prefix, smart_ptr<I_RowSet> selection);

  protected:
    static constexpr u16 kFldMethodFlag = 0x0020;
    static constexpr u16 kFldIdentityFlag = 0x0040;
    static constexpr u16 kFldTemporaryFlag = 0x0100;

    // Makes the storage of class S over the bound table's storage, unless the field has one
    // (defined in FieldStorageMaker.h).
    template <class S, class... Extra>
    void MakeFldStorage(u16 flags, Extra... extra);

    // Schema rows of the field's table: the bound table's storable part.
    I_SchemaStorable* TableStorable() const;
    // The value of the record computed into the current (or old) value, for the index.
    void ComputeForIndex(REC_ID r, bool useOld);
    // The sentence of the determinism warning; empty when the level is Immutable or above.
    String DeterminismSentence(bool unique, String* node) const;
    void WarnDeterminism(bool unique) const;
    // "Field t.f" for the warnings.
    String WarningName() const;
    void Warn(const char* title, const char* sentence) const;
    // The table's constraints through the constraint factory.
    smart_ptr<I_Unknown> FindFieldConstraint(u32 kind) const;
    void CommonIndexedEnding(bool indexed);
    void CreateMethodFromProperties(I_PropertyContainer* properties);
    virtual void ConvertToMaxLength(u32 maxLength);
    void CopyValuesInto(Field_Imp& target);
    smart_ptr<I_RowSet> DoFindLike(smart_ptr<I_Value> pattern, u16 escape, smart_ptr<I_RowSet> selection,
                                   u32 preference, bool caseInsensitive);
    smart_ptr<I_RowSet> FindNullsOfMethod(smart_ptr<I_RowSet> selection, u32 preference);
    // Runs one index search; a failure reindexes the field and tries again, three times at most.
    template <class Search>
    auto CallIndexWithRetry(Search&& search) -> decltype(search(static_cast<I_Index*>(nullptr)));
    // Every live record, or the selection.
    smart_ptr<I_Set> SelectionOrAll(const smart_ptr<I_RowSet>& selection) const;
    smart_ptr<BitSet> NoneRecords() const;
    u32 PhysicalCount() const;
    // Visits the selection's records with the formula until it is done.
    void RunFormula(ConstFormula& formula, smart_ptr<I_Set> records, bool stopOnFirst);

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
    void* mUserPointer = nullptr;
    u16 mID = 0;
    u16 mPosition = 0;
    String mName;
    String mTag;
    u8 mIndexKeptForUnique = 0;
};

// Installs what the seams of cloning (InitCloned) and of the bare field of a type (the field
// factory) ask of the fields; the kernel start calls it.
void InstallFieldSteps();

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
    BRIK_INTERFACE(I_SchemaStorable, ::brik::iid::I_SchemaStorable) \
    BRIK_INTERFACE_TABLE_END()

}  // namespace brik
