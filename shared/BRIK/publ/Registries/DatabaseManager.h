// The process-wide registry of open databases, with the in-memory database of the
// in-process SQL connection and the master database.
#pragma once

#include "Arrays/Array.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Database.h"
#include "Resources/Singleton.h"
#include "Strings/String.h"

namespace brik {

using ArrayOfDatabases = ArrayOfPtrs<I_Database*>;

// Entries are borrowed: a database registers itself after a successful create or open and
// unregisters itself when it closes. Nothing here throws.
class DatabaseManager : public SingletonEternal<DatabaseManager> {
    friend class Singleton<DatabaseManager>;

  public:
    static DatabaseManager* get_DatabaseManager() { return &GetInstance(); }

    // The operations below run under the engine lock unless said otherwise.

    // Nothing for the dumb database or a database already listed.
    void RegisterDatabase(I_Database* database);
    void UnRegisterDatabase(I_Database* database);
    // Holds one reference; null clears the slot.
    void RegisterDumbDatabase(smart_ptr<I_Database> database);
    bool IsDumbDatabase(const I_Database* database);

    // The dumb database is never counted nor indexed.
    u32 get_DatabaseCount();
    // 1-based; null outside 1 to the count.
    I_Database* get_Database(u32 index);
    // By the name cut at its first ".", without regard to case; dumb database first.
    I_Database* get_Database(const char16_t* name);
    // As get_Database(name) over the list only, passing over project databases.
    I_Database* get_NotProjectDatabase(const char16_t* name);
    // The first listed database named exactly "master.zdb".
    I_Database* get_MasterDb();

    // No lock: 1-based position, 0 when absent.
    u32 FindIndex(const I_Database* database) const;
    // No lock: the manager's own list (later registrations show in it).
    smart_ptr<ArrayOfDatabases> get_Databases() const { return mDatabases; }

    // Closes the open databases whose remote flag equals remote, forgets all of them and
    // drops the dumb database. Failures of the databases are dropped.
    void Destroy_Databases(bool remote);

  protected:
    DatabaseManager();
    ~DatabaseManager() override;

  private:
    smart_ptr<ArrayOfDatabases> mDatabases;
    smart_ptr<I_Database> mDumbDatabase;
};

// True when the path's extension is "zsp" in any case.
bool IsProject(const String& path);
// True for a database whose file is a project's; under the engine lock.
bool IsProject(smart_ptr<I_Database> database);

namespace internal {
// The candidate's name cut at its first "." equals name without regard to case.
bool RegistryNameMatches(const String& candidate, const char16_t* name);
}  // namespace internal

}  // namespace brik
