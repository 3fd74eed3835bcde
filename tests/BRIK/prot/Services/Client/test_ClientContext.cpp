#include <gtest/gtest.h>

#include <thread>

#include "Nodes/Expressions/Variables/GlobalVariables.h"
#include "Exceptions/Exceptions.h"
#include "Files/Location.h"
#include "Interfaces/I_ClientHandler.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Services/Client/ClientContext.h"

namespace brik {
namespace {

bool IsEmpty(const ClientContext* c) {
    return c->clientId == 0 && c->userId == 0 && c->clientHandler == nullptr &&
           c->reserved == nullptr && !c->backupFolder && !c->databasesFolder &&
           !c->projectsFolder && !c->sqliteFolder && !c->duckdbFolder &&
           c->allowReadOnlyChange == 0 && c->serverCallback == nullptr;
}

void SendUdp(const char*, u16, const char16_t*, u32) {}

smart_ptr<I_Location> MakeFolder(const char* path) {
    return smart_ptr<I_Location>(CreateDiskLocation(path));
}

TEST(ClientContext, FreshThreadHasEmptyContextSameTwice) {
    ClientContext* first = nullptr;
    ClientContext* second = nullptr;
    bool empty = false;
    std::thread t([&] {
        first = GetClientContext();
        empty = IsEmpty(first);
        second = GetClientContext();
    });
    t.join();
    EXPECT_TRUE(empty);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
}

TEST(ClientContext, ClearKeepsReadOnlyFlagAndReleasesFolders) {
    ClientContext* c = GetClientContext();
    auto folder = MakeFolder("/tmp/");
    u32 before = folder->get_RefsCount();
    c->clientId = 7;
    c->userId = 8;
    c->reserved = c;
    c->backupFolder = folder;
    c->duckdbFolder = folder;
    c->allowReadOnlyChange = 1;
    c->serverCallback = &SendUdp;
    EXPECT_EQ(folder->get_RefsCount(), before + 2);
    ClearCurrentClientContext();
    EXPECT_EQ(c->allowReadOnlyChange, 1);
    c->allowReadOnlyChange = 0;
    EXPECT_TRUE(IsEmpty(c));
    EXPECT_EQ(folder->get_RefsCount(), before);
}

TEST(ClientContext, CloneCopiesEveryFieldAndSelfCloneKeepsFolders) {
    ClientContext a;
    auto folder = MakeFolder("/tmp/");
    a.clientId = 1;
    a.userId = 2;
    a.backupFolder = folder;
    a.sqliteFolder = folder;
    a.allowReadOnlyChange = 1;
    a.serverCallback = &SendUdp;
    ClientContext b;
    b.Clone(&a);
    EXPECT_EQ(b.clientId, 1u);
    EXPECT_EQ(b.userId, 2u);
    EXPECT_EQ(b.backupFolder.get(), folder.get());
    EXPECT_EQ(b.sqliteFolder.get(), folder.get());
    EXPECT_EQ(b.allowReadOnlyChange, 1);
    EXPECT_EQ(b.serverCallback, &SendUdp);
    a.Clone(&a);
    folder = nullptr;
    ASSERT_TRUE(a.backupFolder);
    EXPECT_TRUE(a.backupFolder->get_Path() == b.backupFolder->get_Path());
}

TEST(ClientContext, CurrentDbPerThreadUnlessServerMode) {
    auto* db = reinterpret_cast<I_Database*>(0x1000);
    SetCurrentDb(db);
    I_Database* seen = db;
    std::thread([&] { seen = GetCurrentDb(); }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(GetCurrentDb(), db);

    gKernelInServerMode = true;
    SetCurrentDb(db);
    std::thread([&] { seen = GetCurrentDb(); }).join();
    EXPECT_EQ(seen, db);
    SetCurrentDb(nullptr);
    gKernelInServerMode = false;
    SetCurrentDb(nullptr);
}

TEST(ClientContext, GlobalVariableLookupsBeforeKernelStartReportNotAvailable) {
    ASSERT_EQ(gGlobalVariables, nullptr);
    smart_ptr<ENode> node;
    try {
        FindOrCreateGlobalVariable(node, String("@x"), nullptr);
        FAIL();
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
    }
    EXPECT_THROW(FindGlobalVariable(node, String("@@x"), nullptr), xFeatureError);
    EXPECT_EQ(FindGlobalVariable(String("@@x")), nullptr);
}

}  // namespace
}  // namespace brik

namespace brik {
namespace {

class BackupHandler : public I_ClientHandler {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(BackupHandler)
  public:
    u32 get_ClientLanguageID() const override { return 2; }
    smart_ptr<I_Location> get_BackupLocation() const override { return folder; }
    bool get_CanTakeNotifications() const override { return false; }
    void SendNotification(Notification*) override {}
    smart_ptr<I_Location> folder;
};

TEST(ClientContext, ServerBackupLocationOnlyThroughHandler) {
    ClearCurrentClientContext();
    EXPECT_FALSE(ServerBackupLocation().has_value());
    smart_ptr<BackupHandler> handler(new BackupHandler);
    handler->folder = MakeFolder("/tmp/backups/");
    GetClientContext()->clientHandler = handler.get();
    auto location = ServerBackupLocation();
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->get(), handler->folder.get());
    ClearCurrentClientContext();
}

}  // namespace
}  // namespace brik
