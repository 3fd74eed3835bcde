#include "Registries/LiveObjectChecks.h"

#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Cursor.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_IndexStyle.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_SqlDatabase.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Type.h"
#include "Locks/GlobalEngineLocker.h"
#include "Registries/DatabaseManager.h"
#include "Registries/ProjectManager.h"

namespace brik {

namespace {

// True when found answers true for a registered database. Holds the engine lock and a reference
// to the registry's list for the whole scan.
template <class Found>
bool AnyDatabase(Found found) {
    GlobalEngineLocker lock;
    smart_ptr<ArrayOfDatabases> databases = DatabaseManager::get_DatabaseManager()->get_Databases();
    if (!databases) return false;
    for (I_Database* database : *databases) {
        if (!database) continue;
        try {
            if (found(database)) return true;
        } catch (...) {
            // A database that cannot list its objects holds none of them.
            LogIgnored("asking a database for its objects");
        }
    }
    return false;
}

template <class List, class Item>
bool ListHolds(const List* list, const Item* item) {
    if (!list) return false;
    for (auto* entry : *list) {
        if (entry == item) return true;
    }
    return false;
}

bool TableHoldsField(const I_Table* table, const I_Field* field) {
    if (!table) return false;
    const u16 count = table->get_FieldCount();
    for (u32 i = 1; i <= count; ++i) {
        if (table->get_Field(static_cast<u16>(i)).get() == field) return true;
    }
    return false;
}

}  // namespace

bool IsValidDbPointer(const I_Database* database) {
    if (!database) return false;
    return AnyDatabase([database](I_Database* entry) { return entry == database; });
}

bool IsValidTypePointer(const I_Type* type) {
    if (!type) return false;
    return AnyDatabase([type](I_Database* database) {
        const u16 count = database->get_TypeCount();
        for (u32 n = 1; n <= count; ++n) {
            if (database->get_Type(static_cast<u16>(n)).get() == type) return true;
        }
        return false;
    });
}

bool IsValidTablePointer(const I_Table* table) {
    if (!table) return false;
    return AnyDatabase([table](I_Database* database) { return ListHolds(database->get_Tables(), table); });
}

bool IsValidLinkPointer(const I_Link* link) {
    if (!link) return false;
    return AnyDatabase([link](I_Database* database) { return ListHolds(database->get_Links(), link); });
}

bool IsValidKeyValuePointer(const I_KeyValue* keyValue) {
    if (!keyValue) return false;
    return AnyDatabase(
        [keyValue](I_Database* database) { return ListHolds(database->get_KeyValues(), keyValue); });
}

bool IsValidIndexStylePointer(const I_IndexStyle* indexStyle) {
    if (!indexStyle) return false;
    return AnyDatabase(
        [indexStyle](I_Database* database) { return ListHolds(database->get_IndexStyles(), indexStyle); });
}

namespace zsql {

bool IsValidProjectPointer(I_ZProject* project) {
    if (!project) return false;
    GlobalEngineLocker lock;
    smart_ptr<ArrayOfProjects> projects = ProjectManager::get_ProjectManager()->get_Projects();
    return projects && projects->FindItem(project) != 0;
}

bool IsValidCursorPointer(I_Cursor* cursor) {
    if (!cursor) return false;
    return AnyDatabase([cursor](I_Database* database) {
        auto* sql = QueryInterfaceAs<I_SqlDatabase>(database, iid::I_SqlDatabase);
        if (!sql) return false;
        const u32 count = sql->get_CursorCount();
        for (u32 n = 1; n <= count; ++n) {
            if (sql->get_Cursor(n) == cursor) return true;
        }
        return false;
    });
}

bool IsValidFieldPointer(I_Field* field) {
    if (!field) return false;
    return AnyDatabase([field](I_Database* database) {
        try {
            if (const ArrayOfTables* tables = database->get_Tables()) {
                for (I_Table* table : *tables) {
                    if (TableHoldsField(table, field)) return true;
                }
            }
        } catch (...) {
            // Its cursors may still hold the field.
            LogIgnored("listing a database's tables");
        }
        auto* sql = QueryInterfaceAs<I_SqlDatabase>(database, iid::I_SqlDatabase);
        if (!sql) return false;
        const u32 count = sql->get_CursorCount();
        for (u32 n = 1; n <= count; ++n) {
            I_Cursor* cursor = sql->get_Cursor(n);
            if (TableHoldsField(QueryInterfaceAs<I_Table>(cursor, iid::I_Table), field)) return true;
        }
        return false;
    });
}

}  // namespace zsql

}  // namespace brik
