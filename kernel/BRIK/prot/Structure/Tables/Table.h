// The table object: its fields through the record buffer, its records in the table storage, the
// current record and its navigation, and the record locks of its clients.
#pragma once

#include <atomic>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_Link.h"
#include "Records/ForeignPlugin.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Services/Statistics/Statistics.h"
#include "Strings/String.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Fields/Encryptable_Imp.h"
#include "Interfaces/I_Constraint.h"
#include "Interfaces/I_TableEx.h"
#include "Indexes/Compound/Index_Compound.h"
#include "Interfaces/I_Trigger.h"
#include "Structure/Tables/SchemaStorable_Impl.h"
#include "Services/Seams/TableWriteRules.h"
#include "Values/Value_Numeric.h"

namespace brik {

class BitSet;
class Field_Imp;
class Index_Imp;
class ImportResult;
class Node_Explain;
struct I_Location;
struct I_OStream;
class SortOrder;
struct I_Constraint;
struct I_RowSet;
struct I_Trigger;
class FtsManager;
class RecordLocks;
struct I_Schema;
struct I_Set;
struct I_Trigger;
struct I_TableStorage;
struct LockFailure;

// Table storage kinds (ETableStorageKind).
inline constexpr u32 kStorageSeparate = 1;
inline constexpr u32 kStorageSolid = 2;
inline constexpr u32 kStorageIndirectBitSet = 3;
inline constexpr u32 kStorageIndirectArraySet = 4;
inline constexpr u32 kStorageJoin = 5;
inline constexpr u32 kStorageJoinArray = 6;

// Table_Statistics counters: 0 records added, 1 constraints created, 2 fields created, 3 records
// deleted, 4 constraints dropped, 5 fields dropped, 6 flushes, 7 records locked, 8 record sets
// locked, 9 sorts, 10 records unlocked, 11 record sets unlocked, 12 updates, 13 key-values created,
// 14 key-values dropped.

// The last record a client inserted into a table.
using REC_ID_Value = Value_ulong;

// The record that could not be locked (RecID 0: an empty set was given).
struct LockConflict {
    I_Table* table;
    REC_ID recID;
};

class Table : public I_TableEx,
              public I_Constrainable,
              public I_SchemaStorable_Impl,
              public Consumer_Imp,
              public Goods_Imp,
              public Encryptable_Imp,
              public ForeignPlugin_imp,
              public Localizable_Imp,
              public noncopyable {
    BRIK_INTERFACE_TABLE_BEGIN(Table)
    BRIK_INTERFACE(I_Constrainable, ::brik::iid::I_Constrainable)
    BRIK_INTERFACE(I_Consumer, ::brik::iid::I_Consumer)
    BRIK_INTERFACE(I_Encryptable, ::brik::iid::I_Encryptable)
    BRIK_INTERFACE(I_EncryptableEx, ::brik::iid::I_EncryptableEx)
    BRIK_INTERFACE(I_ForeignPlugin, ::brik::iid::I_ForeignPlugin)
    BRIK_INTERFACE(I_Goods, ::brik::iid::I_Goods)
    BRIK_INTERFACE(I_Localizable, ::brik::iid::I_Localizable)
    BRIK_INTERFACE(I_SchemaStorable, ::brik::iid::I_SchemaStorable)
    BRIK_INTERFACE(I_Table, ::brik::iid::I_Table)
    BRIK_INTERFACE(I_TableEx, ::brik::iid::I_TableEx)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The database is not counted. Kind: ETableKind; storage type: EStorageType.
    Table(I_Database* database, String name, u32 id, u32 kind, u32 storageType, u32 storageKind);
    ~Table() override;

    u32 AddRef() const override { return mRefCount.fetch_add(1) + 1; }
    // The last release deletes the table under the engine lock.
    u32 Release() const override;
    u32 get_RefsCount() const override { return mRefCount.load(); }

    // ---- I_Table: properties
    u32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    I_Database* get_Database() const override { return mDatabase; }
    I_TableStorage* get_TableStorage() const override { return mStorage.get(); }
    // Virtual: a join table also keeps the join storage.
    virtual void put_TableStorage(smart_ptr<I_TableStorage> storage);
    bool get_IndexChanges() const override { return mIndexChanges != 0; }
    bool get_MadeWhileDatabaseClosed() const override { return mCreatedOnLoad; }
    u32 get_CompoundIndexCount() const override;
    I_Storage* get_CompoundIndex(u32 index) const override;
    void CloseCompoundIndexes() override;
    u32 get_TableKind() const { return mKind; }
    void CheckNamesForCaseChange(bool caseSensitive) const override;
    void ApplyIdentsCaseSensitive(bool caseSensitive) override { put_IsCaseSensitive(caseSensitive); }
    void put_IsCaseSensitive(bool caseSensitive);
    bool get_RecordExists(REC_ID r) const;
    u64 get_Size() const;
    u32 get_RecordCount() const;
    u32 get_PhysicalRecordCount() const;
    REC_ID get_RecID() const;
    bool get_ForceRead() const;
    void put_ForceRead(bool force) override;
    u32 get_MaxRecordCount() const { return 0xFFFFFFFF; }
    void put_MaxRecordCount(u32) {}
    u32 get_RecordBufferSize() const { return 0; }
    void put_RecordBufferSize(u32) {}
    void SetBlank(u32 access) override;
    smart_ptr<I_Record> get_Record() const { return mRecord; }
    const Table_Statistics& get_Statistics() const { return mStatistics; }
    u32 get_MethodFieldCount() const { return mMethodFields->get_Count(); }
    u32 get_FieldConstraintSetCount() const { return mFieldConstraintSets->get_Count(); }

    // ---- fields
    u16 get_FieldCount() const override;
    smart_ptr<I_Field> get_Field(u16 position) const override;
    smart_ptr<I_Field> get_Field(const String& name) const;
    smart_ptr<I_Field> GetFieldByID(u16 id) const;
    smart_ptr<I_Field> CreateField(const String& name, u32 type, u16 flags,
                                   smart_ptr<I_PropertyContainer> properties) override;
    virtual void DropField(smart_ptr<I_Field> field);
    // The whole field array, system fields first (null without a record buffer).
    const ArrayOfFields* get_Fields() const;
    const ArrayOfFields* get_FieldArray() const { return mRecord ? &mRecord->get_Fields() : nullptr; }

    // ---- navigation
    bool FirstRecord() override;
    bool LastRecord();
    bool NextRecord() override;
    bool PrevRecord();
    bool put_RecID(REC_ID r);
    bool get_BOF();
    bool get_EOF();
    u64 get_OID() const;
    bool put_OID(u64 oid);
    bool FirstRecordEx(const ArrayOfFields* fields);
    bool LastRecordEx(const ArrayOfFields* fields);
    bool NextRecordEx(const ArrayOfFields* fields);
    bool PrevRecordEx(const ArrayOfFields* fields);
    bool GoToRecordEx(REC_ID r, const ArrayOfFields* fields);

    // ---- record locks (client ids of 15 bits)
    // Virtual where a join table passes them on to its joined tables.
    virtual smart_ptr<I_Set> get_LockedRecords(const I_Set* set, u8 kind, u16 client);
    virtual u8 get_RecordLockState(REC_ID r);
    virtual bool get_IsRecordFreeOfReadLock(REC_ID r);
    bool get_HasRecordLocks();
    virtual std::unique_ptr<LockConflict> LockRecord(REC_ID r, u8 kind, u16 client);
    virtual std::unique_ptr<LockConflict> LockRecords(const I_Set* set, u8 kind, u16 client, bool withFormulaRecords);
    virtual bool UnlockRecord(REC_ID r, u16 client);
    virtual bool UnlockRecords(const I_Set* set, u16 client, bool withFormulaRecords);

    // ---- I_TableEx
    I_Record* get_RecordPtr() const override { return mRecord.get(); }
    u16 get_SystemFieldCount() const override { return mSystemFieldState; }
    u16 GetNextFieldID() override;
    void put_Alias(const String&) {}
    String get_Alias() const { return String(); }
    bool get_IsIndirect() const { return false; }
    virtual bool get_IsBaseTable() const { return true; }
    bool get_HasIndirectTables() const { return mIndirectTableCount != 0; }
    // An indirect table built on this one counts itself in (true) and out (false).
    void ChangeIndirectTableCount(bool add);
    bool get_IsCreatedOnLoad() const override { return mCreatedOnLoad; }
    bool get_ForceReadFlag() const override { return mForceRead != 0; }
    I_Field* FindFieldByName(const String& name) const override;
    I_Field* FindFieldByIndex(u16 position) const override;
    I_Field* FindFieldByID(u16 id) const override;
    void CheckFieldNameUnique(const String& name) const override;
    void CheckRecordExists(REC_ID r) const override;
    bool get_RecordExistsEx(REC_ID r) const override;
    u32 get_PhysicalRecordCountEx() const override;
    void LoadRecordValues(const ArrayOfFields* fields) override;
    void AdoptFieldEncryption(I_Field* field) override;
    smart_ptr<I_FieldEx> CreateFieldEx(const String& name, u32 type, u16 flags,
                                       smart_ptr<I_PropertyContainer> properties);
    // Some calculated field but this one reads the field in its formula (and is indexed, when asked).
    bool FieldFeedsIndexedCalculatedField(I_Field* field, bool indexedOnly) const;
    void CheckFieldNotInCompoundIndex(I_Field* field) const;
    void CheckStorageOpen() const;
    void CheckNotReadOnly() const;
    // The whole selection of live records (null without a storage).
    smart_ptr<I_Set> SelectAllRecords() const;

    // ---- last inserted record per client
    // The calling client's entry (the thread's client context; client 0 keeps the current one).
    REC_ID_Value* SelectClientLastRecord();
    // The next selection looks the client up again.
    void ForgetClient(u64 clientId) override;

    // ---- full-text (the full-text subsystem gives these their bodies; none is made yet)
    bool get_HasFtsManager() const { return false; }
    // Made on demand by the full-text subsystem ("not available" until it exists).
    FtsManager* get_FtsManager();
    void ResetFtsManager() {}
    void EndFtsUpdate(u8 mode);
    void BeginFtsUpdate();
    u8 get_FtsUpdateMode() const { return mFtsUpdateMode; }
    bool get_FtsUpdating() const { return mFtsUpdating; }

    // ---- schema rows (TablePersistence.cpp)
    // A table with its item writes ID, name, kind, structure and its encryption and language parts.
    void SaveSchemaItem() override;
    // The table's item, then its fields, constraints, compound indexes and key-values.
    void AttachChildrenToSchema() override;
    // ID and language; a blank table (made from its item) gets its name, kind and storage.
    void LoadSchemaItem() override;
    // Properties, fields (their count checked against the code's), constraints, key-values.
    void LoadChildren() override;
    // Storage opened (or created), fields arranged, compound indexes loaded, constraint maps sized.
    void OpenStorage() override;
    smart_ptr<I_SchemaStorable> CreateChild(i32 kind, u32 itemId) override;
    u16 get_NextFieldID() const { return mNextFieldID; }
    u32 get_NextKeyValueID() const { return mNextKeyValueID; }
    // A blank table (no storage kind) is made from its item, never from definitions in code.
    bool get_IsBlank() const { return !mRecord && !mStorage; }

    // ---- mixins
    // Schema: a table made while its database opens inherits its state; a temporary one stores nothing.
    bool get_InheritedState() const override { return get_IsCreatedOnLoad(); }
    bool get_IsPersistent() const override { return !get_IsTemporary(); }
    // Locale changes: the formulas of the calculated fields compile again on their next use.
    void OnLocaleChanged() override;
    bool get_NeedSwap() const override;
    // Under the engine lock: the storage is closed while the key is applied and opened again after.
    void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kTable; }
    String get_Description() const override;
    u32 GetEncryptionPropertyID(u32 which) const override { return which == 0 ? 61 : which == 1 ? 62 : 0; }
    bool get_IsEncrypted() const override { return Encryptable_Imp::get_IsEncrypted(); }
    // A temporary table and a table in memory take no encryptors.
    void UseEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;
    void ChangeEncryptors(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;


    // Record writes, key-values, links, figures
    // ---- adding and deleting records: the public forms take the engine lock and run the entry checks
    REC_ID AddRecord() override;
    // No lock; row triggers around WriteNewRecord.
    REC_ID InsertRecord();
    // No lock, no triggers: constraints, links, the write, indexes, full-text, the last inserted record.
    REC_ID WriteNewRecord();
    // Bulk path: the write alone (no checks, triggers, indexing, full-text or bookkeeping).
    REC_ID WriteNewRecordAt();
    // The calling client's last inserted record (0 before its first insert).
    REC_ID get_LastInsertedRecID() override;
    // 0: the current record.
    virtual void DeleteRecord(REC_ID r);
    // Null: every record.
    virtual void DeleteAllRecords(const I_Set* set);
    virtual void Truncate();
    void Flush();
    void put_IndexChanges(bool on);
    // ---- updates
    virtual void UpdateRecord(REC_ID r);
    // No lock.
    void UpdateRecordInternal(REC_ID r);
    void UpdateAllRecords(const I_Set* set);
    // No lock: the caller holds it.
    void UpdateFieldValue(I_Field* field, bool skipChecks, bool skipRecalculation, bool keepIndexes);
    // Buffer positions (1-based) of the dirty fields; mode 1 drops a field given back its old value and,
    // with check, refuses one not prepared for update.
    PositionList get_ChangedFields(u32 mode, bool check);
    // ---- key-values
    u32 get_KeyValueCount() const override;
    // The storage face of a key-value (null when it has none); no warning.
    I_Storage* get_KeyValue(u32 position) const override;
    // 1-based; null (and a warning) outside the list.
    smart_ptr<I_KeyValue> get_KeyValueAt(u32 position) const;
    smart_ptr<I_KeyValue> get_KeyValue(const String& name) const;
    smart_ptr<I_KeyValue> GetKeyValueByID(u32 id) const;
    // Flags: 2 compressed, 4 temporary, 8 in memory whatever the table's storage.
    smart_ptr<I_KeyValue> CreateKeyValue(const String& name, u32 flags);
    void DropKeyValue(smart_ptr<I_KeyValue> keyValue);
    void DropAllKeyValues();
    // 0 when the persistent ids are used up.
    u32 GetNextKeyValueID(bool temporary);
    // ---- links
    u16 get_LinkCount() const;
    smart_ptr<I_Link> get_Link(u16 position) const;
    smart_ptr<I_Link> get_Link(const String& name) const;
    void RegisterLink(I_Link* link);
    void UnRegisterLink(I_Link* link);
    void RegisterLinkName(I_Link* link, const String& newName);
    void UnRegisterAllLinks();
    // ---- name, kind, index figures
    void put_Name(const String& name);
    bool get_IsSystem() const;
    bool get_IsTemporary() const override;
    u32 get_IndexedFieldCount() const;
    u64 get_IndexesSize() const;

  private:
    // Storage open, not read-only, the key in use.
    void CheckWriteEntry() const;
    // Names of tables and key-values: 1 to 128 units, the first a letter, a digit or "_".
    static bool IsGoodObjectName(const String& name);
    // A unique field's index already holding the buffer's value refuses the insert before any write.
    void CheckUniqueIndexesAccept() const;
    void FireTrigger(u16 event, u16 time, bool rowLevel, REC_ID r, i32 flag);
    bool HasTrigger(u16 event, u16 time, bool rowLevel) const;
    void LoadTriggerFields(I_Trigger* trigger, REC_ID r);
    REC_ID DeleteRecordInternal(REC_ID r);
    REC_ID DoDeleteRecord(REC_ID r);
    void DeleteRecordsFast(const I_Set* set);
    void DeleteEveryRecord(const I_Set& records);
    void UpdateOneRecord(REC_ID r, PositionList& changed, bool& first, PositionList& affected, bool checks);
    void CheckRecordUpdate(REC_ID r, const PositionList& changed, const PositionList& affected);
    void WriteChangedFields(REC_ID r, const PositionList& changed);
    void UpdateRecordsOneByOne(const I_Set& records, PositionList& changed);
    void UpdateRecordsByFormula(const I_Set& records, const PositionList& changed);
    void RecalcCalculatedFields(REC_ID r, const PositionList* changed);
    void NotifyLinksOfUpdate(REC_ID r);
    void CutLockFile();
    void FtsAfterChange(REC_ID r, u32 kind);
    // Record indexing over a list of user positions (null: every field).
    void IndexRecordAt(REC_ID r, const PositionList* fields, u32 mode);
    void UnindexRecordAt(REC_ID r, const PositionList* fields, u32 mode);
    PositionList AffectedConstraintsOf(const PositionList& fields) const;
    PositionList ConstraintFieldsOf(const PositionList& constraints) const;
    smart_ptr<I_Set> LiveRecordsOf(const I_Set* set) const;

    smart_ptr<ArrayOfSmartPtrs<I_KeyValue>> mKeyValues;
    u32 mNextKeyValueID = 1;
    u32 mNextTempKeyValueID = 0xFFFFFFFF;
    smart_ptr<ArrayOfSmartPtrs<I_Link>> mLinks;
    // Link name to link (borrowed: the list holds them).
    std::vector<std::pair<String, I_Link*>> mLinkNames;
    // End of record writes, key-values, links, figures

  public:
  private:
    // The first (or last) live record becomes current; none leaves the table on no record.
    bool EdgeRecordEx(bool last, const ArrayOfFields* fields);
    void CutFieldsLoose();
    void ThrowIfBadFieldName(const String& name) const;
    bool DiskWritesChecked() const;
    RecordLocks& Locks();
    std::unique_ptr<LockConflict> Conflict(const LockFailure* failure);
    void CheckFormulaRecordLocks() const;
    // Every refusal of a drop, before anything changes.
    void CheckFieldDroppable(I_Field* field) const;
    void CheckFieldConstraintsAllowDrop(I_Field* field) const;
    void DropFieldConstraints(I_Field* field);
    // The user position's field constraint set goes with its field; the maps follow.
    void AddFieldConstraintSet();
    void RemoveFieldConstraintSet(u16 userPosition);
    // Table storage, record buffer and system fields of the storage kind (none for kind 0).
    void SetUpStorage(u32 kind, u32 storageType, u32 storageKind);
    smart_ptr<I_SchemaStorable> CreateFieldFromSchema(u32 itemId);
    // The schema owner counts a change that writes no row.
    void CountSchemaChange() const;
    I_Schema* SchemaOwner() const;

    mutable std::atomic<u32> mRefCount{0};
    smart_ptr<I_TableStorage> mStorage;
    smart_ptr<I_Record> mRecord;
    std::unique_ptr<RecordLocks> mLocks;
    Table* mLockBaseTable = nullptr;
    I_Database* mDatabase;
    u32 mKind;
    u16 mSystemFieldState = 0;
    smart_ptr<ArrayOfFields> mMethodFields;
    String mName;
    u32 mID;
    u8 mForceRead = 0;
    u8 mIndexChanges = 1;
    std::unordered_map<u64, smart_ptr<REC_ID_Value>> mClientLastRecords;
    u64 mCurrentClient = 0;
    smart_ptr<REC_ID_Value> mCurrentClientLastRecord;
    u16 mNextFieldID = 1;
    // One set per user field position: the constraint positions that use the field.
    smart_ptr<ArrayOfSmartPtrs<BitSet>> mFieldConstraintSets;
    i32 mIndirectTableCount = 0;
    Table_Statistics mStatistics;
    u8 mFtsUpdateMode = 0;
    bool mFtsUpdating = false;
    bool mCreatedOnLoad = false;

    // Constraints, compound indexes, sorting, triggers
  public:
    // ---- constraints (no lock: callers hold the engine lock)
    // ---- I_Constrainable (351)
    u16 get_ConstraintCount() const override { return static_cast<u16>(mConstraints.size()); }
    smart_ptr<I_Constraint> get_Constraint(const String& name) const override;
    // 1-based; null for 0 or past the end.
    smart_ptr<I_Constraint> get_Constraint(u16 position) const override;
    void put_SuspendStoring(bool suspend) override { mStoreNewConstraints = !suspend; }
    // Checks the stored records against a newly added constraint (taking it back out when they
    // violate it) and persists it.
    void ActivateConstraint(I_Constraint* constraint) override;
    // Names (when unnamed) and places a new constraint, the list sorted by kind.
    void AddConstraint(I_Constraint* constraint) override;
    void DropConstraint(I_Constraint* constraint) override;
    void DropConstraint(const String& name) override;
    void RebuildConstraintMaps() override;
    void put_ConstraintMapsAlways(bool always) { mConstraintMapsAlways = always; }
    smart_ptr<I_Constraint> get_PrimaryKey() const;
    // Through the constraint factory, then activated.
    smart_ptr<I_Constraint> CreateConstraint(const String& name, u32 kind, bool temporary,
                                             smart_ptr<I_PropertyContainer> properties);
    bool get_IsConstraintNameFree(const String& name) const;
    bool get_FieldHasConstraints(u16 userPosition) const;
    REC_ID FindConstraintConflict();
    // Constraint positions using any of the user field positions; null when none.
    smart_ptr<BitSet> get_AffectedConstraints(const I_Set* fieldPositions) const;
    // User field positions used by any of the constraint positions; null for an empty set.
    smart_ptr<BitSet> get_ConstraintFields(const I_Set* constraintPositions) const;
    // Every constraint, then every link of the table, may refuse the deletion (0: current record).
    void CheckDeletion(REC_ID r);
    // A constraint from its system-table row (kind 148, level 149, text 150, field id 151) through
    // the constraint factory; null for a foreign key (it comes with its link) or a missing field.
    smart_ptr<I_Constraint> LoadConstraint(u32 rowId, const String& name);
    // User positions of the constraint at position (from 1), in field order.
    const std::vector<u16>* get_ConstraintFieldSet(u16 position) const;
    const BitSet* get_FieldConstraintSet(u16 userPosition) const;

    // ---- compound indexes
    Index_Imp* CreateIndex(const String& name, const std::vector<I_Field*>& fields, bool unique);
    void DropIndex(Index_Imp* index);
    void RemoveIndex(Index_Imp* index);
    u32 get_IndexCount() const { return static_cast<u32>(mCompoundIndexes.size()); }
    // 1-based; null outside the list.
    Index_Imp* get_Index(u32 position) const;
    void DropAllCompoundIndexes();
    void CheckConstraintName(const String& name) const;
    void ReindexCompoundIndexes();
    void ReindexCompoundIndex(Index_Imp* index);
    void DropCompoundIndexFiles();
    void DropCompoundIndexFile(Index_Imp* index);
    Index_Imp* FindIndexForFields(I_Field* field) const;
    // Schema loading: name, unique flag and the field names joined by ",".
    Index_Imp* LoadCompoundIndex(const String& name, bool unique, const String& fieldNames);
    const BitSet* get_TouchedCompoundIndexes() const { return mTouchedCompoundIndexes.get(); }
    void ClearTouchedCompoundIndexes();

    // ---- record indexing (mode 1: stored values, 0: the record buffer's)
    void IndexRecord(REC_ID r, const I_Set* changed, u32 mode);
    void UnindexRecord(REC_ID r, const I_Set* changed, u32 mode);
    void UnindexRecordsInCompoundIndexes(const I_Set* records);
    void MarkCompoundIndexesOfField(I_Field* field);

    // ---- sorting
    smart_ptr<I_RowSet> Sort(smart_ptr<I_Set> records, I_Field* field, bool ascending);
    virtual smart_ptr<I_RowSet> Sort(smart_ptr<I_Set> records, SortOrder* order);
    virtual smart_ptr<I_RowSet> SortRecords(smart_ptr<I_Set> records, SortOrder* order, bool option);

    // ---- triggers: twelve slots by event, timing and level
    void CheckTriggerFree(I_Trigger* trigger) const;
    void RegisterTrigger(I_Trigger* trigger);
    void UnregisterTrigger(I_Trigger* trigger);
    // event 1 insert, 2 delete, 4 update; timing 1 before, 2 after.
    smart_ptr<I_Trigger> get_Trigger(u16 event, u16 timing, bool rowLevel) const;
    u32 get_TriggerCount() const;
    void EnableTriggers(bool on);

  private:
    void RemoveConstraintAt(u16 position);
    void RemoveConstraintFromMaps(u16 position);
    void AppendCompoundIndex(smart_ptr<Index_Imp> index);
    void RemakeTouchedSet();
    // Each compound index's file number equals its list position.
    void RenumberCompoundIndexFiles(u32 from);
    smart_ptr<Index_Imp> MakeCompoundIndex(const String& name, const std::vector<I_Field*>& fields, bool unique,
                                                u32 number, bool temporary);
    void AddToFieldIndex(I_Field* field, REC_ID r, u32 mode, bool remove);
    void AddToCompoundIndex(Index_Imp* index, REC_ID r, u32 mode, bool remove);
    static int TriggerSlot(u16 event, u16 timing, bool rowLevel);

    std::vector<smart_ptr<I_Constraint>> mConstraints;
    // Per constraint position: the user field positions it uses.
    std::vector<std::vector<u16>> mConstraintFieldSets;
    bool mStoreNewConstraints = true;
    bool mConstraintMapsAlways = false;
    std::vector<smart_ptr<Index_Imp>> mCompoundIndexes;
    smart_ptr<BitSet> mTouchedCompoundIndexes;
    I_Trigger* mTriggers[12] = {};
    // end of constraints, compound indexes, sorting, triggers

    // Upkeep and diagnose (TableUpkeep.cpp, TableDiagnose.cpp)
  public:
    // An empty set with room for get_PhysicalRecordCount records.
    smart_ptr<BitSet> SelectNoneRecords() const override;
    // Under the engine lock: InvertSelectionEx without explain step.
    smart_ptr<I_Set> InvertSelection(const I_Set* set);
    // Every live record but those of the set (every live record for null); a new set.
    smart_ptr<I_Set> InvertSelectionEx(const I_Set* set, Node_Explain* explain);
    void Compact();
    void Defragment();
    // Without an open database, or without the key, it warns and rebuilds nothing.
    void Reindex();
    void Repair() { RepairEx(false); }
    // Nothing when skip is true, or when the database storage does not diagnose clean.
    void RepairEx(bool skip);
    // The repair itself (record count, fields, links), for a caller that has checked the storage.
    void RepairContent();
    // The database goes: the table lets its storage and its fields' storages go.
    void OnDatabaseDestroy();
    // Report to a text file at the location (none: silent, stops at the first problem).
    bool Diagnose(smart_ptr<I_Location> location, u32 level);
    bool Diagnose(I_OStream* stream, u32 level);
    bool DiagnoseToFile(smart_ptr<I_Location> location, u32 level, Node_Explain* explain);
    bool DiagnoseToStream(I_OStream* stream, u32 level, Node_Explain* explain);
    // The checks alone: without a stream they write nothing.
    bool DiagnoseHeader(I_OStream* stream = nullptr, u32 level = 0, Node_Explain* explain = nullptr);
    bool DiagnoseLinks(I_OStream* stream = nullptr, u32 level = 0);
    bool DiagnoseIndexes(I_OStream* stream = nullptr, u32 level = 0, Node_Explain* explain = nullptr);

    // Converting a field (TableConvertField.cpp), under the engine lock. The field standing in the
    // table afterwards: the new object, the given one (RecID, OID), or null for a type without a field
    // class. Every refusal comes before the first change and a failure leaves the table as it was.
    virtual smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, u32 type, u16 flags,
                                            smart_ptr<I_PropertyContainer> options);

    // Dump, load, import and export (TableDump.cpp); each under the engine lock.
    // The database's table dump with the arguments unchanged.
    void Dump(smart_ptr<I_Location> location, u8 dumpType, i32 dumpData, bool formatted, i32 lineEnds,
              const char* encoding);
    // Triggers off while the database loads the dump; on again also when the load fails.
    void LoadDump(smart_ptr<I_Location> location, u8 dumpType, const char* encoding);
    // The number of exported records.
    u32 Export(u32 format, smart_ptr<I_Location> location, smart_ptr<I_PropertyContainer> options);
    // A missing location fails before anything changes. The importer's warnings and output lines land
    // in the result (as its kind asks); records imported before a failure stay.
    smart_ptr<ImportResult> Import(u16 resultKind, u32 format, smart_ptr<I_Location> location,
                                   smart_ptr<I_PropertyContainer> options, u32 maxRecords);
    // The count of the result-kind-0 import.
    u32 Import(u32 format, smart_ptr<I_Location> location, smart_ptr<I_PropertyContainer> options, u32 maxRecords);

  private:
    // A value of the field outside the enumeration of the "EnumType" option refuses (0x62509).
    void CheckEnumConversion(Field_Imp& field, I_PropertyContainer* options) const;
    bool DiagnoseFieldIndex(Field_Imp* field, u32 n, I_OStream* stream, u32 level, Node_Explain* explain);
    bool DiagnoseCompoundIndexes(I_OStream* stream, u32 level, Node_Explain* explain);
    // End of upkeep and diagnose
};

// The maker the database's table seam calls (installed with InstallTableMaker).
smart_ptr<I_Table> MakeTable(const struct TableMakeRequest& request);
void InstallTableMaker();
// The fields' constraint hooks and the primary-key reader answer from the tables' constraints.
void InstallTableConstraintHooks();
// Links register with tables, tell them of renames and delete their records through the tables.
void InstallTableLinkHooks();
// A parallel diagnose runs the tables' header, link and index checks.
void InstallTableChecks();
// The database's upkeep reaches each table's and key-value store's own (diagnose, compact,
// defragment, reindex, repair).
void InstallObjectUpkeep();

}  // namespace brik
