#include "Registries/DatabaseManager.h"

#include <vector>

#include "Exceptions/IgnoredErrors.h"
#include "Locks/GlobalEngineLocker.h"
#include "Resources/DbFileNames.h"

namespace brik {

namespace internal {

bool RegistryNameMatches(const String& candidate, const char16_t* name) {
    if (!name) return false;
    String cut(candidate);
    i32 dot = cut.find(u'.');
    if (dot >= 0) cut.truncate(dot);
    return cut.caseCompare(name, -1) == 0;
}

}  // namespace internal

namespace {

// A database whose file cannot be told is no project. Takes no reference: entries are borrowed
// and may be held by nobody else.
bool IsProjectDatabase(const I_Database* database) {
    if (!database) return false;
    try {
        smart_ptr<I_Location> location = database->get_Location();
        return location && IsProject(location->get_Path());
    } catch (...) {
        return false;
    }
}

// A database that cannot tell its name matches nothing.
bool NameMatches(const I_Database* database, const char16_t* name) {
    try {
        return internal::RegistryNameMatches(database->get_Name(), name);
    } catch (...) {
        return false;
    }
}

}  // namespace

DatabaseManager::DatabaseManager() : mDatabases(new ArrayOfDatabases()) {}

DatabaseManager::~DatabaseManager() = default;

void DatabaseManager::RegisterDatabase(I_Database* database) {
    GlobalEngineLocker lock;
    if (!database || database == mDumbDatabase.get() || mDatabases->FindItem(database)) return;
    mDatabases->AddItem(database);
}

void DatabaseManager::UnRegisterDatabase(I_Database* database) {
    GlobalEngineLocker lock;
    if (database) mDatabases->RemoveItem(database);
}

void DatabaseManager::RegisterDumbDatabase(smart_ptr<I_Database> database) {
    GlobalEngineLocker lock;
    mDumbDatabase = std::move(database);
}

bool DatabaseManager::IsDumbDatabase(const I_Database* database) {
    GlobalEngineLocker lock;
    return database && database == mDumbDatabase.get();
}

u32 DatabaseManager::get_DatabaseCount() {
    GlobalEngineLocker lock;
    return mDatabases->get_Count();
}

I_Database* DatabaseManager::get_Database(u32 index) {
    GlobalEngineLocker lock;
    if (index == 0 || index > mDatabases->get_Count()) return nullptr;
    return (*mDatabases)[index - 1];
}

I_Database* DatabaseManager::get_Database(const char16_t* name) {
    GlobalEngineLocker lock;
    if (mDumbDatabase && NameMatches(mDumbDatabase.get(), name)) return mDumbDatabase.get();
    for (I_Database* database : *mDatabases) {
        if (NameMatches(database, name)) return database;
    }
    return nullptr;
}

I_Database* DatabaseManager::get_NotProjectDatabase(const char16_t* name) {
    GlobalEngineLocker lock;
    for (I_Database* database : *mDatabases) {
        if (IsProjectDatabase(database)) continue;
        if (NameMatches(database, name)) return database;
    }
    return nullptr;
}

I_Database* DatabaseManager::get_MasterDb() {
    GlobalEngineLocker lock;
    for (I_Database* database : *mDatabases) {
        try {
            if (database->get_Name() == u"master.zdb") return database;
        } catch (...) {
            LogIgnored("reading a database's name");
        }
    }
    return nullptr;
}

u32 DatabaseManager::FindIndex(const I_Database* database) const {
    return mDatabases->FindItem(const_cast<I_Database*>(database));
}

void DatabaseManager::Destroy_Databases(bool remote) {
    GlobalEngineLocker lock;

    if (mDumbDatabase) {
        IgnoreErrors("closing the dumb database", [&] { if (mDumbDatabase->get_IsOpen()) mDumbDatabase->Close(); });
        mDumbDatabase = nullptr;
    }

    // A database's Close unregisters it, so walk a copy.
    std::vector<I_Database*> snapshot(mDatabases->begin(), mDatabases->end());
    for (I_Database* database : snapshot) {
        IgnoreErrors("closing a database at shut-down", [&] {
            if (database->get_IsRemote() == remote && database->get_IsOpen()) database->Close();
        });
        UnRegisterDatabase(database);
    }
    // Entries a Close registered meanwhile go too: the list ends empty.
    mDatabases->Clear();
}

bool IsProject(const String& path) { return ExtractFileExt(path).caseCompare(u"zsp", -1) == 0; }

bool IsProject(smart_ptr<I_Database> database) {
    GlobalEngineLocker lock;
    return IsProjectDatabase(database.get());
}

}  // namespace brik
