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
class ENode;
class ENode_ParameterDef;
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

// The registry of the server-wide SQL variables: session variables ("@x", one value per client)
// and system variables ("@@x", such as the error variables the SQL database sets after a failure).
// One mutex guards both lists. Made by kernel start, destroyed by shut-down.
struct GlobalVariables {
    GlobalVariables();
    ~GlobalVariables();
    GlobalVariables(const GlobalVariables&) = delete;
    GlobalVariables& operator=(const GlobalVariables&) = delete;

    Thread_Mutex_Win mutex;
    std::vector<smart_ptr<ENode_ParameterDef>> userVariables;
    std::vector<smart_ptr<ENode_ParameterDef>> systemVariables;
};

extern GlobalVariables* gGlobalVariables;

// The variable of that exact name in the user list (FindOrCreateGlobalVariable) or the system list
// (FindGlobalVariable), switched to the calling client's value; made (no type, mode 3), prepared
// with the environment (a plain one when null) and appended when absent. Before kernel start
// (no registry): xFeatureError 0xA000.
void FindOrCreateGlobalVariable(smart_ptr<ENode>& node, const String& name, Environment* environment);
void FindGlobalVariable(smart_ptr<ENode>& node, const String& name, Environment* environment);
// The system variable of that name, switched to the calling client's value, or null: never made.
smart_ptr<ENode> FindGlobalVariable(const String& name);

// A client has gone: its value of every session variable is dropped (the variable selects afresh
// on its next access). The variables' part of the server's client-departure call.
void DropClientVariableValues(u64 clientId);

}  // namespace brik
