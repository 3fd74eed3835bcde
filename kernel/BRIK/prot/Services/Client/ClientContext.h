// The calling thread's client context, the current database and the global variable registry.
#pragma once

#include <optional>
#include <vector>

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Files/I_Location.h"
#include "Locks/Thread_Mutex_Win.h"

namespace brik {

struct I_ClientHandler;
struct I_Database;
struct Environment;
class String;

using ServerUdpCallback = void (*)(const char* host, u16 port, const char16_t* payload,
                                   u32 clientId);

struct ClientContext {
    ClientContext() = default;
    ~ClientContext() = default;
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;

    // Copies every field; the folders take their new reference before the old one goes,
    // so cloning a context onto itself keeps them alive.
    void Clone(const ClientContext* other);
    // Empties the context but keeps allowReadOnlyChange.
    void Clear();

    u64 clientId = 0;
    u64 userId = 0;
    I_ClientHandler* clientHandler = nullptr;  // not counted
    void* reserved = nullptr;                  // not counted
    smart_ptr<I_Location> backupFolder;
    smart_ptr<I_Location> databasesFolder;
    smart_ptr<I_Location> projectsFolder;
    smart_ptr<I_Location> sqliteFolder;
    smart_ptr<I_Location> duckdbFolder;
    u8 allowReadOnlyChange = 0;
    ServerUdpCallback serverCallback = nullptr;
};

// Never null: the first call on a thread makes an empty context.
ClientContext* GetClientContext();
void ClearCurrentClientContext();
// The thread-end hook: deletes the calling thread's context.
void DeleteCurrentClientContext();

// The serving server's backup folder: engaged (possibly null) when the calling thread serves a
// client through a handler, empty otherwise. Kernel start's backup-location hook.
std::optional<smart_ptr<I_Location>> ServerBackupLocation();

// Per thread, or one for the process in server mode or global thread-safe mode.
I_Database* GetCurrentDb();
void SetCurrentDb(I_Database* db);

// Process-wide switches of the kernel.
extern bool gKernelInServerMode;
extern bool gGlobalThreadSafe;

}  // namespace brik
