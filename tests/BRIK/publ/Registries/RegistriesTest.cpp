#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Type.h"
#include "Files/Location.h"
#include "Locks/GlobalEngineLocker.h"
#include "Registries/DatabaseManager.h"
#include "Registries/ProjectManager.h"

using namespace brik;
using brik::zsql::I_ZProject;
using brik::zsql::ProjectManager;

namespace {

class FakeDb : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeDb)
    BRIK_INTERFACE(I_Database, ::brik::iid::I_Database)
    BRIK_INTERFACE_TABLE_END()

  public:
    FakeDb(const char16_t* name, const char16_t* path, bool remote = false)
        : mName(name), mPath(path), mRemote(remote) {}

    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }

    String get_Name() const override { return String(mName); }
    smart_ptr<I_Location> get_Location() const override {
        return smart_ptr<I_Location>(CreateDiskLocation(mPath));
    }
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsRemote() const override { return mRemote; }
    void Close() override {
        ++closeCount;
        // As a real database does: it leaves the registry when it closes.
        DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
        mOpen = false;
        if (throwOnClose) throw xDBError(0x51000, "close failed");
    }

    int closeCount = 0;
    bool throwOnClose = false;
    bool mOpen = true;

  private:
    const char16_t* mName;
    const char16_t* mPath;
    bool mRemote;
};

class FakeProject : public I_ZProject {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeProject)

  public:
    FakeProject(const char16_t* name, bool remote = false) : mName(name), mRemote(remote) {}
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsRemote() const override { return mRemote; }
    String get_Name() const override { return String(mName); }
    void Close() override {
        ++closeCount;
        ProjectManager::get_ProjectManager()->UnRegisterProject(this);
        mOpen = false;
        if (throwOnClose) throw xReportError(0x95000, "close failed");
    }

    int closeCount = 0;
    bool throwOnClose = false;
    bool mOpen = true;

  private:
    const char16_t* mName;
    bool mRemote;
};

smart_ptr<FakeDb> Db(const char16_t* name, const char16_t* path, bool remote = false) {
    return smart_ptr<FakeDb>(new FakeDb(name, path, remote));
}

class Registries : public ::testing::Test {
  protected:
    DatabaseManager* dm = DatabaseManager::get_DatabaseManager();
    ProjectManager* pm = ProjectManager::get_ProjectManager();

    void TearDown() override {
        // The registries are eternal: leave them empty for the next test.
        while (dm->get_DatabaseCount()) dm->UnRegisterDatabase(dm->get_Database(1u));
        dm->RegisterDumbDatabase(nullptr);
        while (pm->get_ProjectCount()) pm->UnRegisterProject(pm->get_Project(1u));
    }
};

}  // namespace

TEST_F(Registries, OneInstanceFromEveryThread) {
    std::vector<DatabaseManager*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = DatabaseManager::get_DatabaseManager(); });
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(dm, p);
    EXPECT_EQ(pm, ProjectManager::get_ProjectManager());
}

TEST_F(Registries, RegisterOnceAndKeepOrder) {
    auto a = Db(u"a.zdb", u"/d/a.zdb"), b = Db(u"b.zdb", u"/d/b.zdb"), c = Db(u"c.zdb", u"/d/c.zdb");
    dm->RegisterDatabase(a);
    dm->RegisterDatabase(a);
    EXPECT_EQ(1u, dm->get_DatabaseCount());
    dm->RegisterDatabase(b);
    dm->RegisterDatabase(c);
    EXPECT_EQ(3u, dm->get_DatabaseCount());
    // Borrowed: registering takes no reference.
    EXPECT_EQ(1u, a->get_RefsCount());

    dm->UnRegisterDatabase(b);
    EXPECT_EQ(a.get(), dm->get_Database(1u));
    EXPECT_EQ(c.get(), dm->get_Database(2u));
    EXPECT_EQ(nullptr, dm->get_Database(0u));
    EXPECT_EQ(nullptr, dm->get_Database(3u));
    EXPECT_EQ(1u, dm->FindIndex(a));
    EXPECT_EQ(0u, dm->FindIndex(b));
    EXPECT_EQ(2u, dm->FindIndex(c));
    dm->UnRegisterDatabase(b);  // absent: nothing
    dm->UnRegisterDatabase(nullptr);
    EXPECT_EQ(2u, dm->get_DatabaseCount());
}

TEST_F(Registries, DumbDatabaseStandsApart) {
    auto dumb = Db(u"system_dumb.zdb", u"system_dumb.zdb");
    auto other = Db(u"other.zdb", u"/d/other.zdb");
    dm->RegisterDumbDatabase(dumb);
    EXPECT_EQ(2u, dumb->get_RefsCount());
    dm->RegisterDatabase(dumb);
    EXPECT_EQ(0u, dm->get_DatabaseCount());
    EXPECT_EQ(nullptr, dm->get_Database(1u));
    EXPECT_TRUE(dm->IsDumbDatabase(dumb));
    EXPECT_FALSE(dm->IsDumbDatabase(other));
    EXPECT_FALSE(dm->IsDumbDatabase(nullptr));
    EXPECT_EQ(dumb.get(), dm->get_Database(u"system_dumb"));

    // The dumb database wins a name lookup over a listed namesake.
    auto twin = Db(u"SYSTEM_DUMB.zdb", u"/d/SYSTEM_DUMB.zdb");
    dm->RegisterDatabase(twin);
    EXPECT_EQ(dumb.get(), dm->get_Database(u"system_dumb"));

    dm->RegisterDumbDatabase(other);
    EXPECT_EQ(1u, dumb->get_RefsCount());
    dm->RegisterDumbDatabase(nullptr);
    EXPECT_EQ(1u, other->get_RefsCount());
    EXPECT_FALSE(dm->IsDumbDatabase(other));
    EXPECT_EQ(twin.get(), dm->get_Database(u"system_dumb"));
}

TEST_F(Registries, LookupByNameCutAtFirstDotIgnoringCase) {
    auto sales = Db(u"Sales.zdb", u"/d/Sales.zdb");
    auto multi = Db(u"a.b.zdb", u"/d/a.b.zdb");
    dm->RegisterDatabase(sales);
    dm->RegisterDatabase(multi);
    struct Case {
        const char16_t* name;
        I_Database* expected;
    } cases[] = {{u"sales", sales}, {u"SALES", sales},  {u"Sales", sales}, {u"sales.zdb", nullptr},
                 {u"sale", nullptr}, {u"a", multi},     {u"a.b", nullptr}, {u"", nullptr},
                 {nullptr, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, dm->get_Database(c.name)) << (c.name ? String(c.name).getBufferUtf8() : "null");
        EXPECT_EQ(c.expected, dm->get_NotProjectDatabase(c.name));
    }
}

TEST_F(Registries, MasterDbExactName) {
    auto upper = Db(u"Master.zdb", u"/d/Master.zdb");
    dm->RegisterDatabase(upper);
    EXPECT_EQ(nullptr, dm->get_MasterDb());
    auto master = Db(u"master.zdb", u"/d/master.zdb");
    dm->RegisterDatabase(master);
    EXPECT_EQ(master.get(), dm->get_MasterDb());
    // Never the dumb database.
    dm->UnRegisterDatabase(master);
    dm->RegisterDumbDatabase(master);
    EXPECT_EQ(nullptr, dm->get_MasterDb());
}

TEST_F(Registries, ProjectsByExtension) {
    struct Case {
        const char16_t* path;
        bool project;
    } cases[] = {{u"/d/report.zsp", true}, {u"/d/REPORT.ZSP", true}, {u"/d/report.Zsp", true},
                 {u"/d/report.zdb", false}, {u"/d/report", false},    {u"/d/report.zspx", false},
                 {u"zsp", false},            {u"", false}};
    for (const auto& c : cases) EXPECT_EQ(c.project, IsProject(String(c.path))) << String(c.path).getBufferUtf8();

    auto project = Db(u"Sales.zsp", u"/d/SALES.ZSP");
    auto plain = Db(u"sales.zdb", u"/e/sales.zdb");
    EXPECT_TRUE(IsProject(smart_ptr<I_Database>(project)));
    EXPECT_FALSE(IsProject(smart_ptr<I_Database>(plain)));
    EXPECT_FALSE(IsProject(smart_ptr<I_Database>()));

    dm->RegisterDatabase(project);
    dm->RegisterDatabase(plain);
    EXPECT_EQ(project.get(), dm->get_Database(u"sales"));
    EXPECT_EQ(plain.get(), dm->get_NotProjectDatabase(u"sales"));
    dm->UnRegisterDatabase(plain);
    EXPECT_EQ(nullptr, dm->get_NotProjectDatabase(u"sales"));
}

TEST_F(Registries, ListIsSharedNotCopied) {
    auto list = dm->get_Databases();
    EXPECT_EQ(0u, list->get_Count());
    auto a = Db(u"a.zdb", u"/d/a.zdb");
    dm->RegisterDatabase(a);
    ASSERT_EQ(1u, list->get_Count());
    EXPECT_EQ(a.get(), (*list)[0]);
}

TEST_F(Registries, DestroyClosesOneKindAndForgetsAll) {
    auto a = Db(u"a.zdb", u"/d/a.zdb"), b = Db(u"b.zdb", u"/d/b.zdb"), c = Db(u"c.zdb", u"/d/c.zdb");
    auto proxy = Db(u"r.zdb", u"/d/r.zdb", true);
    auto closed = Db(u"z.zdb", u"/d/z.zdb");
    closed->mOpen = false;
    auto dumb = Db(u"system_dumb.zdb", u"system_dumb.zdb");
    a->throwOnClose = true;  // must not keep the others from closing
    for (auto* d : {a.get(), proxy.get(), b.get(), closed.get(), c.get()}) dm->RegisterDatabase(d);
    dm->RegisterDumbDatabase(dumb);

    dm->Destroy_Databases(false);

    EXPECT_EQ(1, a->closeCount);
    EXPECT_EQ(1, b->closeCount);
    EXPECT_EQ(1, c->closeCount);
    EXPECT_EQ(0, proxy->closeCount);
    EXPECT_TRUE(proxy->get_IsOpen());
    EXPECT_EQ(0, closed->closeCount);
    EXPECT_EQ(1, dumb->closeCount);
    EXPECT_EQ(1u, dumb->get_RefsCount());
    EXPECT_EQ(0u, dm->get_DatabaseCount());
    EXPECT_EQ(nullptr, dm->get_Database(u"system_dumb"));

    // Filled again after a shut-down.
    dm->RegisterDatabase(b);
    EXPECT_EQ(1u, dm->get_DatabaseCount());
}

TEST_F(Registries, DestroyRemoteClosesOnlyProxies) {
    auto local = Db(u"a.zdb", u"/d/a.zdb");
    auto proxy = Db(u"r.zdb", u"/d/r.zdb", true);
    dm->RegisterDatabase(local);
    dm->RegisterDatabase(proxy);
    dm->Destroy_Databases(true);
    EXPECT_EQ(0, local->closeCount);
    EXPECT_EQ(1, proxy->closeCount);
    EXPECT_EQ(0u, dm->get_DatabaseCount());
}

TEST_F(Registries, DatabaseWithoutRegistryServicesIsHarmless) {
    // A database that does not tell its name, file or state yet.
    class Bare : public I_Database {
        BRIK_REFCOUNTED()
        BRIK_IDENTITY_TABLE(Bare)

      public:
        smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
        void DropType(smart_ptr<I_Type>) override {}
        DTFormat* get_DTFormat() override { return nullptr; }
    };
    smart_ptr<I_Database> bare(new Bare);
    EXPECT_THROW(bare->get_Name(), xFeatureError);
    dm->RegisterDatabase(bare);
    EXPECT_EQ(nullptr, dm->get_Database(u"x"));
    EXPECT_EQ(nullptr, dm->get_NotProjectDatabase(u"x"));
    EXPECT_EQ(nullptr, dm->get_MasterDb());
    EXPECT_FALSE(IsProject(bare));
    dm->Destroy_Databases(false);
    EXPECT_EQ(0u, dm->get_DatabaseCount());
}

TEST_F(Registries, OperationsNestUnderTheEngineLock) {
    auto a = Db(u"a.zdb", u"/d/a.zdb");
    GlobalEngineLocker outer;
    dm->RegisterDatabase(a);
    EXPECT_EQ(a.get(), dm->get_NotProjectDatabase(u"A"));
    EXPECT_TRUE(gIsGlobalLockTaken.get());
}

TEST_F(Registries, Projects) {
    smart_ptr<FakeProject> p1(new FakeProject(u"Sales.zsp")), p2(new FakeProject(u"hr.zsp")),
        p3(new FakeProject(u"remote.zsp", true));
    pm->RegisterProject(p1);
    pm->RegisterProject(p1);
    pm->RegisterProject(p2);
    pm->RegisterProject(p3);
    EXPECT_EQ(3u, pm->get_ProjectCount());
    EXPECT_EQ(1u, p1->get_RefsCount());
    EXPECT_EQ(p2.get(), pm->get_Project(2u));
    EXPECT_EQ(nullptr, pm->get_Project(0u));
    EXPECT_EQ(nullptr, pm->get_Project(4u));
    EXPECT_EQ(p1.get(), pm->get_Project(u"SALES"));
    EXPECT_EQ(nullptr, pm->get_Project(u"sales.zsp"));
    EXPECT_EQ(3u, pm->FindIndex(p3));

    auto list = pm->get_Projects();
    pm->UnRegisterProject(p2);
    EXPECT_EQ(2u, list->get_Count());
    EXPECT_EQ(p3.get(), pm->get_Project(2u));
    pm->RegisterProject(p2);

    p1->throwOnClose = true;
    pm->Destroy_Projects(false);
    EXPECT_EQ(1, p1->closeCount);
    EXPECT_EQ(1, p2->closeCount);
    EXPECT_EQ(0, p3->closeCount);
    EXPECT_EQ(0u, pm->get_ProjectCount());
}
