// The database's kernel-internal face: its storage of volume files, its caches, counters and
// collections as the kernel's own objects reach them. Callers hold the engine lock.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"

namespace brik {

struct I_DatabaseStorage;  // the kernel's database storage
struct I_Table;
struct I_Location;
struct I_Link;
struct I_Schema;
class Cache;
class String;
struct MakeFuncDesc;  // the kernel's function registry entry

struct I_DatabaseEx : public I_Unknown {
    // Borrowed: the database owns its storage; null while it has none.
    virtual I_DatabaseStorage* get_Storage() const = 0;

    // The four page caches its volumes use, main first (borrowed). Null: the process-wide cache
    // of that rank.
    virtual Cache* get_MainCache() const { return nullptr; }
    virtual Cache* get_Cache2() const { return nullptr; }
    virtual Cache* get_Cache3() const { return nullptr; }
    virtual Cache* get_Cache4() const { return nullptr; }

    // Identifiers of new schema objects: persistent ones count up from 1, temporary ones down
    // from 0xFFFFFFFF.
    virtual u32 GetNextTableID(bool temporary) {
        (void)temporary;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::GetNextTableID");
    }
    // What GetNextTableID would answer, without moving the counter.
    virtual u32 PeekNextTableID(bool temporary) const {
        (void)temporary;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::PeekNextTableID");
    }
    virtual u32 GetNextFileID(bool temporary) {
        (void)temporary;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::GetNextFileID");
    }

    // The table registry: borrowed answers, no engine lock taken. 1-based; null outside the list.
    virtual I_Table* GetTableAt(u32 index) const {
        (void)index;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::GetTableAt");
    }
    // "#" names are looked up in the calling client's form; "" finds nothing.
    virtual I_Table* FindTable(const String& name) const {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::FindTable");
    }
    // A new table registered in the database: the system-table list before the schema exists,
    // the table list after.
    virtual smart_ptr<I_Table> MakeNewTable(const String& name, u32 kind, u32 storage, u32 structure) {
        (void)name;
        (void)kind;
        (void)storage;
        (void)structure;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::MakeNewTable");
    }

    // Whether identifiers of tables, links, views and triggers compare with case.
    virtual bool get_IdentsCaseSensitive() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::get_IdentsCaseSensitive");
    }
    virtual void put_IdentsCaseSensitive(bool sensitive) {
        (void)sensitive;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::put_IdentsCaseSensitive");
    }
    // Null until the system objects exist.
    virtual smart_ptr<I_Schema> get_Schema() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::get_Schema"); }

    // The database's own function and aggregate registries (stored, extension and script
    // functions of this database only); borrowed, they live with the database.
    virtual std::map<String, MakeFuncDesc>* get_FunctionRegistry() {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::get_FunctionRegistry");
    }
    virtual std::map<String, MakeFuncDesc>* get_AggregateRegistry() {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::get_AggregateRegistry");
    }

    // The extension modules loaded for this database, as the loader resolved their paths.
    virtual std::vector<std::string> GetLoadedExtensions() const {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::GetLoadedExtensions");
    }
    virtual void AddLoadedExtension(const std::string& path) {
        (void)path;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::AddLoadedExtension");
    }

    // ---- appended: the database's link registry, which links reach without knowing the database class.
    virtual void RegisterLink(I_Link* link) {
        (void)link;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::RegisterLink");
    }
    virtual void UnregisterLink(I_Link* link) {
        (void)link;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::UnregisterLink");
    }
    // Told before the link takes the new name.
    virtual void RenameLink(I_Link* link, const String& oldName, const String& newName) {
        (void)link;
        (void)oldName;
        (void)newName;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::RenameLink");
    }
    // Persistent ids count up from 1, temporary ones down.
    virtual u32 GetNextLinkID(bool temporary) {
        (void)temporary;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::GetNextLinkID");
    }

    // The next key-value id, one series for the stores of the database, its tables and its links
    // (persistent from 1, temporary from 0xFFFFFFFF down), so that no two stores of one storage kind
    // share files.
    virtual u32 GetNextKeyValueID(bool temporary) {
        (void)temporary;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::GetNextKeyValueID");
    }

    // ---- appended: a table's dump and dump load, written and read by the database. Dump type 1 SQL,
    // 2 XML; data 1 structure, 2 structure and records, 3 records; line ends 0 default, 1 Mac,
    // 2 Windows, 3 Unix.
    virtual void DumpTable(I_Table* table, I_Location* location, u32 kind, u32 data, bool formatted,
                           u32 lineStyle, const char* encoding) {
        (void)table;
        (void)location;
        (void)kind;
        (void)data;
        (void)formatted;
        (void)lineStyle;
        (void)encoding;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::DumpTable");
    }
    virtual void LoadTableDump(I_Table* table, I_Location* location, u32 kind, const char* encoding) {
        (void)table;
        (void)location;
        (void)kind;
        (void)encoding;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_DatabaseEx::LoadTableDump");
    }
};

}  // namespace brik
