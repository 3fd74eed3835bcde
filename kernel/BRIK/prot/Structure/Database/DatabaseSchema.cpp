// The database's side of the schema store: its system tables and the store over them, its own
// stored properties, and the load of its children from the system tables.
#include <algorithm>
#include <cstdint>

#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_Volume.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/LoadedTables.h"
#include "Properties/Properties.h"
#include "Structure/Links/BinaryLink/LinkMaker.h"
#include "Structure/Links/LinkOnValues/LinkOnValuesMaker.h"
#include "Services/Seams/SchemaSeams.h"
#include "Sets/ArraySet.h"
#include "Structure/Database/Database.h"
#include "Structure/Database/IndexStyle.h"
#include "Structure/Fields/ZField_ObjectPtr.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure/Tables/Sequence.h"
#include "Structure/Tables/SysTables/Schema_OnSysTables.h"
#include "Structure/Tables/Table.h"
#include "Structure_Storage/DbStorage/DbStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

constexpr i32 kPropTableName = 58;
constexpr i32 kPropTableID = 59;
constexpr i32 kPropLinkName = 101;
constexpr i32 kPropLinkType = 103;
constexpr i32 kPropLinkLeftField = 104;
constexpr i32 kPropLinkLeftTable = 106;
// The two system tables take the first table ids: user tables count on from here.
constexpr u32 kFirstUserTableID = 3;

// A table read from its item gets its name into the database's name index.
void NoteTableOfDatabase(I_Database* database, I_Table* table) {
    if (auto* db = dynamic_cast<Database_imp*>(database)) db->OnTableLoaded(table);
}

}  // namespace

// ---------------------------------------------------------------- the system tables

void Database_imp::CreateSystemObjects() {
    if (get_Schema()) return;
    ResetIDCounters();
    SetLoadedTableHook(&NoteTableOfDatabase);
    smart_ptr<I_Table> descriptions, items;
    try {
        descriptions = MakeNewTable(String("sysItemDescription"), kTblSystem, kStorage_Default, kStorageSeparate);
        items = MakeNewTable(String("sysItem"), kTblSystem, kStorage_Default, kStorageSeparate);
    } catch (const xFeatureError&) {
        // No table classes in this process: a database without a store.
        LogIgnored("making the system tables");
    }
    smart_ptr<Table> d(dynamic_cast<Table*>(descriptions.get()));
    smart_ptr<Table> i(dynamic_cast<Table*>(items.get()));
    if (!d || !i) {
        // A table maker of stand-ins (tests of the collections): no store, counters from 1.
        for (const smart_ptr<I_Table>& t : {descriptions, items}) {
            if (!t) continue;
            mTables.names.Remove(t->get_Name(), t.get());
            mSystemTables->RemoveItem(t.get());
        }
        mSystemIndexCount = 0;
        ResetIDCounters();
        SetUpDatabaseSystemObjects(static_cast<I_Database*>(this));
        return;
    }
    AddSystemTableFields(d.get(), i.get());
    mStore = MakeSysTablesSchema(static_cast<I_Database*>(this), d, i);
    I_SchemaStorable_Impl::put_Schema(smart_ptr<I_Schema>(mStore.get()));
}

void Database_imp::PrepareStore() {
    if (!mStore) return;
    smart_ptr<I_Volume> first = mStorage->get_Volume(kSlotDescription);
    mStore->Host().needByteSwap = first && first->get_NeedByteSwap();
    mStore->Host().restoredFromJournal = mRolledBack;
}

void Database_imp::OnTableLoaded(I_Table* table) {
    if (table && !table->get_Name().isEmpty() && !mTables.Find(table->get_Name())) AddTableName(table);
}

// ---------------------------------------------------------------- own properties

void Database_imp::LoadSchema() {
    // The database's own item is the first one of the store.
    if (get_ItemID() == 0) put_ItemID(1);
    Load();
}

void Database_imp::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    // Locale, storage encoding and collation of the database, as its tables and fields keep theirs:
    // without them a database made with another encoding would read its text back as UTF-16.
    StoreSettings(this);
    schema->PutStringProperty(this, kPropDbID, mUUID, true);
    schema->PutIntProperty(this, kPropIdentsCaseSensitive, mIdentsCaseSensitive ? 1 : 0, true);
    schema->PutIntProperty(this, kPropDbKeyDelimiter, static_cast<i32>(mKeyDelimiter), true);
}

void Database_imp::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    LoadSettings(this, true);
    bool found = false;
    String uuid = schema->GetStringProperty(this, kPropDbID, &found);
    if (found) mUUID = uuid;
    const u32 sensitive = schema->GetIntProperty(this, kPropIdentsCaseSensitive, &found);
    ApplyIdentsCaseSensitive(found && sensitive != 0);
    const u32 delimiter = schema->GetIntProperty(this, kPropDbKeyDelimiter, &found);
    mKeyDelimiter = found ? static_cast<char16_t>(delimiter) : u'.';
}

// ---------------------------------------------------------------- children

smart_ptr<I_SchemaStorable> Database_imp::CreateChild(i32 kind, u32 itemId) {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return nullptr;
    WarningsModeSaver quiet(0);
    switch (kind) {
        case schema_kind::kTable: {
            const String name = schema->GetStringProperty(itemId, kPropTableName, nullptr);
            smart_ptr<I_Table> table;
            if (I_Table* declared = mTables.Find(name)) {
                table = declared;
            } else {
                table = MakeNewEmptyTable();
            }
            if (auto* child = QueryInterfaceAs<I_EncryptableEx>(table.get(), iid::I_EncryptableEx)) {
                if (auto* state = dynamic_cast<Encryptable_Imp*>(child)) state->UseEncryptors(get_Encryptor(), get_Decryptor());
                RegisterChildObject(child);
            }
            return smart_ptr<I_SchemaStorable>(QueryInterfaceAs<I_SchemaStorable>(table.get(), iid::I_SchemaStorable));
        }
        case schema_kind::kLink:
            return RestoreLinkFromItem(itemId);
        case schema_kind::kIndexStyle: {
            const String name = schema->GetStringProperty(itemId, kPropIndexStyleName, nullptr);
            smart_ptr<I_IndexStyle> style(new IndexStyle(static_cast<I_Database*>(this), name, false, 0));
            mIndexStyles->AddItem(style.get());
            return smart_ptr<I_SchemaStorable>(QueryInterfaceAs<I_SchemaStorable>(style.get(), iid::I_SchemaStorable));
        }
        case schema_kind::kSequence: {
            // Its own load reads the range, the value and the id.
            const String name = schema->GetStringProperty(itemId, schema_prop::kSequenceName, nullptr);
            smart_ptr<I_Sequence> sequence(new Sequence(static_cast<I_Database*>(this), name, 0, false, false, 1,
                                                        INT64_MAX, 1, false, 1));
            RegisterSequence(sequence.get());
            return smart_ptr<I_SchemaStorable>(QueryInterfaceAs<I_SchemaStorable>(sequence.get(), iid::I_SchemaStorable));
        }
        case schema_kind::kKeyValue:
            // The database's own stores (those of tables and links are their owners' children).
            return MakeKeyValueFromItem(itemId);
        default:
            // Types, procedures, views, triggers and aggregates: RestoreSchemaObjects, by kind.
            return nullptr;
    }
}

smart_ptr<I_SchemaStorable> Database_imp::RestoreLinkFromItem(u32 itemId) {
    smart_ptr<I_Schema> schema = get_Schema();
    bool found = false;
    const u32 linkType = schema->GetIntProperty(itemId, kPropLinkType, &found);
    const u32 leftID = schema->GetIntProperty(itemId, kPropLinkLeftTable, &found);
    I_Table* left = nullptr;
    for (I_Table* table : *mTables.items)
        if (table && table->get_ID() == leftID) left = table;
    if (!found || leftID == 0 || !left) {
        String id;
        id.addLLong(leftID);
        throw xTableError(ERR_TABLE_NOT_FOUND, id.c_str());
    }
    if (linkType == 0) {
        // The link of an object-pointer field is the field itself.
        const u32 fieldID = schema->GetIntProperty(itemId, kPropLinkLeftField, &found);
        auto* table = dynamic_cast<Table*>(left);
        smart_ptr<I_Field> field = table ? table->GetFieldByID(static_cast<u16>(fieldID)) : nullptr;
        if (auto* pointer = dynamic_cast<ZObjectPtr*>(field.get()))
            return smart_ptr<I_SchemaStorable>(&pointer->LinkStorable());
        return nullptr;
    }
    if (linkType == 3) {
        // A link on values (a foreign key's) is made from its rows and registered with its tables.
        smart_ptr<Link_On_Values> link = MakeValueLinkFromItem(static_cast<I_Database*>(this), ReadValueLinkItem(schema.get(), itemId));
        if (!link) return nullptr;
        RegisterLink(link.get());
        return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable_Impl*>(link.get()));
    }
    if (linkType == kBinaryLink || linkType == kBinaryWithOrderLink)
        return RestoreBinaryLinkFromItem(itemId, left, linkType == kBinaryWithOrderLink);
    return nullptr;
}

smart_ptr<I_SchemaStorable> Database_imp::RestoreBinaryLinkFromItem(u32 itemId, I_Table* left, bool ordered) {
    smart_ptr<I_Schema> schema = get_Schema();
    bool found = false;
    const u32 rightID = schema->GetIntProperty(itemId, link_prop::kRightTable, &found);
    I_Table* right = nullptr;
    for (I_Table* table : *mTables.items)
        if (table && table->get_ID() == rightID) right = table;
    if (!found || rightID == 0 || !right) {
        String id;
        id.addLLong(rightID);
        throw xTableError(ERR_TABLE_NOT_FOUND, id.c_str());
    }
    auto intOr = [&](i32 row, u32 otherwise) {
        bool present = false;
        const u32 value = schema->GetIntProperty(itemId, row, &present);
        return present ? value : otherwise;
    };
    const auto onDelete = static_cast<EOnDeletion>(intOr(link_prop::kDeletionControl, kOnDelete_Restrict));
    const auto leftType = static_cast<u16>(intOr(link_prop::kLeftType, kLinkSide_Many));
    const auto rightType = static_cast<u16>(intOr(link_prop::kRightType, kLinkSide_Many));
    const auto storageType = static_cast<EStorageType>(intOr(link_prop::kStorageType, kStorage_Default));
    const auto storageKind = static_cast<ELinkStorageKind>(intOr(link_prop::kIsSystem, 0));
    const String name = schema->GetStringProperty(itemId, kPropLinkName, nullptr);
    smart_ptr<I_PropertyContainer> properties = Create_Binary_Link_Properties(
        smart_ptr<I_Table>(left), smart_ptr<I_Table>(right), leftType, rightType, onDelete, storageType, storageKind);
    smart_ptr<I_Link> link =
        MakeNewLink(this, name, ordered ? kBinaryWithOrderLink : kBinaryLink, properties, true, false);
    return link ? smart_ptr<I_SchemaStorable>(QueryInterfaceAs<I_SchemaStorable>(link.get(), iid::I_SchemaStorable))
                : nullptr;
}

u32 Database_imp::HighestStoredID(i32 kind, i32 idProperty) {
    smart_ptr<I_Schema> schema = get_Schema();
    smart_ptr<ArraySet> items = schema ? schema->FindChildItems(get_ItemID(), kind) : nullptr;
    u32 highest = 0;
    if (!items) return 0;
    for (u32 k = 1; k <= items->get_Count(); ++k) {
        bool found = false;
        const u32 id = schema->GetIntProperty((*items)(k), idProperty, &found);
        // Temporary ids count down from the top: they are never stored.
        if (found && id < 0x80000000u) highest = std::max(highest, id);
    }
    return highest;
}

void Database_imp::LoadChildren() {
    I_SchemaStorable_Impl::LoadChildren();
    // Types first: enumerated fields of the tables name theirs.
    RestoreSchemaObjects(schema_kind::kType);

    mIndexStyles->Clear();
    LoadChildrenOfKind(schema_kind::kIndexStyle);
    u32 highestStyle = HighestStoredID(schema_kind::kIndexStyle, kPropIndexStyleID);
    for (I_IndexStyle* style : *mIndexStyles)
        if (style) highestStyle = std::max(highestStyle, style->get_ID());
    mCounters[0][kIndStyleCounter] = highestStyle + 1;

    mSequences.items->Clear();
    mSequences.names.Clear();
    LoadChildrenOfKind(schema_kind::kSequence);
    u32 highestSequence = HighestStoredID(schema_kind::kSequence, schema_prop::kSequenceID);
    for (I_Sequence* sequence : *mSequences.items)
        if (sequence && !sequence->get_IsTemporary()) highestSequence = std::max(highestSequence, sequence->get_ID());
    mCounters[0][kSequenceCounter] = highestSequence + 1;

    LoadChildrenOfKind(schema_kind::kTable);
    // An item that failed to load leaves no table behind: its load ends before its storage opens.
    for (u32 k = mTables.Count(); k >= 1; --k) {
        I_Table* table = mTables.At(k);
        auto* concrete = dynamic_cast<Table*>(table);
        if (!concrete || mStaticTables.count(table)) continue;
        I_TableStorage* own = concrete->get_TableStorage();
        if (!concrete->get_IsBlank() && own && own->get_IsOpen()) continue;
        if (!table->get_Name().isEmpty()) mTables.names.Remove(table->get_Name(), table);
        mTables.items->RemoveItemAt(k - 1);
    }
    // Declared tables must all be stored.
    for (I_Table* table : *mTables.items) {
        auto* storable = QueryInterfaceAs<I_SchemaStorable>(table, iid::I_SchemaStorable);
        if (storable && storable->get_ItemID() == 0 && !table->get_IsTemporary())
            throw xTableError(ERR_TABLE_NOT_FOUND, table->get_Name().c_str());
    }
    // Counters pass every stored id, also those of items that failed to load: a new table must not
    // take the id (and so the files) of one still on disk.
    u32 highestTable = std::max(HighestStoredID(schema_kind::kTable, kPropTableID), kFirstUserTableID - 1);
    for (I_Table* table : *mTables.items)
        if (table && !table->get_IsTemporary()) highestTable = std::max(highestTable, table->get_ID());
    mCounters[0][kTableCounter] = highestTable + 1;

    RestoreSchemaObjects(schema_kind::kView);
    LoadChildrenOfKind(schema_kind::kLink);
    // A new link must not take the id (and so the files) of a stored one.
    u32 highestLink = HighestStoredID(schema_kind::kLink, link_prop::kLinkID);
    for (I_Link* link : *mLinks.items)
        if (auto* imp = dynamic_cast<Link_Imp*>(link); imp && !link->get_IsTemporary())
            highestLink = std::max(highestLink, imp->get_ID());
    mCounters[0][kLinkCounter] = std::max(mCounters[0][kLinkCounter], highestLink + 1);

    RestoreSchemaObjects(schema_kind::kProcedure);
    // Triggers after the tables, views and links they belong to.
    RestoreSchemaObjects(schema_kind::kTrigger);
    LoadChildrenOfKind(schema_kind::kKeyValue);
    RaiseKeyValueCounterAfterLoad();
    RestoreSchemaObjects(schema_kind::kUDF_Aggr);
}

}  // namespace brik
