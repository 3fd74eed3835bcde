#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Hooks/EngineHooks.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_ZProject.h"
#include "Registries/DatabaseManager.h"
#include "Registries/ProjectManager.h"
#include "Start/KernelStart.h"
#include "Strings/String.h"
#include "Values/I_Value.h"

using namespace brik;
using namespace brik::zsql;

namespace {

class MadeSqlDb : public I_SqlDatabase {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(MadeSqlDb)
    BRIK_INTERFACE(I_SqlDatabase, ::brik::iid::I_SqlDatabase)
    BRIK_INTERFACE_TABLE_END()

  public:
    u32 get_CursorCount() const override { return 0; }
    I_Cursor* get_Cursor(u32) const override { return nullptr; }
};

struct FactoryCall {
    int calls = 0;
    EStorageType storage = kStorage_Default;
    bool flag = true;
};
FactoryCall gFactoryCall;

smart_ptr<I_SqlDatabase> RecordingFactory(EStorageType storage, bool flag) {
    ++gFactoryCall.calls;
    gFactoryCall.storage = storage;
    gFactoryCall.flag = flag;
    return smart_ptr<I_SqlDatabase>(new MadeSqlDb);
}

// What happened during a shut-down, in order.
std::vector<std::string> gEvents;

void RecordingShutDownHook() {
    gEvents.push_back("hook with " + std::to_string(DatabaseManager::get_DatabaseManager()->get_DatabaseCount()) +
                      " open");
}

class DuckExtension : public I_DuckDBExtension {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(DuckExtension)
    BRIK_INTERFACE(I_DuckDBExtension, ::brik::iid::I_DuckDBExtension)
    BRIK_INTERFACE_TABLE_END()
};

class SqliteExtension : public I_SqliteExtension {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SqliteExtension)
    BRIK_INTERFACE(I_SqliteExtension, ::brik::iid::I_SqliteExtension)
    BRIK_INTERFACE_TABLE_END()
};

// One extension slot: storing takes one reference, replacing releases the old object once,
// null empties the slot.
template <class Object, class Set, class Get>
void CheckExtensionSlot(Set set, Get get) {
    smart_ptr<Object> a(new Object), b(new Object);
    set(a);
    EXPECT_EQ(a->get_RefsCount(), 2u);
    EXPECT_EQ(get().get(), a.get());
    set(b);
    EXPECT_EQ(a->get_RefsCount(), 1u);
    EXPECT_EQ(b->get_RefsCount(), 2u);
    set(b);
    EXPECT_EQ(b->get_RefsCount(), 2u);
    {
        auto held = get();
        EXPECT_EQ(held.get(), b.get());
        EXPECT_EQ(b->get_RefsCount(), 3u);
    }
    set(nullptr);
    EXPECT_FALSE(get());
    EXPECT_EQ(b->get_RefsCount(), 1u);
}

class ClosingDb : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ClosingDb)
    BRIK_INTERFACE(I_Database, ::brik::iid::I_Database)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsRemote() const override { return false; }
    void Close() override {
        gEvents.push_back("database closed");
        DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
        mOpen = false;
    }

  private:
    bool mOpen = true;
};

class ClosingProject : public I_ZProject {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(ClosingProject)

  public:
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsRemote() const override { return false; }
    String get_Name() const override { return String(u"report.zsp"); }
    void Close() override {
        gEvents.push_back("project closed");
        ProjectManager::get_ProjectManager()->UnRegisterProject(this);
        mOpen = false;
    }

  private:
    bool mOpen = true;
};

std::u16string Text(const String& s) { return s.c_str() ? std::u16string(s.c_str()) : std::u16string(); }

}  // namespace

// Runs first: nothing has stored a factory or a hook yet (later tests empty the slots again).
TEST(EngineHooks, EmptySlotsAnswerNothing) {
    EXPECT_FALSE(CreateLocalSQLDatabase(kStorage_Default, false));
    gEvents.clear();
    OnZeloraShutDown();
    EXPECT_TRUE(gEvents.empty());
    EXPECT_FALSE(GetDuckDBExtension());
    EXPECT_FALSE(GetSqliteExtension());
}

TEST(EngineHooks, FactoryAndHookAreCalledThroughTheSlots) {
    gFactoryCall = {};
    SetCreateDatabaseFunction(&RecordingFactory);
    smart_ptr<I_SqlDatabase> db = CreateLocalSQLDatabase(kStorage_Disk, false);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->get_RefsCount(), 1u);
    EXPECT_EQ(gFactoryCall.calls, 1);
    EXPECT_EQ(gFactoryCall.storage, kStorage_Disk);
    EXPECT_FALSE(gFactoryCall.flag);
    SetCreateDatabaseFunction(nullptr);
    EXPECT_FALSE(CreateLocalSQLDatabase(kStorage_Disk, false));
    EXPECT_EQ(gFactoryCall.calls, 1);

    gEvents.clear();
    SetOnZeloraShutDownFunction(&RecordingShutDownHook);
    OnZeloraShutDown();
    SetOnZeloraShutDownFunction(nullptr);
    OnZeloraShutDown();
    EXPECT_EQ(gEvents, std::vector<std::string>{"hook with 0 open"});
}

TEST(EngineHooks, ExtensionSlotsHoldOneReference) {
    CheckExtensionSlot<DuckExtension>([](smart_ptr<I_DuckDBExtension> e) { SetDuckDBExtension(e); },
                                      [] { return GetDuckDBExtension(); });
    CheckExtensionSlot<SqliteExtension>([](smart_ptr<I_SqliteExtension> e) { SetSqliteExtension(e); },
                                        [] { return GetSqliteExtension(); });
}

TEST(EngineHooks, DuckDBEnvelopesAreJsonWithMembersInOrder) {
    struct Case {
        smart_ptr<I_Value> (*make)(const String&, const String&);
        const char16_t* type;
        const char16_t* value;
        const char16_t* json;
    };
    const Case cases[] = {
        {&CreateDuckDBValueEnvelope, u"HUGEINT", u"12",
         u"{\"duckdb_value\":true,\"value_type\":\"HUGEINT\",\"value\":\"12\"}"},
        {&CreateDuckDBVariantEnvelope, u"VARCHAR", u"say \"hi\"",
         u"{\"duckdb_variant\":true,\"variant_type\":\"VARCHAR\",\"value\":\"say \\\"hi\\\"\"}"},
    };
    for (const Case& c : cases) {
        smart_ptr<I_Value> envelope = c.make(String(c.type), String(c.value));
        ASSERT_TRUE(envelope);
        EXPECT_EQ(envelope->get_RefsCount(), 1u);
        EXPECT_EQ(envelope->get_Type(), kTypeJSON);
        EXPECT_FALSE(envelope->get_IsNull());
        EXPECT_EQ(Text(envelope->get_String()), std::u16string(c.json));
    }
}

// The kernel's start fills the slots and its shut-down runs the hook while the databases and
// projects are still open, then closes them.
TEST(EngineHooks, KernelStartStoresTheHooksAndShutDownRunsThemFirst) {
    ZeloraShutDown();
    gEvents.clear();
    SetOnZeloraShutDownFunction(&RecordingShutDownHook);
    ASSERT_NE(ZeloraInit(524288), 0u);
    // The SQL layer's factory is stored; until that layer exists it reports itself not available.
    try {
        CreateLocalSQLDatabase(kStorage_Default, false);
        ADD_FAILURE() << "no error";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
    // The start replaced the hook stored before it.
    ZeloraShutDown();
    EXPECT_TRUE(gEvents.empty());

    ASSERT_NE(ZeloraInit(524288), 0u);
    SetOnZeloraShutDownFunction(&RecordingShutDownHook);
    smart_ptr<ClosingDb> db(new ClosingDb);
    smart_ptr<ClosingProject> project(new ClosingProject);
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(db);
    ProjectManager::get_ProjectManager()->RegisterProject(project);
    ZeloraShutDown();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"hook with 1 open", "database closed", "project closed"}));
    EXPECT_EQ(DatabaseManager::get_DatabaseManager()->get_DatabaseCount(), 0u);
    EXPECT_EQ(ProjectManager::get_ProjectManager()->get_ProjectCount(), 0u);

    SetCreateDatabaseFunction(nullptr);
    SetOnZeloraShutDownFunction(nullptr);
}
