// Tables and links made and dropped through the database: the name rules, the storage of a new
// table of an open database, its row in the system tables, and the way back out.
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Schema.h"
#include "Locks/GlobalEngineLocker.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Services/Seams/FullText.h"
#include "Structure/Database/ClientTableName.h"
#include "Structure/Database/Database.h"
#include "Structure/Links/BinaryLink/LinkMaker.h"
#include "Structure/Links/Link2Ex_Imp/Link2Ex_Imp.h"
#include "Structure/Links/Link2Ex_Imp/Link_Imp.h"
#include "Structure/Tables/Sequence.h"
#include "Structure/Tables/Table.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

constexpr i32 kMaxObjectNameLength = 128;

bool IsNameStart(char16_t c, bool allowHash) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           (allowHash && c == u'#') || c >= 0x80;
}

bool IsGoodName(const String& name, bool allowHash) {
    const i32 length = name.length();
    return length >= 1 && length <= kMaxObjectNameLength && IsNameStart(name.c_str()[0], allowHash);
}

}  // namespace

// ---------------------------------------------------------------- tables

smart_ptr<I_Table> Database_imp::CreateTable(const String& name, u32 kind, u32 storage, u32 structure) {
    GlobalEngineLocker lock;
    if (storage == kStorage_RAM && kind == kTblPermanent) kind = kTblTemporary;
    String tableName = name;
    if (tableName.isEmpty()) {
        if (kind == kTblPermanent || kind == kTblSystem) {
            // The digits go again while the name is taken: table_5, table_55, ...
            const String digits = DecimalText(PeekNextTableID(false));
            tableName = String("table_");
            tableName += digits;
            WarningsModeSaver quiet(0);
            while (FindTable(tableName) || mLinks.Find(tableName)) tableName += digits;
        } else {
            tableName = MakeUniqueTmpTableName(static_cast<I_Database*>(this),
                                               -static_cast<int>(static_cast<i32>(PeekNextTableID(true))));
        }
    }
    if (tableName.c_str()[0] == u'#') kind = kTblTemporary;
    const bool onDisk = (storage == kStorage_Default ? mStorage->get_StorageType() : storage) != kStorage_RAM &&
                        !IsRamDatabase();
    if ((kind == kTblPermanent || kind == kTblSystem) && onDisk && mStorage->get_IsOpen()) {
        CheckNotFailed();
        if (mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    }
    if (!IsGoodName(tableName, true)) throw xTableError(ERR_TABLE_BAD_NAME, tableName.c_str());
    CheckNewTableName(static_cast<I_Database*>(this), tableName);
    if (tableName.c_str()[0] == u'#') tableName = MakeLocalTempTableName(tableName);

    smart_ptr<I_Table> table = MakeNewTable(tableName, kind, storage, structure);
    try {
        if (mStorage->get_IsOpen()) {
            if (I_TableStorage* own = table->get_TableStorage())
                if (!own->get_IsOpen()) own->Create();
            smart_ptr<I_Schema> schema = get_Schema();
            auto* storable = QueryInterfaceAs<I_SchemaStorable>(table.get(), iid::I_SchemaStorable);
            if (schema && storable && (kind == kTblPermanent || kind == kTblSystem) && onDisk) {
                storable->put_Schema(schema);
                storable->Store(false, false);
            } else if (schema && schema->get_IsOpen() && !schema->get_IsReadOnly()) {
                schema->AddChange();
            }
        }
    } catch (...) {
        // The table leaves the collections again; its last reference frees it.
        mTables.names.Remove(table->get_Name(), table.get());
        mTables.items->RemoveItem(table.get());
        mStaticTables.erase(table.get());
        throw;
    }
    if (kind == kTblResultTable) ++mResultTableCount;
    if (kind == kTblPermanent) mStatistics.Increment(dbstat::kPermanentTableCreated);
    else if (kind == kTblSystem) mStatistics.Increment(dbstat::kSystemTableCreated);
    else mStatistics.Increment(dbstat::kTemporaryTableCreated);
    return table;
}

void Database_imp::DropTable(smart_ptr<I_Table> table) {
    if (!table) return;
    GlobalEngineLocker lock;
    I_TableStorage* own = table->get_TableStorage();
    const bool temporary = table->get_IsTemporary();
    if (!temporary && own && own->get_StorageType() != kStorage_RAM && mStorage->get_IsOpen()) {
        CheckNotFailed();
        if (mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    }
    const u32 kind = table->get_TableKind();
    if (auto* concrete = dynamic_cast<Table*>(table.get())) {
        // Fields first: their links, indexes and files go with them.
        while (concrete->get_FieldCount() > 0) concrete->DropField(concrete->get_Field(u16(1)));
    }
    ReleaseTableFtsManager(table.get());
    if (own && mStorage->get_IsOpen()) {
        if (own->get_IsOpen()) own->Close();
        own->ThrowOut();
    }
    smart_ptr<I_Schema> schema = get_Schema();
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(table.get(), iid::I_SchemaStorable);
    if (schema && schema->get_IsOpen() && !schema->get_IsReadOnly()) {
        if (!temporary && storable && storable->get_ItemID() != 0) schema->RemoveItem(storable);
        else if (!own || own->get_TableKind() != kTblResultTable) schema->AddChange();
    }
    mTables.names.Remove(table->get_Name(), table.get());
    mTables.items->RemoveItem(table.get());
    mStaticTables.erase(table.get());
    if (kind == kTblResultTable && mResultTableCount > 0) --mResultTableCount;
    if (auto* child = QueryInterfaceAs<I_Encryptable>(table.get(), iid::I_Encryptable)) UnRegisterChildObject(child);
    if (kind == kTblPermanent) mStatistics.Increment(dbstat::kPermanentTableDropped);
    else if (kind == kTblSystem) mStatistics.Increment(dbstat::kSystemTableDropped);
    else mStatistics.Increment(dbstat::kTemporaryTableDropped);
}

// ---------------------------------------------------------------- sequences

smart_ptr<I_Sequence> Database_imp::CreateSequence(const String& name, u32 owner, bool temporary, i64 minimum,
                                                   i64 maximum, i64 increment, bool flag, i64 start) {
    (void)owner;
    if (!temporary && mStorage->get_IsOpen()) {
        CheckNotFailed();
        if (mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    }
    // Checked before the id is taken: a refused sequence moves no counter.
    const u32 id = mCounters[temporary ? 1 : 0][kSequenceCounter];
    String sequenceName = name.isEmpty() ? MakeSequenceName(static_cast<I_Database*>(this), static_cast<i64>(id)) : name;
    if (!IsGoodName(sequenceName, false)) throw xSequenceError(ERR_SEQUENCE_BAD_NAME, sequenceName.c_str());
    CheckNewSequenceName(static_cast<I_Database*>(this), sequenceName);
    CheckSequenceParameters(sequenceName, minimum, maximum, increment, start);
    GetNextSequenceID(temporary);
    smart_ptr<I_Sequence> sequence(new Sequence(static_cast<I_Database*>(this), sequenceName, id, flag, temporary,
                                                minimum, maximum, increment, false, start));
    if (mStorage->get_IsOpen()) {
        RegisterSequence(sequence.get());
        if (!temporary)
            if (auto* storable = QueryInterfaceAs<I_SchemaStorable>(sequence.get(), iid::I_SchemaStorable))
                storable->Store(false, false);
    }
    return sequence;
}

void Database_imp::DropSequence(I_Sequence* sequence) {
    if (!sequence) return;
    smart_ptr<I_Sequence> keep(sequence);
    const bool temporary = sequence->get_IsTemporary();
    if (!temporary && mStorage->get_IsOpen()) {
        CheckNotFailed();
        if (mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    }
    if (auto* goods = QueryInterfaceAs<I_Goods>(sequence, iid::I_Goods)) {
        String reason("Drop sequence ");
        reason += sequence->get_Name();
        goods->WarnConsumersAffected(reason);
    }
    smart_ptr<I_Schema> schema = get_Schema();
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(sequence, iid::I_SchemaStorable);
    if (schema && schema->get_IsOpen() && !schema->get_IsReadOnly()) {
        if (!temporary && storable && storable->get_ItemID() != 0) schema->RemoveItem(storable);
        else schema->AddChange();
    }
    mSequences.names.Remove(sequence->get_Name(), sequence);
    mSequences.items->RemoveItem(sequence);
}

// ---------------------------------------------------------------- links

smart_ptr<I_Link> Database_imp::CreateLink(const String& name, u32 kind, I_PropertyContainer* properties,
                                           bool temporary, u32 flag) {
    GlobalEngineLocker lock;
    if (!IsGoodName(name, false)) throw xLinkError(ERR_LINK_BAD_NAME, name.c_str());
    if (!properties)
        ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, __FILE__, "Database::CreateLink", __LINE__,
                           u"Database::CreateLink");
    if (!temporary && mStorage->get_IsOpen()) {
        CheckNotFailed();
        if (mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    }
    CheckNewLinkName(static_cast<I_Database*>(this), name);
    // The flag is the register flag of the maker: links on values enter their tables' lists with it.
    smart_ptr<I_Link> link = MakeNewLink(this, name, static_cast<ELinkKind>(kind),
                                         smart_ptr<I_PropertyContainer>(properties), flag != 0, temporary);
    if (link && mStorage->get_IsOpen()) {
        try {
            StoreNewLink(link.get(), static_cast<ELinkKind>(kind), temporary);
        } catch (...) {
            // The half-made link leaves the database again, its files with it.
            ForgetNewLink(link.get());
            throw;
        }
        mStatistics.Increment(dbstat::kLinkCreated);
    }
    return link;
}

void Database_imp::StoreNewLink(I_Link* link, ELinkKind kind, bool temporary) {
    // The link of an object-pointer field is the field: its table made and stored it.
    if (kind == kObjectPtr) return;
    if (auto* storage = QueryInterfaceAs<I_Storage>(link, iid::I_Storage))
        if (!storage->get_IsOpen()) storage->Create();
    smart_ptr<I_Schema> schema = get_Schema();
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(link, iid::I_SchemaStorable);
    const bool onDisk = !IsRamDatabase() && mStorage->get_StorageType() != kStorage_RAM;
    // Temporary ids count down from the top: as signed numbers they are not positive.
    auto* imp = dynamic_cast<Link_Imp*>(link);
    const bool positiveID = imp && static_cast<i32>(imp->get_ID()) > 0;
    if (schema && storable && !temporary && !link->get_IsTemporary() && onDisk && positiveID) {
        storable->put_Schema(schema);
        storable->put_ParentStorable(static_cast<I_SchemaStorable*>(this));
        storable->Store(true, false);
    } else if (schema && schema->get_IsOpen() && !schema->get_IsReadOnly()) {
        schema->AddChange();
    }
}

void Database_imp::ForgetNewLink(I_Link* link) {
    smart_ptr<I_Link> keep(link);
    try {
        UnregisterLink(link);
        const u32 branches = link->get_BranchCount();
        for (u32 branch = 1; branch <= branches; ++branch)
            if (auto* table = dynamic_cast<Table*>(link->get_Table(branch).get())) table->UnRegisterLink(link);
        if (auto* storage = QueryInterfaceAs<I_Storage>(link, iid::I_Storage)) {
            if (storage->get_IsOpen()) storage->Close();
            storage->ThrowOut();
        }
    } catch (...) {
        // The first error is the one the caller sees.
        LogIgnored("forgetting a link that could not be made");
    }
}

void Database_imp::DropLink(I_Link* link) {
    if (!link) return;
    GlobalEngineLocker lock;
    smart_ptr<I_Link> keep(link);
    const bool temporary = link->get_IsTemporary();
    if (!temporary && mStorage->get_IsOpen()) {
        CheckNotFailed();
        if (mStorage->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    }
    UnregisterLink(link);
    mStaticLinks.erase(link);
    const u32 branches = link->get_BranchCount();
    for (u32 branch = 1; branch <= branches; ++branch)
        if (auto* table = dynamic_cast<Table*>(link->get_Table(branch).get())) table->UnRegisterLink(link);
    if (auto* storage = QueryInterfaceAs<I_Storage>(link, iid::I_Storage)) {
        if (mStorage->get_IsOpen()) {
            if (storage->get_IsOpen()) storage->Close();
            storage->ThrowOut();
        }
    }
    smart_ptr<I_Schema> schema = get_Schema();
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(link, iid::I_SchemaStorable);
    if (schema && schema->get_IsOpen() && !schema->get_IsReadOnly()) {
        if (!temporary && storable && storable->get_ItemID() != 0) schema->RemoveItem(storable);
        else schema->AddChange();
    }
    mStatistics.Increment(dbstat::kLinkDropped);
}

}  // namespace brik
