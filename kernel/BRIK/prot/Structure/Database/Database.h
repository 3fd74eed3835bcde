// The database object: the root of one database in the kernel. It owns the storage, the page
// caches its files use, every schema collection with its name index, the identifier counters
// and the statistics. Collections and counters are plain data under the engine lock; the
// statistics counters are atomic.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_IndexStyle.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_RollbackJournal.h"
#include "RollbackJournal/RollbackJournal.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Sequence.h"
#include "Interfaces/I_StoredProcedure.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_View.h"
#include "Interfaces/SharedEnums.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Records/ForeignPlugin.h"
#include "Services/HashMap/HashMap.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Services/Statistics/Statistics.h"
#include "Structure/Fields/Encryptable_Imp.h"
#include "Structure/Tables/Aggregate.h"
#include "Structure/Tables/SchemaStorable_Impl.h"
#include "Structure/Tables/SysTables/Schema_OnSysTables.h"
#include "Structure_Storage/DbStorage/I_DatabaseStorage.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

class Cache;
class Node_Explain;
struct I_RollbackJournal;

// The format version this kernel writes.
inline constexpr u16 kDatabaseFormatVersion = 800;

// Counter indexes of Db_Statistics that the database's own operations bump.
namespace dbstat {
inline constexpr unsigned int kIndexStyleCreated = 0;
inline constexpr unsigned int kKeyValueCreated = 1;
inline constexpr unsigned int kLinkCreated = 2;
inline constexpr unsigned int kPermanentTableCreated = 4;
inline constexpr unsigned int kSystemTableCreated = 5;
inline constexpr unsigned int kTemporaryTableCreated = 6;
inline constexpr unsigned int kViewCreated = 8;
inline constexpr unsigned int kTypeCreated = 9;
inline constexpr unsigned int kAggregateCreated = 10;
inline constexpr unsigned int kIndexStyleDropped = 11;
inline constexpr unsigned int kKeyValueDropped = 12;
inline constexpr unsigned int kLinkDropped = 13;
inline constexpr unsigned int kPermanentTableDropped = 15;
inline constexpr unsigned int kSystemTableDropped = 16;
inline constexpr unsigned int kTemporaryTableDropped = 17;
inline constexpr unsigned int kViewDropped = 19;
inline constexpr unsigned int kTypeDropped = 20;
inline constexpr unsigned int kAggregateDropped = 21;
inline constexpr unsigned int kFlush = 23;
}  // namespace dbstat

// Schema properties of the database's own item.
inline constexpr i32 kPropIdentsCaseSensitive = 46;
inline constexpr i32 kPropDbKeyDelimiter = 57;
inline constexpr i32 kPropDbID = 55;
inline constexpr i32 kPropDbIsEncrypted = 39;
inline constexpr i32 kPropDbEncryptedExample = 40;
inline constexpr i32 kPropDbSchemaChangesCounter = 56;

// Dump kinds of DumpTable.
inline constexpr u32 kDumpSql = 1;
inline constexpr u32 kDumpXml = 2;

// The XML writer and reader of single tables; until the dump subsystem installs them they raise
// xFeatureError 0xA000.
using TableDumpWriter = void (*)(I_Table* table, I_File* file, u32 data, bool formatted, u32 lineStyle,
                                 const char* encoding);
using TableDumpReader = void (*)(I_Table* table, I_File* file, const char* encoding);
void SetTableXmlDumper(TableDumpWriter writer, TableDumpReader reader);

// An ordered list of counted members with an optional name index over the same objects.
template <class T>
struct DbCollection {
    explicit DbCollection(u32 room) : items(new ArrayOfSmartPtrs<smart_ptr<T>>(room)) {}
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<T>>> items;
    HashMap names;

    u32 Count() const { return items->get_Count(); }
    // 1-based; null outside the list.
    T* At(u32 index) const { return index >= 1 && index <= Count() ? (*items)[index - 1] : nullptr; }
    T* Find(const String& name) const {
        return name.isEmpty() ? nullptr : static_cast<T*>(names.Find(name));
    }
};

class Database_imp : public I_Database,
                     public I_DatabaseEx,
                     public Localizable_Imp,
                     public Encryptable_Imp,
                     public I_SchemaStorable_Impl,
                     public ForeignPlugin_imp,
                     public noncopyable {
    BRIK_INTERFACE_TABLE_BEGIN(Database_imp)
    BRIK_INTERFACE(I_Database, iid::I_Database)
    BRIK_INTERFACE(I_DatabaseEx, iid::I_DatabaseEx)
    BRIK_INTERFACE(I_Encryptable, iid::I_Encryptable)
    BRIK_INTERFACE(I_EncryptableEx, iid::I_EncryptableEx)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Storage type 0 counts as disk. With ownCaches the database makes four caches sized as the
    // process-wide ones (which must exist: the kernel is started).
    Database_imp(EStorageType storage, bool ownCaches);
    ~Database_imp() override;

    // ---- I_Database (the operations other subsystems appended first)
    smart_ptr<I_Type> CreateType(const String& name, u32 category) override;
    void DropType(smart_ptr<I_Type> type) override;
    DTFormat* get_DTFormat() override { return &mDateTimeFormat; }
    String get_Name() const override;
    smart_ptr<I_Location> get_Location() const override;
    bool get_IsOpen() const override;
    bool get_IsRemote() const override { return mIsRemote; }
    u16 get_TypeCount() const override;
    smart_ptr<I_Type> get_Type(u16 index) const override;
    ArrayOfTables* get_Tables() const override { return mTables.items.get(); }
    ArrayOfLinks* get_Links() const override { return mLinks.items.get(); }
    ArrayOfKeyValues* get_KeyValues() const override { return mKeyValues.get(); }
    ArrayOfIndexStyles* get_IndexStyles() const override { return mIndexStyles.get(); }
    bool HasIndexNamed(const String& name) const override;
    // The identifier a new index takes: persistent ones count up, temporary ones down.
    u32 get_DefaultIndexStyle(bool temporary) const override;
    // The name with "_" and the number, the number appended again while an index has the name.
    String MakeUniqueIndexName(const String& name, u32 style) const override;
    void RegisterIndex(I_Storage* index) override { AddIndex(index); }
    void UnregisterIndex(I_Storage* index) override { RemoveIndex(index); }
    smart_ptr<I_Type> get_Type(const String& name) const override;
    smart_ptr<I_Sequence> get_Sequence(const String& name) const override;
    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const override;
    void OnSequenceRenamed(I_Sequence* sequence, const String& newName) override;
    void OnStoredProcedureRenamed(I_StoredProcedure* procedure, const String& newName) override;

    // ---- I_Database (this object's own operations)
    u32 get_IndexCount() const override;
    u32 get_IndexStyleCount() const override;
    u32 get_KeyValueCount() const override;
    u32 get_LinkCount() const override;
    u32 get_TableCount() const override;
    char16_t get_KeyDelimiter() const override { return mKeyDelimiter; }
    void put_KeyDelimiter(char16_t delimiter) override;
    u32 GetNextIndStyleID(bool temporary) override;
    smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(u32 index) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(u32 id) const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;
    smart_ptr<I_Link> get_Link(u32 index) const override;
    smart_ptr<I_Table> get_Table(const String& name) const override;
    smart_ptr<I_Table> get_Table(u32 index) const override;
    smart_ptr<I_Table> GetTableByID(u32 id) const override;
    smart_ptr<I_Type> GetTypeByID(u32 id) const override;
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override;
    void DropIndexStyle(I_IndexStyle* style) override;

    // ---- I_DatabaseEx
    I_DatabaseStorage* get_Storage() const override { return mStorage.get(); }
    Cache* get_MainCache() const override { return mOwnCaches ? mCaches[0].get() : nullptr; }
    Cache* get_Cache2() const override { return mOwnCaches ? mCaches[1].get() : nullptr; }
    Cache* get_Cache3() const override { return mOwnCaches ? mCaches[2].get() : nullptr; }
    Cache* get_Cache4() const override { return mOwnCaches ? mCaches[3].get() : nullptr; }
    u32 GetNextTableID(bool temporary) override;
    u32 PeekNextTableID(bool temporary) const override;
    u32 GetNextFileID(bool temporary) override { return NextID(kFileCounter, temporary); }
    I_Table* GetTableAt(u32 index) const override;
    I_Table* FindTable(const String& name) const override;
    smart_ptr<I_Table> MakeNewTable(const String& name, u32 kind, u32 storage, u32 structure) override;
    bool get_IdentsCaseSensitive() const override { return mIdentsCaseSensitive; }
    void put_IdentsCaseSensitive(bool sensitive) override;
    smart_ptr<I_Schema> get_Schema() const override { return I_SchemaStorable_Impl::get_Schema(); }
    // This database's own functions and aggregates (stored, extension and script functions).
    FunctionRegistry* get_FunctionRegistry() override { return &mFunctionRegistry; }
    FunctionRegistry* get_AggregateRegistry() override { return &mAggregateRegistry; }
    std::vector<std::string> GetLoadedExtensions() const override { return mLoadedExtensions; }
    void AddLoadedExtension(const std::string& path) override { mLoadedExtensions.push_back(path); }

    // ---- the rest of the object, in its slot order
    const String& get_UUID() const { return mUUID; }
    Db_Statistics& get_Statistics() { return mStatistics; }
    const Db_Statistics& get_Statistics() const { return mStatistics; }
    // With a new reference.
    smart_ptr<I_DatabaseStorage> get_StorageRef() const { return mStorage; }
    bool get_Switch2() const { return mSwitch2; }
    void put_Switch2(bool value) { mSwitch2 = value; }
    bool get_DiagnoseInParallel() const { return mDiagnoseInParallel; }
    void put_DiagnoseInParallel(bool value) { mDiagnoseInParallel = value; }
    bool get_OwnCaches() const { return mOwnCaches; }
    // The cache of that rank (1-4) this database's volumes use: its own or the process's.
    Cache* get_UsedCache(u32 rank) const;
    // A scratch word and list that other subsystems reach by address.
    u64* get_CounterWord() { return &mCounterWord; }
    std::vector<void*>* get_SmallList() { return &mSmallList; }

    // Counts without the engine lock.
    u32 get_SequenceCount() const override { return mSequences.Count(); }
    u32 get_ProcedureCount() const override { return mProcedures.Count(); }
    u32 get_TriggerCount() const override { return mTriggers.Count(); }
    u32 get_ViewCount() const override { return mViews.Count(); }
    u32 get_BuiltInTypeCount() const { return mBuiltInTypeCount; }

    // Indexes: 1-based after the system tables' indexes; borrowed, no engine lock.
    I_Storage* get_Index(u32 index) const;
    I_Storage* get_Index(const String& name) const;
    const std::vector<I_Storage*>& get_Indexes() const { return mIndexes; }
    void AddIndex(I_Storage* index);
    void RemoveIndex(I_Storage* index);

    // Registration in the collections (callers hold the engine lock and have checked the name).
    void RegisterKeyValue(I_KeyValue* keyValue);
    void UnregisterKeyValue(I_KeyValue* keyValue);
    void RegisterLink(I_Link* link);
    void UnregisterLink(I_Link* link);
    bool RenameTableInMap(I_Table* table, const String& newName);
    void RenameLink(I_Link* link, const String& oldName, const String& newName);
    void RenameView(I_View* view, const String& oldName, const String& newName);
    void RenameType(I_Type* type, const String& newName);
    void RegisterSequence(I_Sequence* sequence);
    smart_ptr<I_Sequence> get_Sequence(u32 index) const override;
    smart_ptr<I_Sequence> GetSequenceByID(u32 id) const;
    void AddStoredProcedure(I_StoredProcedure* procedure);
    smart_ptr<I_StoredProcedure> get_StoredProcedure(u32 index) const override;
    smart_ptr<I_StoredProcedure> GetStoredProcedureByID(u32 id) const;
    // With a new reference.
    smart_ptr<ArrayOfTables> get_TablesRef() const { return mTables.items; }
    smart_ptr<ArrayOfTables> get_SystemTables() const { return mSystemTables; }
    void AddTableName(I_Table* table);
    void AddTrigger(I_Trigger* trigger);
    smart_ptr<I_Trigger> get_Trigger(const String& name) const override;
    smart_ptr<I_Trigger> get_Trigger(u32 index) const override;
    void AddType(I_Type* type);
    // The type is one of this database's.
    bool HoldsType(const I_Type* type) const;
    // ERR_TYPE_NAME_NOT_UNIQUE when a type has the name.
    void CheckNewTypeName(const String& name) const;
    void RegisterView(I_View* view);
    smart_ptr<I_View> get_View(const String& name) const override;
    smart_ptr<I_View> get_View(u32 index) const override;
    // User-defined aggregates are known by name only until their objects exist.
    bool HasAggregateNamed(const String& name) const override;
    void RegisterAggregateName(const String& name, void* aggregate);
    // Forgets the client's last record id, lets each table and sequence forget the client and
    // drops the "#" tables that belong to the calling thread's client (callers hold the lock).
    void OnClientDestroy(u64 clientId) override;

    // Identifier generators: persistent from 1, temporary from 0xFFFFFFFF down.
    u32 GetNextKeyValueID(bool temporary) { return NextID(kKeyValueCounter, temporary); }
    u32 GetNextLinkID(bool temporary) { return NextID(kLinkCounter, temporary); }
    u32 GetNextTriggerID() { return NextID(kTriggerCounter, false); }
    u32 GetNextTypeID() { return NextID(kTypeCounter, false); }
    u32 GetNextViewID() { return NextID(kViewCounter, false); }
    u32 GetNextSequenceID(bool temporary) { return NextID(kSequenceCounter, temporary); }
    u32 GetNextProcedureID() { return NextID(kProcedureCounter, false); }
    u32 GetNextAggregateID() { return NextID(kAggregateCounter, false); }
    // Every counter back to its start value (Create and CreateSystemObjects).
    void ResetIDCounters();

    // A blank table for the schema loader: no name, no id, in the table list.
    smart_ptr<I_Table> MakeNewEmptyTable();

    // Kind 1 leaves an empty file; kind 2 writes XML through the dump writer; any other kind
    // raises ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT after the file is made.
    virtual void DumpTable(I_Table* table, I_Location* location, u32 kind, u32 data, bool formatted,
                           u32 lineStyle, const char* encoding);
    virtual void LoadTableDump(I_Table* table, I_Location* location, u32 kind, const char* encoding);
    // Raises the error of the first pair of names the case rule would make equal.
    void CheckNamesForCaseChange(bool caseSensitive) const;

    // The schema holder: until it is set, new tables are system tables.
    void put_Schema(smart_ptr<I_Schema> schema) override { I_SchemaStorable_Impl::put_Schema(schema); }

    // ---- life cycle (DatabaseLifeCycle.cpp)
    // Makes the schema store and the two system tables (does nothing once they exist).
    void CreateSystemObjects();
    void Create() override;
    void Open() override { OpenDatabase(); }
    void OpenDatabase();
    void Close() override;
    void Flush() override;
    void ThrowOut() override;
    bool CheckRollback() override;
    // Declared (static) objects stay; loaded ones leave memory.
    void ForgetDynamicObjects();
    // With a new reference; null while no journal is kept.
    smart_ptr<I_RollbackJournal> get_Journal() const { return smart_ptr<I_RollbackJournal>(mJournal.get()); }
    bool get_RolledBack() const { return mRolledBack; }
    // The database's own item exists in the opened system tables.
    bool get_IsStored() const { return mIsStored; }
    // Declared in code (true until Open loads the schema; again after Close).
    bool get_IsStatic() const { return mIsStatic; }
    void put_IsStatic(bool value) { mIsStatic = value; }

    // ---- the schema store's side (DatabaseSchema.cpp)
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;
    // Index styles, tables and links from their items; the counters pass every stored id.
    void LoadChildren() override;
    smart_ptr<I_SchemaStorable> CreateChild(i32 kind, u32 itemId) override;
    // The link an item of kind 4 stands for: an object-pointer field's own link; binary links and
    // foreign keys are not available yet (0xA000, the item is skipped).
    smart_ptr<I_SchemaStorable> RestoreLinkFromItem(u32 itemId);
    smart_ptr<I_SchemaStorable> RestoreBinaryLinkFromItem(u32 itemId, I_Table* left, bool ordered);
    // A table read from its item enters the name index.
    void OnTableLoaded(I_Table* table);

    // ---- properties (DatabaseProperties.cpp)
    u16 get_SchemaVersion() const override;
    void put_SchemaVersion(u16 version) override;
    bool get_BigEndian() const override;
    void put_BigEndian(bool bigEndian) override;
    bool get_Exists() const override;
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    void put_Location(smart_ptr<I_Location> location) override;
    u16 get_Mode() const override;
    void put_Mode(u16 mode) override;
    u32 get_SegmentSize() const override;
    void put_SegmentSize(u32 size) override;
    u64 get_Size() const override;
    bool get_Journaled() const override;
    void put_Journaled(bool journaled) override;
    smart_ptr<I_Location> get_JournalFolder() const override;
    void put_JournalFolder(smart_ptr<I_Location> folder) override;
    u32 get_DateFormat() const;
    void put_DateFormat(u32 format);
    char16_t get_DateSep() const;
    void put_DateSep(char16_t separator);
    char16_t get_TimeSep() const;
    void put_TimeSep(char16_t separator);
    u16 get_CenturyBound() const;
    void put_CenturyBound(u16 bound);
    u32 get_Century1() const;
    void put_Century1(u32 century);
    u32 get_Century2() const;
    void put_Century2(u32 century);
    // The current client's last inserted record id (switching to the calling client first).
    u64 get_LastInserted_RecID();
    // Callers hold the engine lock.
    void put_LastInserted_RecID(u64 recId);
    // Without a schema 0; counted: the changes since the schema was loaded; else the stored counter.
    u64 get_SchemaStamp(bool counted) const;

    // ---- collections (DatabaseCollections.cpp)
    smart_ptr<I_Table> CreateTable(const String& name, u32 kind, u32 storage, u32 structure) override;
    void DropTable(smart_ptr<I_Table> table) override;
    // Links are made by kind from their properties: not available until the link kinds exist.
    smart_ptr<I_Link> CreateLink(const String& name, u32 kind, I_PropertyContainer* properties, bool temporary,
                                 u32 flag);
    // A link just made: its storage created, stored in the system tables when persistent (else a
    // schema change noted); ForgetNewLink undoes the registration and the files after a failure.
    void StoreNewLink(I_Link* link, ELinkKind kind, bool temporary);
    void ForgetNewLink(I_Link* link);
    void DropLink(I_Link* link) override;
    // No engine lock (the caller holds it). The name (empty: "Sequence_<id>"), the range and the
    // start are checked before anything changes; an open database registers it and stores a
    // persistent one.
    smart_ptr<I_Sequence> CreateSequence(const String& name, u32 owner, bool temporary, i64 minimum, i64 maximum,
                                         i64 increment, bool flag, i64 start);
    void DropSequence(I_Sequence* sequence) override;

    // ---- upkeep (DatabaseUpkeep.cpp, DatabaseDiagnose.cpp): begin
    // Flush, then tables, links, key-values and the volume files, each under the engine lock.
    void Compact();
    // Tables, links, then the volume files; key-values untouched, no flush first.
    void Defragment();
    // Only when the storage check passes: every table's repair.
    void Repair();
    // Handed to the storage, which keeps them for the volume files it makes.
    void SetMacTypes(u32 a, u32 b, u32 c, u32 d);
    // Type 2 (XML) only; other types do nothing and make no file.
    void Dump(I_Location* target, u8 type, u32 data, bool formatted, u32 lineStyle, const char* encoding);
    // Always raises ERR_FEATURE_NOT_SUPPORTED "LoadDump for XML dump.".
    void LoadDump(I_Location* dump, I_Location* database, void* result);
    // Triggers are off while loading and on again afterwards, also after a failure.
    void LoadDump(I_Location* dump, I_Location* database, u8 type, const char* encoding);
    // Shows "Reindex database" on the calling thread's session while ReindexAllTables runs.
    void Reindex();
    // Every system table, then every user table, then a flush; a closed database only warns.
    void ReindexAllTables();
    // True when no problem was found. Without a stream the first problem ends the run.
    bool DiagnoseDatabase(I_OStream* stream, u32 level, Node_Explain* explain);
    bool DiagnoseToStream(I_OStream* stream, u32 level, Node_Explain* explain = nullptr);
    // A report file at the location (created or opened); without one, no report.
    bool DiagnoseToLocation(I_Location* location, u32 level, Node_Explain* explain = nullptr);
    // Structure encryption (DatabaseEncryption.cpp): the two system tables under a key of their own.
    bool get_IsStructureEncrypted() const override;
    void UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) override;
    void EncryptStructure(smart_ptr<EncryptionKey> key) override;
    void DecryptStructure(smart_ptr<EncryptionKey> key) override;
    // Flushes first; a failure part-way drops the rewrite and leaves the database closed.
    void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override;
    void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) override;
    void EncryptStructureWith(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;

    // Open, else 0xA000 "Encrypt/Decrypt closed database"; writable, else ERR_DB_READ_ONLY.
    void CheckStructureChangeable() const;
    // 0x61502 unless the key's check text equals the structure encryptor's.
    void CheckStructureKey(const smart_ptr<EncryptionKey>& key) const;
    // Flush, then the two system tables under the new pair (none: plain), the header, the schema.
    void RewriteStructure(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);
    // The header fields of the structure key and the schema holder's pair.
    void StoreStructureKeyState();
    // A failed rewrite: nothing more is written and the database closes.
    void AbandonStructureRewrite();

    // The flush the upkeep runs (Compact, ReindexAllTables, LoadDump).
    void FlushForUpkeep();
    // ---- upkeep: end

    // ---- cloning (DatabaseClone.cpp): begin
    // Under the engine lock: the source opened when closed, a new target made at the location
    // (NewCloneTarget) and cloned into; the new target and a source opened here are closed at the end.
    void CloneDB(smart_ptr<I_Location> target, bool copyData) override;
    // Under the engine lock: source and target opened when closed and cloned; either null does nothing.
    void CloneDB(smart_ptr<I_Database> target, bool copyData) override;
    // The new database of a clone at the location, with the source's segment size, mode and storage
    // encoding (a big-endian encoding, ending in "BE", is not carried over), created on disk.
    static smart_ptr<I_Database> NewCloneTarget(Database_imp* source, smart_ptr<I_Location> location);
    // A view of the database: name checked (0x88502 when taken), registered and, when persistent,
    // stored while the schema is open.
    smart_ptr<I_View> CreateView(const String& name, const String& text, smart_ptr<I_Unknown> query,
                                 smart_ptr<ArrayOfClasses<String>> columnNames, bool temporary);
    // ---- cloning: end

    // ---- the mixins' slots the object answers
    bool get_NeedSwap() const override;
    bool get_IsPersistent() const override { return true; }
    u32 GetEncryptionPropertyID(u32 which) const override { return which == 0 ? 39u : which == 1 ? 40u : 0u; }
    smart_ptr<I_Encryptor> get_StructureEncryptor() const override { return mStructureEncryptor; }
    smart_ptr<I_Encryptor> get_StructureDecryptor() const override { return mStructureCheckEncryptor; }

    // ==== key-values of the database (DatabaseKeyValues.cpp) ====
    // Options: Compressed 2, Temporary 4, RAM 8. The text form reads decimal type codes ("9, 20").
    smart_ptr<I_KeyValue> CreateKeyValue(const String& name, u32 options);
    smart_ptr<I_KeyValue> CreateKeyValue(const String& name, const String& keyStructure, u32 options);
    smart_ptr<I_KeyValue> CreateKeyValue(const String& name, smart_ptr<ArrayOfSimples<unsigned int>> keyStructure,
                                         u32 options);
    // Checks the name, makes kind 1 (no structure) or kind 2, registers, creates, stores, counts.
    smart_ptr<I_KeyValue> CreateDatabaseKeyValue(const String& name,
                                                 smart_ptr<ArrayOfSimples<unsigned int>> keyStructure, u32 options);
    // Refuses the stores of tables and links (dropped through their owners); null does nothing.
    void DropKeyValue(smart_ptr<I_KeyValue> keyValue);
    smart_ptr<I_KeyValue> get_KeyValue(u32 index) const;
    smart_ptr<I_KeyValue> get_KeyValue(const String& name) const;
    smart_ptr<I_KeyValue> GetKeyValueByID(u32 id) const;
    // The schema loader's maker for an item of kind 20 (a store of kind 1, 2 or 3, registered; the
    // loader then loads and opens it); kinds 4 and 5 belong to tables and links and are refused.
    smart_ptr<I_SchemaStorable> MakeKeyValueFromItem(u32 itemId);
    // After the schema is restored: the key-value counter goes above every stored id of the
    // database's, its tables' and its links' stores.
    void RaiseKeyValueCounterAfterLoad();
    // ==== end of key-values ====
    // ---- schema objects: types, stored procedures, aggregates, triggers (DatabaseSchemaObjects.cpp)
    // Creators and droppers check the name, the writability and the name's use first; the
    // objects join the collections and the schema only while the schema is open.
    smart_ptr<I_StoredProcedure> CreateStoredProcedure(const String& name, const String& body,
                                                       const String& parameters, SP_Language language);
    void DropStoredProcedure(I_StoredProcedure* procedure);
    // The description is shared with the caller.
    smart_ptr<I_UDF_Aggr> CreateUDF_Aggr(const String& name, const String& text,
                                         smart_ptr<UDF_Aggr_Description> description);
    void DropUDF_Aggr(I_UDF_Aggr* aggregate);
    void AddUDF_Aggr(I_UDF_Aggr* aggregate);
    bool RenameUDF_Aggr(I_UDF_Aggr* aggregate, const String& newName);
    u32 get_UDF_AggrCount() const { return mUDF_Aggrs.Count(); }
    smart_ptr<I_UDF_Aggr> get_UDF_Aggr(u32 index) const;
    smart_ptr<I_UDF_Aggr> get_UDF_Aggr(const String& name) const;
    smart_ptr<I_UDF_Aggr> GetUDF_AggrByID(u32 id) const;
    smart_ptr<I_Trigger> GetTriggerByID(u32 id) const;
    // The installed trigger factory makes it (0xA000 without one); table, view and other may be
    // null: the first given is the target, none means the database itself.
    smart_ptr<I_Trigger> CreateTrigger(const String& name, I_Table* table, I_View* view, I_Unknown* other,
                                       bool forEachRow, const String& text, bool enabled, u16 time, u16 events);
    void AttachTrigger(I_Trigger* trigger, I_Table* table, I_View* view, I_Unknown* other);
    void DropTrigger(I_Trigger* trigger);
    // The four database-level slots: after start-up, after log-on, before shut-down, before log-off.
    void CheckDatabaseTrigger(I_Trigger* trigger) const;
    void RegisterDatabaseTrigger(I_Trigger* trigger);
    void UnregisterDatabaseTrigger(I_Trigger* trigger);
    void FireLogOnTrigger();
    void FireLogOffTrigger();
    // The run-time allowed flag of every trigger (Close and dump loading pass false).
    void EnableTriggers(bool allowed);
    // For the database's life cycle: Open fires DB_StartUp and, embedded, DB_LogOn; Close fires
    // DB_Shutdown and, embedded, DB_LogOff.
    void FireOpenTriggers(bool embedded);
    void FireCloseTriggers(bool embedded);
    // For the open: makes the object of a stored item of kind 6, 9, 14, 15 or 21, loads and
    // registers it and moves that kind's id counter past it. Null for another kind, and for a
    // trigger while no trigger factory is installed.
    smart_ptr<I_SchemaStorable> RestoreSchemaObject(i32 kind, u32 itemId);
    // Every stored object of one of those kinds; after the types, their bases.
    void RestoreSchemaObjects(i32 kind);

  private:
    void NotifySchemaChange(u32 action, u32 objectType, const String& name) const;
    // The schema holder exists and is open.
    bool SchemaIsOpen() const;
    void MoveCounterPast(u32 counter, u32 id);
    DbCollection<I_UDF_Aggr> mUDF_Aggrs{4};
    smart_ptr<I_Trigger> mStartUpTrigger;
    smart_ptr<I_Trigger> mLogOnTrigger;
    smart_ptr<I_Trigger> mShutdownTrigger;
    smart_ptr<I_Trigger> mLogOffTrigger;
    // ---- end of schema objects

  protected:
    enum Counter : u32 {
        kIndStyleCounter,
        kFileCounter,
        kKeyValueCounter,
        kLinkCounter,
        kTableCounter,
        kTriggerCounter,
        kTypeCounter,
        kViewCounter,
        kSequenceCounter,
        kProcedureCounter,
        kAggregateCounter,
        kCounterCount
    };
    u32 NextID(Counter counter, bool temporary);
    bool IsRamDatabase() const;
    // Logs "No <kind> with <what> <value> in <database>." under the title when warnings are on.
    void WarnMissing(const char* title, const char* kind, const char* what, const String& value) const;
    // The schema when the database can store its properties (open, not loading), else null.
    smart_ptr<I_Schema> StoringSchema() const;
    // ERR_DB_READ_ONLY when the database is stored and read-only.
    void CheckDatabaseWritable() const;
    void ApplyIdentsCaseSensitive(bool sensitive);
    bool IsLoadingSchema() const;
    // Removes a temporary table from the collections; its last reference frees it.
    void ForgetTemporaryTable(I_Table* table);

    bool mDestroying = false;

    // Life-cycle steps (DatabaseLifeCycle.cpp).
    void ResetToNewObject();
    // Loads the schema (and would convert an older format): 0x51502 above the current version.
    void UpgradeDatabaseFormat();
    // The database's own item and every child kind from the system tables (DatabaseSchema.cpp).
    void LoadSchema();
    // The store learns the byte order and whether this open played the journal back.
    void PrepareStore();
    // The highest id a stored item of the kind holds (0 for none).
    u32 HighestStoredID(i32 kind, i32 idProperty);
    void RegisterBuiltInTypes();
    // A failed open writes nothing: what it changed is dropped and played back from its journal.
    void AbandonFailedOpen();
    void CheckStructureKey();
    // The storage's error state: after a lost write or fsync the database refuses changes.
    void CheckNotFailed() const;
    // Enters the storage's error state after a flush that failed in any other way.
    void MarkFlushFailed();
    void StartOwnJournal();
    void DropJournal();
    void ClearNameMaps();
    // The current client's entry of the last inserted record ids.
    void SwitchToCurrentClient();

  private:
    // Indexes registered before the schema holder exists: those of the system tables.
    u32 mSystemIndexCount = 0;
    // The system tables' indexes, registered while the store creates or opens them.
    std::set<const I_Storage*> mSystemIndexes;
    // The links of the system tables' pointer fields: never counted nor found by position.
    std::set<const I_Link*> mSystemLinks;
    bool mOpeningSystemTables = false;
    smart_ptr<I_DatabaseStorage> mStorage;
    String mUUID;
    DTFormat mDateTimeFormat;
    // Persistent counters in [0][k], temporary ones in [1][k].
    u32 mCounters[2][kCounterCount];
    smart_ptr<ArrayOfTables> mSystemTables;
    DbCollection<I_Table> mTables{8};
    DbCollection<I_Link> mLinks{16};
    DbCollection<I_View> mViews{8};
    DbCollection<I_Trigger> mTriggers{8};
    DbCollection<I_Type> mTypes{9};
    DbCollection<I_StoredProcedure> mProcedures{8};
    std::vector<I_Storage*> mIndexes;
    smart_ptr<ArrayOfIndexStyles> mIndexStyles;
    DbCollection<I_Sequence> mSequences{8};
    smart_ptr<ArrayOfKeyValues> mKeyValues;
    HashMap mKeyValueNames;
    HashMap mAggregateNames;
    FunctionRegistry mFunctionRegistry;
    FunctionRegistry mAggregateRegistry;
    std::vector<std::string> mLoadedExtensions;
    u64 mResultTableCount = 0;
    u32 mBuiltInTypeCount = 0;
    std::vector<void*> mSmallList;
    u64 mCounterWord = 0;
    Db_Statistics mStatistics;
    smart_ptr<I_Encryptor> mStructureEncryptor;
    smart_ptr<I_Encryptor> mStructureCheckEncryptor;
    bool mIsRemote = false;
    std::map<u64, u64> mLastRecIdByClient;
    u64 mCurrentClient = 0;
    u64 mLastRecId = 0;
    bool mIdentsCaseSensitive = false;
    char16_t mKeyDelimiter = u'.';
    bool mSwitch2 = true;
    bool mDiagnoseInParallel = true;
    smart_ptr<I_Location> mJournalFolder;
    smart_ptr<RollbackJournal> mJournal;
    bool mRolledBack = false;
    bool mIsStatic = true;
    bool mIsStored = false;
    // put_Journaled(false) turned journalling off for this session.
    bool mJournalSwitchedOff = false;
    // The schema store over the two system tables (null with a maker of stand-in tables).
    smart_ptr<Schema_OnSysTables> mStore;
    // Objects declared in code (made while the database was static): they outlive a Close.
    std::set<const I_Table*> mStaticTables;
    std::set<const I_Link*> mStaticLinks;
    bool mOwnCaches;
    // Own caches only; the process-wide ones are read from the kernel when asked.
    std::unique_ptr<Cache> mCaches[4];
    bool mOpenedBefore = false;
    u32 mMonitoredState = 0;
    std::set<std::string> mExtensionNames;
};

// The database object made by CreateDatabase: the reference count and the last release under
// the engine lock.
class Database final : public Database_imp {
  public:
    Database(EStorageType storage, bool ownCaches) : Database_imp(storage, ownCaches) {}

    u32 AddRef() const override { return mRefCount.fetch_add(1) + 1; }
    // The last reference destroys the object under the engine lock (unless this thread already
    // holds it or is a diagnose worker).
    u32 Release() const override;
    u32 get_RefsCount() const override { return mRefCount.load(); }

  private:
    mutable std::atomic<u32> mRefCount{0};
};

}  // namespace brik
