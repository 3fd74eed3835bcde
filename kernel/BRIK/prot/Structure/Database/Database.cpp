#include "Structure/Database/Database.h"

#include <atomic>

#include "Cache/Cache.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/I_File.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Field.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Services/Seams/SchemaSeams.h"
#include "Services/Seams/TableMaker.h"
#include "Cache/ProcessCaches.h"
#include "Structure/Database/BuiltInTypes.h"
#include "Structure/Database/ClientTableName.h"
#include "Structure/Database/FileCloser.h"
#include "Structure/Database/IndexStyle.h"
#include "Interfaces/I_TableEx.h"
#include "Structure_Storage/DbStorage/DbStorage.h"

namespace brik {

namespace {

std::atomic<TableDumpWriter> gXmlDumpWriter{nullptr};
std::atomic<TableDumpReader> gXmlDumpReader{nullptr};

bool WarningsOn() { return gWarningsMode.get() != 0; }

Cache* ProcessCache(u32 rank) {
    switch (rank) {
        case 1: return gMainCache;
        case 2: return gCache2;
        case 3: return gCache3;
        case 4: return gCache4;
        default: return nullptr;
    }
}

}  // namespace

void SetTableXmlDumper(TableDumpWriter writer, TableDumpReader reader) {
    gXmlDumpWriter.store(writer);
    gXmlDumpReader.store(reader);
}

// ---------------------------------------------------------------- life

Database_imp::Database_imp(EStorageType storage, bool ownCaches)
    : Localizable_Imp(true, false, false),
      I_SchemaStorable_Impl(nullptr, 0),
      mSystemTables(new ArrayOfTables(3)),
      mIndexStyles(new ArrayOfIndexStyles(3)),
      mKeyValues(new ArrayOfKeyValues(5)),
      mOwnCaches(ownCaches) {
    mDateTimeFormat.mCenturyBound = 20;
    mDateTimeFormat.mCentury1 = 1900;
    mDateTimeFormat.mCentury2 = 2000;
    mDateTimeFormat.mReserved = 32;
    GetCurrentDateTimeFormat(mDateTimeFormat);
    ResetIDCounters();
    mIndexes.reserve(16);
    mSmallList.reserve(20);

    // The maps of procedures, sequences, key-values and aggregates never compare with case.
    mTables.names.put_CaseSensitive(0);

    if (mOwnCaches) {
        for (u32 rank = 1; rank <= 4; ++rank) {
            Cache* global = ProcessCache(rank);
            if (!global) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Database caches without a started kernel");
            // A cache rounds its size up past a whole page: ask for one page less to match.
            mCaches[rank - 1] = std::make_unique<Cache>(global->get_ByteSize() - global->get_PageSize(),
                                                        global->get_PageSize(), global->get_CacheType());
        }
    }
    // The storage asks this object for its caches while it builds its first volume.
    mStorage = new DbStorage(static_cast<I_Database*>(this),
                             storage == kStorage_Default ? u32(kStorage_Disk) : u32(storage));
}

Database_imp::~Database_imp() {
    mDestroying = true;
    IgnoreErrors("closing a database in its destructor", [&] {
        if (mStorage && mStorage->get_IsOpen()) Database_imp::Close();
    });
    IgnoreErrors("forgetting a database's dynamic objects", [&] { ForgetDynamicObjects(); });
    IgnoreErrors("closing a database's storage in its destructor", [&] {
        if (mStorage && mStorage->get_IsOpen()) mStorage->Close();
    });
    // The volumes go with the storage; they must not outlive the caches they use.
    mStorage = nullptr;
    for (int k = 3; k >= 0; --k) mCaches[k].reset();
}

u32 Database::Release() const {
    const u32 left = mRefCount.fetch_sub(1) - 1;
    if (left == 0) {
        GlobalEngineLocker lock;
        delete this;
    }
    return left;
}

// ---------------------------------------------------------------- counters

void Database_imp::ResetIDCounters() {
    for (u32 k = 0; k < kCounterCount; ++k) {
        mCounters[0][k] = 1;
        mCounters[1][k] = 0xFFFFFFFFu;
    }
}

u32 Database_imp::NextID(Counter counter, bool temporary) {
    u32& value = mCounters[temporary ? 1 : 0][counter];
    const u32 id = value;
    if (temporary) --value;
    else ++value;
    return id;
}

u32 Database_imp::GetNextTableID(bool temporary) { return NextID(kTableCounter, temporary); }

u32 Database_imp::PeekNextTableID(bool temporary) const { return mCounters[temporary ? 1 : 0][kTableCounter]; }

u32 Database_imp::GetNextIndStyleID(bool temporary) {
    GlobalEngineLocker lock;
    return temporary ? 0 : NextID(kIndStyleCounter, false);
}

// ---------------------------------------------------------------- plain properties

String Database_imp::get_Name() const {
    smart_ptr<I_Location> location = mStorage ? mStorage->get_Location() : nullptr;
    if (!location) return String();
    if (auto* disk = dynamic_cast<I_Disk_Location*>(location.get())) return disk->get_FileName();
    return location->get_Path();
}

smart_ptr<I_Location> Database_imp::get_Location() const {
    GlobalEngineLocker lock;
    return mStorage ? mStorage->get_Location() : nullptr;
}

bool Database_imp::get_IsOpen() const {
    GlobalEngineLocker lock;
    return mStorage && mStorage->get_IsOpen();
}

bool Database_imp::get_NeedSwap() const {
    GlobalEngineLocker lock;
    smart_ptr<I_Volume> volume = mStorage ? mStorage->get_Volume(kSlotDescription) : nullptr;
    return volume && volume->get_NeedByteSwap();
}

bool Database_imp::IsRamDatabase() const { return mStorage && mStorage->get_StorageType() == kStorage_RAM; }

bool Database_imp::IsLoadingSchema() const { return get_Schema() && get_IsLoading(); }

Cache* Database_imp::get_UsedCache(u32 rank) const {
    if (rank < 1 || rank > 4) return nullptr;
    return mOwnCaches ? mCaches[rank - 1].get() : ProcessCache(rank);
}

void Database_imp::WarnMissing(const char* title, const char* kind, const char* what, const String& value) const {
    if (!WarningsOn()) return;
    String text("No ");
    text += kind;
    text += " with ";
    text += what;
    text += " ";
    text += value;
    text += " in ";
    text += get_Name();
    text += ".";
    LogWarning(title, text.c_str());
}

void Database_imp::CheckDatabaseWritable() const {
    smart_ptr<I_Schema> schema = StoringSchema();
    if (schema && schema->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
}

smart_ptr<I_Schema> Database_imp::StoringSchema() const {
    smart_ptr<I_Schema> schema = get_Schema();
    return schema && schema->get_IsOpen() && !get_IsLoading() ? schema : nullptr;
}

void Database_imp::put_KeyDelimiter(char16_t delimiter) {
    GlobalEngineLocker lock;
    CheckDatabaseWritable();
    if (delimiter == mKeyDelimiter) return;
    mKeyDelimiter = delimiter;
    if (smart_ptr<I_Schema> schema = StoringSchema()) schema->PutIntProperty(this, kPropDbKeyDelimiter, delimiter);
}

// ---------------------------------------------------------------- counts

u32 Database_imp::get_IndexCount() const {
    GlobalEngineLocker lock;
    return static_cast<u32>(mIndexes.size()) - mSystemIndexCount - static_cast<u32>(mSystemIndexes.size());
}

u32 Database_imp::get_IndexStyleCount() const {
    GlobalEngineLocker lock;
    return mIndexStyles->get_Count();
}

u32 Database_imp::get_KeyValueCount() const {
    GlobalEngineLocker lock;
    return mKeyValues->get_Count();
}

u32 Database_imp::get_LinkCount() const {
    GlobalEngineLocker lock;
    u32 system = 0;
    for (I_Link* link : *mLinks.items) system += mSystemLinks.count(link) ? 1u : 0u;
    return mLinks.Count() - system;
}

u32 Database_imp::get_TableCount() const {
    GlobalEngineLocker lock;
    return mTables.Count();
}

u16 Database_imp::get_TypeCount() const {
    GlobalEngineLocker lock;
    return static_cast<u16>(mTypes.Count());
}

// ---------------------------------------------------------------- tables

I_Table* Database_imp::GetTableAt(u32 index) const {
    I_Table* table = mTables.At(index);
    if (!table) WarnMissing("Get Table", "table", "index", DecimalText(index));
    return table;
}

I_Table* Database_imp::FindTable(const String& name) const {
    if (name.isEmpty()) return nullptr;
    I_Table* table = mTables.Find(ResolveLocalTableName(name));
    if (!table) WarnMissing("Get Table", "table", "name", name);
    return table;
}

smart_ptr<I_Table> Database_imp::get_Table(const String& name) const {
    GlobalEngineLocker lock;
    return smart_ptr<I_Table>(FindTable(name));
}

smart_ptr<I_Table> Database_imp::get_Table(u32 index) const {
    GlobalEngineLocker lock;
    return smart_ptr<I_Table>(GetTableAt(index));
}

smart_ptr<I_Table> Database_imp::GetTableByID(u32 id) const {
    GlobalEngineLocker lock;
    for (I_Table* table : *mTables.items)
        if (table && table->get_ID() == id) return smart_ptr<I_Table>(table);
    WarnMissing("Get Table", "table", "ID", DecimalText(id));
    return nullptr;
}

void Database_imp::AddTableName(I_Table* table) {
    if (table) mTables.names.Add(table->get_Name(), table);
}

bool Database_imp::RenameTableInMap(I_Table* table, const String& newName) {
    const String& oldName = table->get_Name();
    if (!oldName.isEmpty() && !mTables.names.Remove(oldName, table)) return false;
    mTables.names.Add(newName, table);
    return true;
}

smart_ptr<I_Table> Database_imp::MakeNewTable(const String& name, u32 kind, u32 storage, u32 structure) {
    const u32 effective = storage == kStorage_Default ? mStorage->get_StorageType()
                          : IsRamDatabase()           ? u32(kStorage_RAM)
                                                      : storage;
    const bool temporary = kind == kTblTemporary || kind == kTblResultTable || effective == kStorage_RAM;
    TableMakeRequest request;
    request.database = static_cast<I_Database*>(this);
    request.name = name;
    request.id = GetNextTableID(temporary);
    request.structure = structure;
    if (structure == 5 || structure == 6) {
        request.join = true;
        request.kind = kTblResultTable;
        request.storage = kStorage_RAM;
    } else {
        request.kind = kind;
        request.storage = effective;
    }
    smart_ptr<I_Table> table = MakeTableObject(request);

    if (get_Schema()) {
        // The table encrypts with the database's pair.
        if (auto* child = QueryInterfaceAs<I_EncryptableEx>(table.get(), iid::I_EncryptableEx)) {
            if (auto* state = dynamic_cast<Encryptable_Imp*>(child))
                state->UseEncryptors(get_Encryptor(), get_Decryptor());
            RegisterChildObject(child);
        }
        mTables.items->AddItem(table.get());
        // Declared in code: it stays over a Close.
        if (mIsStatic) mStaticTables.insert(table.get());
    } else {
        mSystemTables->AddItem(table.get());
    }
    mTables.names.Add(name, table.get());
    return table;
}

smart_ptr<I_Table> Database_imp::MakeNewEmptyTable() {
    TableMakeRequest request;
    request.database = static_cast<I_Database*>(this);
    request.storage = mStorage->get_StorageType();
    request.blank = true;
    smart_ptr<I_Table> table = MakeTableObject(request);
    mTables.items->AddItem(table.get());
    return table;
}

// ---------------------------------------------------------------- links, views, triggers

smart_ptr<I_Link> Database_imp::get_Link(const String& name) const {
    GlobalEngineLocker lock;
    I_Link* link = mLinks.Find(name);
    if (!link) WarnMissing("Get Link", "link", "name", name);
    return smart_ptr<I_Link>(link);
}

smart_ptr<I_Link> Database_imp::get_Link(u32 index) const {
    GlobalEngineLocker lock;
    I_Link* link = nullptr;
    u32 seen = 0;
    for (I_Link* each : *mLinks.items) {
        if (!each || mSystemLinks.count(each)) continue;
        if (++seen == index) {
            link = each;
            break;
        }
    }
    if (!link) WarnMissing("Get Link", "link", "index", DecimalText(index));
    return smart_ptr<I_Link>(link);
}

void Database_imp::RegisterLink(I_Link* link) {
    if (!link) return;
    if (mLinks.items->FindItem(link)) return;
    mLinks.items->AddItem(link);
    if (!mLinks.Find(link->get_LinkName())) mLinks.names.Add(link->get_LinkName(), link);
    if (mIsStatic) mStaticLinks.insert(link);
    if (!get_Schema() || mOpeningSystemTables) mSystemLinks.insert(link);
}

void Database_imp::UnregisterLink(I_Link* link) {
    if (!link) return;
    mLinks.names.Remove(link->get_LinkName(), link);
    mStaticLinks.erase(link);
    mSystemLinks.erase(link);
    mLinks.items->RemoveItem(link);
}

void Database_imp::RenameLink(I_Link* link, const String& oldName, const String& newName) {
    mLinks.names.Remove(oldName, link);
    mLinks.names.Add(newName, link);
}

void Database_imp::RegisterKeyValue(I_KeyValue* keyValue) {
    if (keyValue) mKeyValues->AddItem(keyValue);
}

void Database_imp::UnregisterKeyValue(I_KeyValue* keyValue) {
    if (keyValue) mKeyValues->RemoveItem(keyValue);
}

void Database_imp::RegisterView(I_View* view) {
    if (!view) return;
    mViews.items->AddItem(view);
    mViews.names.Add(view->get_Name(), view);
}

smart_ptr<I_View> Database_imp::get_View(const String& name) const {
    I_View* view = mViews.Find(name);
    if (!view) WarnMissing("Get View", "view", "name", name);
    return smart_ptr<I_View>(view);
}

smart_ptr<I_View> Database_imp::get_View(u32 index) const {
    I_View* view = mViews.At(index);
    if (!view) WarnMissing("Get View", "view", "index", DecimalText(index));
    return smart_ptr<I_View>(view);
}

void Database_imp::RenameView(I_View* view, const String& oldName, const String& newName) {
    mViews.names.Remove(oldName, view);
    mViews.names.Add(newName, view);
}

void Database_imp::AddTrigger(I_Trigger* trigger) {
    if (!trigger) return;
    mTriggers.items->AddItem(trigger);
    mTriggers.names.Add(trigger->get_Name(), trigger);
}

smart_ptr<I_Trigger> Database_imp::get_Trigger(const String& name) const {
    I_Trigger* trigger = mTriggers.Find(name);
    if (!trigger) WarnMissing("Get Trigger", "trigger", "name", name);
    return smart_ptr<I_Trigger>(trigger);
}

smart_ptr<I_Trigger> Database_imp::get_Trigger(u32 index) const {
    I_Trigger* trigger = mTriggers.At(index);
    if (!trigger) WarnMissing("Get Trigger", "trigger", "index", DecimalText(index));
    return smart_ptr<I_Trigger>(trigger);
}

// ---------------------------------------------------------------- sequences, procedures

void Database_imp::RegisterSequence(I_Sequence* sequence) {
    if (!sequence) return;
    mSequences.items->AddItem(sequence);
    mSequences.names.Add(sequence->get_Name(), sequence);
}

smart_ptr<I_Sequence> Database_imp::get_Sequence(const String& name) const {
    return smart_ptr<I_Sequence>(mSequences.Find(name));
}

smart_ptr<I_Sequence> Database_imp::get_Sequence(u32 index) const {
    return smart_ptr<I_Sequence>(mSequences.At(index));
}

smart_ptr<I_Sequence> Database_imp::GetSequenceByID(u32 id) const {
    for (I_Sequence* sequence : *mSequences.items)
        if (sequence && sequence->get_ID() == id) return smart_ptr<I_Sequence>(sequence);
    return nullptr;
}

void Database_imp::OnSequenceRenamed(I_Sequence* sequence, const String& newName) {
    mSequences.names.Remove(sequence->get_Name(), sequence);
    mSequences.names.Add(newName, sequence);
}

void Database_imp::AddStoredProcedure(I_StoredProcedure* procedure) {
    if (!procedure) return;
    mProcedures.items->AddItem(procedure);
    mProcedures.names.Add(procedure->get_Name(), procedure);
}

smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedure(const String& name) const {
    I_StoredProcedure* procedure = mProcedures.Find(name);
    if (!procedure) WarnMissing("Get SP", "SP", "name", name);
    return smart_ptr<I_StoredProcedure>(procedure);
}

smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedure(u32 index) const {
    I_StoredProcedure* procedure = mProcedures.At(index);
    if (!procedure) WarnMissing("Get SP", "SP", "index", DecimalText(index));
    return smart_ptr<I_StoredProcedure>(procedure);
}

smart_ptr<I_StoredProcedure> Database_imp::GetStoredProcedureByID(u32 id) const {
    for (I_StoredProcedure* procedure : *mProcedures.items)
        if (procedure && procedure->get_ID() == id) return smart_ptr<I_StoredProcedure>(procedure);
    WarnMissing("Get SP", "SP", "ID", DecimalText(id));
    return nullptr;
}

void Database_imp::OnStoredProcedureRenamed(I_StoredProcedure* procedure, const String& newName) {
    mProcedures.names.Remove(procedure->get_Name(), procedure);
    mProcedures.names.Add(newName, procedure);
}

// ---------------------------------------------------------------- aggregates

bool Database_imp::HasAggregateNamed(const String& name) const { return !name.isEmpty() && mAggregateNames.Find(name); }

void Database_imp::RegisterAggregateName(const String& name, void* aggregate) { mAggregateNames.Add(name, aggregate); }

// ---------------------------------------------------------------- client departure

void Database_imp::ForgetTemporaryTable(I_Table* table) {
    smart_ptr<I_Table> keep(table);
    mTables.names.Remove(table->get_Name(), table);
    mStaticTables.erase(table);
    mTables.items->RemoveItem(table);
    mStatistics.Increment(dbstat::kTemporaryTableDropped);
}

void Database_imp::OnClientDestroy(u64 clientId) {
    mLastRecIdByClient.erase(clientId);
    mCurrentClient = 0;
    std::vector<smart_ptr<I_Table>> own;
    for (I_Table* table : *mTables.items) {
        if (!table) continue;
        if (auto* own = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx)) own->ForgetClient(clientId);
        String name = table->get_Name();
        if (!name.isEmpty() && name.c_str()[0] == u'#' && StripOwnLocalTempSuffix(name)) own.emplace_back(table);
    }
    for (const smart_ptr<I_Table>& table : own) ForgetTemporaryTable(table.get());
    for (I_Sequence* sequence : *mSequences.items)
        if (sequence) sequence->ForgetClient(clientId);
}

// ---------------------------------------------------------------- types

void Database_imp::AddType(I_Type* type) {
    if (!type) return;
    mTypes.items->AddItem(type);
    mTypes.names.Add(type->get_TypeName(), type);
}

bool Database_imp::HoldsType(const I_Type* type) const {
    return mTypes.items->FindItem(const_cast<I_Type*>(type)) != 0;
}

void Database_imp::CheckNewTypeName(const String& name) const {
    if (mTypes.Find(name)) throw xTypeError(ERR_TYPE_NAME_NOT_UNIQUE, name.c_str());
}

void Database_imp::RenameType(I_Type* type, const String& newName) {
    mTypes.names.Remove(type->get_TypeName(), type);
    mTypes.names.Add(newName, type);
}

smart_ptr<I_Type> Database_imp::get_Type(u16 index) const {
    GlobalEngineLocker lock;
    I_Type* type = mTypes.At(index);
    if (!type) WarnMissing("Get Type", "type", "index", DecimalText(index));
    return smart_ptr<I_Type>(type);
}

smart_ptr<I_Type> Database_imp::get_Type(const String& name) const {
    GlobalEngineLocker lock;
    I_Type* type = mTypes.Find(name);
    if (!type) WarnMissing("Get Type", "type", "name", name);
    return smart_ptr<I_Type>(type);
}

smart_ptr<I_Type> Database_imp::GetTypeByID(u32 id) const {
    GlobalEngineLocker lock;
    for (I_Type* type : *mTypes.items)
        if (type && type->get_ID() == id) return smart_ptr<I_Type>(type);
    WarnMissing("Get Type", "type", "ID", DecimalText(id));
    return nullptr;
}

// CreateType and DropType: DatabaseSchemaObjects.cpp.

// ---------------------------------------------------------------- indexes

void Database_imp::AddIndex(I_Storage* index) {
    if (!index) return;
    if (mOpeningSystemTables) {
        // After the user indexes' positions: lookups by position skip them.
        mSystemIndexes.insert(index);
        mIndexes.push_back(index);
        return;
    }
    mIndexes.push_back(index);
    if (!get_Schema()) ++mSystemIndexCount;
}

void Database_imp::RemoveIndex(I_Storage* index) {
    mSystemIndexes.erase(index);
    for (auto it = mIndexes.begin(); it != mIndexes.end(); ++it) {
        if (*it != index) continue;
        if (static_cast<u32>(it - mIndexes.begin()) < mSystemIndexCount) --mSystemIndexCount;
        mIndexes.erase(it);
        return;
    }
}

I_Storage* Database_imp::get_Index(u32 index) const {
    if (index >= 1) {
        u32 seen = 0;
        for (size_t k = mSystemIndexCount; k < mIndexes.size(); ++k) {
            if (mSystemIndexes.count(mIndexes[k])) continue;
            if (++seen == index) return mIndexes[k];
        }
    }
    if (WarningsOn()) {
        String text("No Index with index ");
        text += DecimalText(index);
        text += " in ";
        text += get_Name();
        text += ".";
        LogWarning("get_Index()", text.c_str());
    }
    return nullptr;
}

I_Storage* Database_imp::get_Index(const String& name) const {
    if (!name.isEmpty()) {
        for (I_Storage* storage : mIndexes) {
            auto* index = dynamic_cast<I_Index*>(storage);
            if (index && index->get_Name().caseCompare(name) == 0) return storage;
        }
    }
    WarnMissing("Get Index", "index", "name", name);
    return nullptr;
}

u32 Database_imp::get_DefaultIndexStyle(bool temporary) const {
    return const_cast<Database_imp*>(this)->NextID(kFileCounter, temporary);
}

String Database_imp::MakeUniqueIndexName(const String& name, u32 style) const {
    const String digits = DecimalText(style);
    String unique(name);
    unique += "_";
    unique += digits;
    while (HasIndexNamed(unique)) unique += digits;
    return unique;
}

bool Database_imp::HasIndexNamed(const String& name) const {
    WarningsModeSaver quiet(0);
    return get_Index(name) != nullptr;
}

// ---------------------------------------------------------------- index styles

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle_ByIndex(u32 index) const {
    GlobalEngineLocker lock;
    if (index >= 1 && index <= mIndexStyles->get_Count()) return smart_ptr<I_IndexStyle>((*mIndexStyles)[index - 1]);
    WarnMissing("Get Index style", "index style", "index", DecimalText(index));
    return nullptr;
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(const String& name) const {
    GlobalEngineLocker lock;
    for (I_IndexStyle* style : *mIndexStyles)
        if (style && style->get_Name() == name) return smart_ptr<I_IndexStyle>(style);
    WarnMissing("Get Index style", "index style", "name", name);
    return nullptr;
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(u32 id) const {
    GlobalEngineLocker lock;
    for (I_IndexStyle* style : *mIndexStyles)
        if (style && style->get_ID() == id) return smart_ptr<I_IndexStyle>(style);
    WarnMissing("Get Index style", "index style", "ID", DecimalText(id));
    return nullptr;
}

smart_ptr<I_IndexStyle> Database_imp::CreateIndexStyle(const String& name, bool temporary) {
    GlobalEngineLocker lock;
    if (!temporary) CheckDatabaseWritable();
    smart_ptr<I_IndexStyle> existing;
    {
        WarningsModeSaver quiet(0);
        existing = get_IndexStyle(name);
    }
    if (existing) {
        if (IsLoadingSchema()) return existing;
        throw xIndexStyleError(ERR_INDEXPREFS_NAME_NOT_UNIQUE, name.c_str());
    }
    smart_ptr<I_IndexStyle> style(
        new IndexStyle(static_cast<I_Database*>(this), name, temporary, GetNextIndStyleID(temporary)));
    if (temporary) return style;
    mIndexStyles->AddItem(style.get());
    mStatistics.Increment(dbstat::kIndexStyleCreated);
    return style;
}

void Database_imp::DropIndexStyle(I_IndexStyle* style) {
    GlobalEngineLocker lock;
    if (!style) return;
    if (!style->get_IsTemporary()) CheckDatabaseWritable();
    // Only the fields that use this style lose it; fields of other styles keep theirs.
    for (I_Table* table : *mTables.items) {
        if (!table) continue;
        const u16 count = table->get_FieldCount();
        for (u16 i = 1; i <= count; ++i) {
            smart_ptr<I_Field> field = table->get_Field(i);
            if (field && field->get_IndexStyle() == style) field->put_IndexStyle(nullptr);
        }
    }
    mIndexStyles->RemoveItem(style);
    mStatistics.Increment(dbstat::kIndexStyleDropped);
}

// ---------------------------------------------------------------- identifier case rule

void Database_imp::CheckNamesForCaseChange(bool caseSensitive) const {
    if (auto* table = static_cast<I_Table*>(mTables.names.FindDuplicate(caseSensitive)))
        throw xTableError(ERR_TABLE_NAME_NOT_UNIQUE, table->get_Name().c_str());
    for (I_Table* table : *mTables.items)
        if (table) table->CheckNamesForCaseChange(caseSensitive);
    if (auto* view = static_cast<I_View*>(mViews.names.FindDuplicate(caseSensitive)))
        throw xViewError(ERR_VIEW_NAME_NOT_UNIQUE, view->get_Name().c_str());
    if (auto* link = static_cast<I_Link*>(mLinks.names.FindDuplicate(caseSensitive)))
        throw xLinkError(ERR_LINK_NAME_NOT_UNIQUE, link->get_LinkName().c_str());
    if (auto* trigger = static_cast<I_Trigger*>(mTriggers.names.FindDuplicate(caseSensitive)))
        throw xTriggerError(ERR_TRIGGER_NAME_NOT_UNIQUE, trigger->get_Name().c_str());
}

// The maps refile their names under the new rule.
namespace {
template <class T, class NameOf>
void RefileNames(DbCollection<T>& collection, bool sensitive, NameOf nameOf) {
    collection.names.Clear();
    collection.names.put_CaseSensitive(sensitive ? 1 : 0);
    for (T* item : *collection.items)
        if (item) collection.names.Add(nameOf(item), item);
}
}  // namespace

void Database_imp::ApplyIdentsCaseSensitive(bool sensitive) {
    mIdentsCaseSensitive = sensitive;
    // The table map also holds the system tables.
    mTables.names.Clear();
    mTables.names.put_CaseSensitive(sensitive ? 1 : 0);
    for (I_Table* table : *mSystemTables)
        if (table) mTables.names.Add(table->get_Name(), table);
    for (I_Table* table : *mTables.items)
        if (table) mTables.names.Add(table->get_Name(), table);
    RefileNames(mLinks, sensitive, [](I_Link* l) { return l->get_LinkName(); });
    RefileNames(mViews, sensitive, [](I_View* v) { return v->get_Name(); });
    RefileNames(mTriggers, sensitive, [](I_Trigger* t) { return t->get_Name(); });
    for (I_Table* table : *mSystemTables)
        if (table) table->ApplyIdentsCaseSensitive(sensitive);
    for (I_Table* table : *mTables.items)
        if (table) table->ApplyIdentsCaseSensitive(sensitive);
}

void Database_imp::put_IdentsCaseSensitive(bool sensitive) {
    CheckDatabaseWritable();
    if (sensitive == mIdentsCaseSensitive) return;
    if (mIdentsCaseSensitive) CheckNamesForCaseChange(sensitive);
    ApplyIdentsCaseSensitive(sensitive);
    if (smart_ptr<I_Schema> schema = StoringSchema())
        schema->PutIntProperty(this, kPropIdentsCaseSensitive, sensitive ? 1u : 0u);
}

// ---------------------------------------------------------------- table dumps

void Database_imp::DumpTable(I_Table* table, I_Location* location, u32 kind, u32 data, bool formatted,
                             u32 lineStyle, const char* encoding) {
    smart_ptr<I_File> file(CreateFile(smart_ptr<I_Location>(location)));
    file->Create();
    FileCloser closer{file.get()};
    if (kind == kDumpSql) return;
    if (kind == kDumpXml) {
        TableDumpWriter writer = gXmlDumpWriter.load();
        if (!writer) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "XML dump");
        writer(table, file.get(), data, formatted, lineStyle, encoding);
        return;
    }
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT, DecimalText(kind).c_str());
}

void Database_imp::LoadTableDump(I_Table* table, I_Location* location, u32 kind, const char* encoding) {
    if (kind == kDumpSql) return;
    if (kind != kDumpXml) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT, DecimalText(kind).c_str());
    TableDumpReader reader = gXmlDumpReader.load();
    if (!reader) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "XML dump");
    smart_ptr<I_File> file(CreateFile(smart_ptr<I_Location>(location)));
    file->Open();
    FileCloser closer{file.get()};
    reader(table, file.get(), encoding);
}

}  // namespace brik
