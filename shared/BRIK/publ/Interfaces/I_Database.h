// A database as the foundation sees it: it makes and drops schema types and keeps the
// date/time format of its values.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Files/I_File.h"
#include "Files/I_Location.h"
#include "Interfaces/I_Sequence.h"
#include "Interfaces/I_StoredProcedure.h"

namespace brik {

class String;
struct I_Type;
struct I_Table;
struct I_Link;
struct I_KeyValue;
struct I_IndexStyle;
struct I_View;
struct I_Trigger;
struct DTFormat;

using ArrayOfTables = ArrayOfSmartPtrs<smart_ptr<I_Table>>;
using ArrayOfLinks = ArrayOfSmartPtrs<smart_ptr<I_Link>>;
using ArrayOfKeyValues = ArrayOfSmartPtrs<smart_ptr<I_KeyValue>>;
using ArrayOfIndexStyles = ArrayOfSmartPtrs<smart_ptr<I_IndexStyle>>;

// Type categories of CreateType.
inline constexpr u32 kTypeCategoryEnumerated = 11;

struct I_Database : public I_Unknown {
    virtual smart_ptr<I_Type> CreateType(const String& name, u32 category) = 0;
    virtual void DropType(smart_ptr<I_Type> type) = 0;
    // Owned by the database for as long as it exists.
    virtual DTFormat* get_DTFormat() = 0;

    // Used by the registry of open databases. A database that does not provide them yet
    // reports them as not available.
    // The name with its extension ("sales.zdb").
    virtual String get_Name() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Name"); }
    // The database file.
    virtual smart_ptr<I_Location> get_Location() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Location");
    }
    virtual bool get_IsOpen() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_IsOpen"); }
    // A proxy of a database served by another process.
    virtual bool get_IsRemote() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_IsRemote"); }
    virtual void Close() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::Close"); }

    // Used by the live object checks.
    // The types, built-in ones first; get_Type is 1-based.
    virtual u16 get_TypeCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_TypeCount"); }
    virtual smart_ptr<I_Type> get_Type(u16 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Type");
    }
    // The database's own lists in its order, borrowed (null: none).
    virtual ArrayOfTables* get_Tables() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Tables"); }
    virtual ArrayOfLinks* get_Links() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Links"); }
    virtual ArrayOfKeyValues* get_KeyValues() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_KeyValues");
    }
    virtual ArrayOfIndexStyles* get_IndexStyles() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_IndexStyles");
    }

    // Index services of the field storages.
    // The default index style id for temporary or persistent objects.
    virtual u32 get_DefaultIndexStyle(bool temporary) const {
        (void)temporary;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_DefaultIndexStyle");
    }
    virtual bool HasIndexNamed(const String& name) const {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::HasIndexNamed");
    }
    // A name no index of the database has, made from name with the style id.
    virtual String MakeUniqueIndexName(const String& name, u32 style) const;
    // The registry of indexes; an index is borrowed while registered.
    virtual void RegisterIndex(I_Storage* index) {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::RegisterIndex");
    }
    virtual void UnregisterIndex(I_Storage* index) {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::UnregisterIndex");
    }

    // The schema type of that name, or null. Type definitions of SQL code resolve user types by it.
    virtual smart_ptr<I_Type> get_Type(const String&) const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Type");
    }

    // Tables made and dropped through the database: kind is an ETableKind, storage an EStorageType.
    virtual smart_ptr<I_Table> CreateTable(const String& name, u32 kind, u32 storage, u32 flag) {
        (void)name;
        (void)kind;
        (void)storage;
        (void)flag;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::CreateTable");
    }
    virtual void DropTable(smart_ptr<I_Table> table) {
        (void)table;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::DropTable");
    }

    // The sequence and procedure collections, keyed by name.
    // Null when the database has none of that name.
    virtual smart_ptr<I_Sequence> get_Sequence(const String& name) const {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Sequence");
    }
    // Re-keys the collection entry from the sequence's present name to the new one.
    virtual void OnSequenceRenamed(I_Sequence* sequence, const String& newName) {
        (void)sequence, (void)newName;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::OnSequenceRenamed");
    }
    virtual void DropSequence(I_Sequence* sequence) {
        (void)sequence;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::DropSequence");
    }
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_StoredProcedure");
    }
    virtual void OnStoredProcedureRenamed(I_StoredProcedure* procedure, const String& newName) {
        (void)procedure, (void)newName;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::OnStoredProcedureRenamed");
    }

    // The database object's own operations, in its slot order after those above.
    // Counts: user indexes (after those of the system tables), index styles, key-values, links,
    // user tables.
    virtual u32 get_IndexCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_IndexCount"); }
    virtual u32 get_IndexStyleCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_IndexStyleCount"); }
    virtual u32 get_KeyValueCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_KeyValueCount"); }
    virtual u32 get_LinkCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_LinkCount"); }
    virtual u32 get_TableCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_TableCount"); }
    virtual char16_t get_KeyDelimiter() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_KeyDelimiter"); }
    virtual void put_KeyDelimiter(char16_t delimiter) {
        (void)delimiter;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::put_KeyDelimiter");
    }

    // Index styles: 0 for a temporary style, else the next persistent id.
    virtual u32 GetNextIndStyleID(bool temporary) {
        (void)temporary;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::GetNextIndStyleID");
    }
    // 1-based; null outside 1..count. The lookups answer a new reference or null.
    virtual smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_IndexStyle_ByIndex");
    }
    virtual smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_IndexStyle");
    }
    virtual smart_ptr<I_IndexStyle> get_IndexStyle(u32 id) const {
        (void)id;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_IndexStyle");
    }

    // Links and tables by name, by 1-based position and by id.
    virtual smart_ptr<I_Link> get_Link(const String& name) const {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Link");
    }
    virtual smart_ptr<I_Link> get_Link(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Link");
    }
    virtual smart_ptr<I_Table> get_Table(const String& name) const {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Table");
    }
    virtual smart_ptr<I_Table> get_Table(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Table");
    }
    virtual smart_ptr<I_Table> GetTableByID(u32 id) const {
        (void)id;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::GetTableByID");
    }
    virtual smart_ptr<I_Type> GetTypeByID(u32 id) const {
        (void)id;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::GetTypeByID");
    }

    virtual smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) {
        (void)name;
        (void)temporary;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::CreateIndexStyle");
    }
    // A null style does nothing.
    virtual void DropIndexStyle(I_IndexStyle* style) {
        (void)style;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::DropIndexStyle");
    }

    // What selection tables ask of their base table's database.
    virtual bool get_IsReadOnly() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_IsReadOnly"); }

    // The schema services' lookups. Views, triggers, stored procedures and sequences: counts and
    // 1-based lookups (null outside 1..count); by name null when absent. New references.
    virtual u32 get_ViewCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_ViewCount"); }
    virtual smart_ptr<I_View> get_View(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_View");
    }
    virtual smart_ptr<I_View> get_View(const String& name) const {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_View");
    }
    virtual u32 get_TriggerCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_TriggerCount"); }
    virtual smart_ptr<I_Trigger> get_Trigger(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Trigger");
    }
    virtual smart_ptr<I_Trigger> get_Trigger(const String& name) const {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Trigger");
    }
    virtual u32 get_ProcedureCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_ProcedureCount"); }
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedure(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_StoredProcedure");
    }
    virtual u32 get_SequenceCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_SequenceCount"); }
    virtual smart_ptr<I_Sequence> get_Sequence(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Sequence");
    }
    // A user-defined aggregate of that name (lower-case) exists.
    virtual bool HasAggregateNamed(const String& name) const {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::HasAggregateNamed");
    }
    // A client has departed: the database forgets its per-client state and drops its "#" tables.
    virtual void OnClientDestroy(u64 clientId) {
        (void)clientId;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::OnClientDestroy");
    }
    // The link of a dropped foreign key goes with it.
    virtual void DropLink(I_Link* link) {
        (void)link;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::DropLink");
    }

    // The database on disk: its life cycle and storage facts.
    // Creates the files of a new database at its location and opens it.
    virtual void Create() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::Create"); }
    virtual void Open() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::Open"); }
    // The last changes reach the disk; a failed flush leaves the database refusing changes.
    virtual void Flush() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::Flush"); }
    // Deletes the database's files (closing it first).
    virtual void ThrowOut() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::ThrowOut"); }
    // A closed database has a journal that a rollback would apply.
    virtual bool CheckRollback() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::CheckRollback"); }
    virtual void put_Location(smart_ptr<I_Location> location) {
        (void)location;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::put_Location");
    }
    // The database mode (1-8: which parts share a file); ignored while open.
    virtual u16 get_Mode() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Mode"); }
    virtual void put_Mode(u16 mode) {
        (void)mode;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::put_Mode");
    }
    virtual u32 get_SegmentSize() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_SegmentSize"); }
    virtual void put_SegmentSize(u32 size) {
        (void)size;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::put_SegmentSize");
    }
    virtual bool get_Exists() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Exists"); }
    virtual u64 get_Size() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Size"); }
    virtual bool get_BigEndian() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_BigEndian"); }
    virtual void put_BigEndian(bool bigEndian) {
        (void)bigEndian;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::put_BigEndian");
    }
    virtual void put_IsReadOnly(bool readOnly) {
        (void)readOnly;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::put_IsReadOnly");
    }
    virtual bool get_Journaled() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_Journaled"); }
    virtual void put_Journaled(bool journaled) {
        (void)journaled;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::put_Journaled");
    }
    virtual smart_ptr<I_Location> get_JournalFolder() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_JournalFolder");
    }
    virtual void put_JournalFolder(smart_ptr<I_Location> folder) {
        (void)folder;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::put_JournalFolder");
    }
    virtual u16 get_SchemaVersion() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::get_SchemaVersion"); }
    virtual void put_SchemaVersion(u16 version) {
        (void)version;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::put_SchemaVersion");
    }

    // ---- appended: cloning. The schema (and, with copyData, the records) into a new database at
    // the location, or into another database that has no table yet.
    virtual void CloneDB(smart_ptr<I_Location> target, bool copyData) {
        (void)target;
        (void)copyData;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::CloneDB");
    }
    virtual void CloneDB(smart_ptr<I_Database> target, bool copyData) {
        (void)target;
        (void)copyData;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::CloneDB");
    }
};

inline String I_Database::MakeUniqueIndexName(const String& name, u32 style) const {
    (void)name;
    (void)style;
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Database::MakeUniqueIndexName");
}

}  // namespace brik
