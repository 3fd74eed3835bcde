#include "Services/Client/ClientContext.h"

#include <memory>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_ClientHandler.h"

namespace brik {

bool gKernelInServerMode = false;
bool gGlobalThreadSafe = false;

namespace {
// Owned by the slot so that a thread ending without the kernel's thread-end hook frees it too.
thread_local std::unique_ptr<ClientContext> tContext;
thread_local I_Database* tCurrentDb = nullptr;
I_Database* gCurrentDb = nullptr;
}  // namespace

void ClientContext::Clone(const ClientContext* other) {
    if (!other || other == this) return;
    clientId = other->clientId;
    userId = other->userId;
    clientHandler = other->clientHandler;
    reserved = other->reserved;
    backupFolder = other->backupFolder;
    databasesFolder = other->databasesFolder;
    projectsFolder = other->projectsFolder;
    sqliteFolder = other->sqliteFolder;
    duckdbFolder = other->duckdbFolder;
    allowReadOnlyChange = other->allowReadOnlyChange;
    serverCallback = other->serverCallback;
}

void ClientContext::Clear() {
    clientId = 0;
    userId = 0;
    clientHandler = nullptr;
    reserved = nullptr;
    duckdbFolder = nullptr;
    sqliteFolder = nullptr;
    projectsFolder = nullptr;
    databasesFolder = nullptr;
    backupFolder = nullptr;
    serverCallback = nullptr;
}

ClientContext* GetClientContext() {
    if (!tContext) tContext = std::make_unique<ClientContext>();
    return tContext.get();
}

void ClearCurrentClientContext() { GetClientContext()->Clear(); }

void DeleteCurrentClientContext() { tContext.reset(); }

std::optional<smart_ptr<I_Location>> ServerBackupLocation() {
    I_ClientHandler* handler = GetClientContext()->clientHandler;
    if (!handler) return std::nullopt;
    return handler->get_BackupLocation();
}

I_Database* GetCurrentDb() {
    return (gKernelInServerMode || gGlobalThreadSafe) ? gCurrentDb : tCurrentDb;
}

void SetCurrentDb(I_Database* db) {
    if (gKernelInServerMode || gGlobalThreadSafe)
        gCurrentDb = db;
    else
        tCurrentDb = db;
}

}  // namespace brik
