// The seams that hold their hooks as pointers: each default (nothing, or "not available" with its name),
// an installed hook reached with the caller's arguments, and null putting the default back. Kernel start
// reaches the seams it calls through the same pointers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Hooks/EngineHooks.h"
#include "Interfaces/I_Trigger.h"
#include "Services/Seams/FullText.h"
#include "Services/Seams/ObjectModel.h"
#include "Services/Seams/SchemaSeams.h"
#include "Services/Seams/SessionStatus.h"
#include "Services/Seams/SqlLayer.h"
#include "Services/Seams/TriggerFactory.h"
#include "Start/KernelStart.h"
#include "Strings/String.h"

namespace brik {
namespace {

std::vector<std::string> gCalls;

// Stand-ins that are only compared, never used.
char gTableTag;
char gDatabaseTag;
I_Table* const kTable = reinterpret_cast<I_Table*>(&gTableTag);
I_Database* const kDatabase = reinterpret_cast<I_Database*>(&gDatabaseTag);

std::string Who(const void* p) { return p == &gTableTag ? "T" : p == &gDatabaseTag ? "D" : "?"; }

std::u16string Text(const String& s) { return std::u16string(s.c_str(), static_cast<std::size_t>(s.length())); }

// The texts here are ASCII.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(static_cast<char>(c));
    return out;
}

// The name a call reports itself "not available" with; empty when it raised nothing.
std::u16string NotAvailableName(const std::function<void()>& call) {
    try {
        call();
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
        return Text(e.get_Param(1));
    }
    return std::u16string();
}

struct DefaultCase {
    const char* what;
    std::function<void()> call;
    const char16_t* name;  // empty: the default does nothing
};

// Every default of the seams these tests cover, as the callers rely on it.
std::vector<DefaultCase> Defaults() {
    return {
        {"object model start", [] { StartObjectModel(); }, u""},
        {"object model init handlers", [] { InvokeObjectModelInitHandlers(); }, u""},
        {"object model error log", [] { LogObjectModelError(u"lost"); }, u""},
        {"SQL database factory", [] { zsql::CreateSqlDatabase(kStorage_Default, false); }, u"CreateSqlDatabase"},
        {"SQL shut-down", [] { zsql::ZSQL_OnZeloraShutDown(); }, u""},
        {"built-in aggregates", [] { RegisterBuiltinAggregates(); }, u""},
        {"full-text manager", [] { MakeTableFtsManager(kTable); }, u"Full-text search"},
        {"full-text manager release", [] { ReleaseTableFtsManager(kTable); }, u""},
        {"full-text record notice", [] { NotifyFtsRecordChange(kTable, 7, kFtsRecordAdded); }, u""},
        {"full-text field removal", [] { RemoveFieldFromFtsIndexes(kTable, 3); }, u""},
        {"full-text dirty mark", [] { MarkIndexesDirty(kTable); }, u""},
        {"full-text clear", [] { ClearTableFtsIndexes(kTable); }, u""},
        {"full-text flush", [] { FlushTableFullText(kTable); }, u""},
        {"fts_search procedure", [] { EnsureFtsSearchProcedure(); }, u""},
        {"database system objects", [] { SetUpDatabaseSystemObjects(kDatabase); }, u""},
        {"aggregate objects", [] { CollectAggregateObjects(kDatabase, true); }, u"User-defined aggregates"},
        {"triggers", [] { MakeTrigger(kDatabase, 1, String(u"t")); }, u"Triggers"},
        {"session status", [] { SetCurrentSessionStatus("Available"); }, u""},
    };
}

void ExpectDefaults() {
    gCalls.clear();
    for (const DefaultCase& c : Defaults()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NotAvailableName(c.call), std::u16string(c.name));
    }
    EXPECT_FALSE(get_CanMakeTriggers());
    // No hook of a test answered.
    EXPECT_TRUE(gCalls.empty());
}

class Seams : public ::testing::Test {
  protected:
    void SetUp() override { gCalls.clear(); }
    void TearDown() override {
        SetObjectModelHooks(nullptr);
        SetSqlLayerHooks(nullptr);
        SetFullTextHooks(nullptr);
        SetDatabaseSystemObjectsMaker(nullptr);
        SetAggregateObjectCollector(nullptr);
        SetTriggerFactory(nullptr);
        SetSessionStatusSetter(nullptr);
    }
};

TEST_F(Seams, DefaultsDoNothingOrReportNotAvailableByName) { ExpectDefaults(); }

const ObjectModelHooks kObjectModel{
    [] { gCalls.push_back("start"); },
    [] { gCalls.push_back("init"); },
    [](const std::u16string& text) { gCalls.push_back("log " + Narrow(text)); },
};

const SqlLayerHooks kSqlLayer{
    [](EStorageType storage, bool flag) {
        gCalls.push_back("create " + std::to_string(static_cast<u32>(storage)) + (flag ? " flag" : ""));
        return smart_ptr<zsql::I_SqlDatabase>();
    },
    [] { gCalls.push_back("shut down"); },
    [] { gCalls.push_back("aggregates"); },
};

FtsManager* RecordingManager(I_Table* table) {
    gCalls.push_back("make " + Who(table));
    return nullptr;
}

const FullTextHooks kFullText{
    [](I_Table* table) { gCalls.push_back("release " + Who(table)); },
    &RecordingManager,
    [](I_Table* table, REC_ID r, u32 kind) {
        gCalls.push_back("notice " + Who(table) + " " + std::to_string(r) + " " + std::to_string(kind));
    },
    [](I_Table* table, u16 field) { gCalls.push_back("remove " + Who(table) + " " + std::to_string(field)); },
    [](I_Table* table) { gCalls.push_back("dirty " + Who(table)); },
    [](I_Table* table) { gCalls.push_back("clear " + Who(table)); },
    [](I_Table* table) { gCalls.push_back("flush " + Who(table)); },
    [] { gCalls.push_back("fts_search"); },
};

smart_ptr<I_Trigger> RecordingTrigger(I_Database* database, u32 id, const String& name) {
    gCalls.push_back("trigger " + Who(database) + " " + std::to_string(id) + " " + Narrow(Text(name)));
    return nullptr;
}

smart_ptr<I_Trigger> OtherTrigger(I_Database*, u32, const String&) { return nullptr; }

TEST_F(Seams, InstalledHooksGetTheCallersArgumentsAndNullPutsTheDefaultsBack) {
    SetObjectModelHooks(&kObjectModel);
    SetSqlLayerHooks(&kSqlLayer);
    SetFullTextHooks(&kFullText);
    SetDatabaseSystemObjectsMaker([](I_Database* database) { gCalls.push_back("system objects " + Who(database)); });
    SetAggregateObjectCollector([](I_Database* database, bool forDump) {
        gCalls.push_back("aggregates of " + Who(database) + (forDump ? " for dump" : ""));
        return smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Unknown>>>();
    });
    EXPECT_EQ(SetTriggerFactory(&RecordingTrigger), nullptr);
    SetSessionStatusSetter([](const char* text) { gCalls.push_back(std::string("status ") + text); });

    for (const DefaultCase& c : Defaults()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NotAvailableName(c.call), u"");
    }
    EXPECT_TRUE(get_CanMakeTriggers());
    EXPECT_EQ(gCalls, (std::vector<std::string>{
                          "start", "init", "log lost", "create 0", "shut down", "aggregates", "make T", "release T",
                          "notice T 7 0", "remove T 3", "dirty T", "clear T", "flush T", "fts_search",
                          "system objects D", "aggregates of D for dump", "trigger D 1 t", "status Available"}));

    // The trigger setter answers the maker it replaces, so a scope can put it back.
    EXPECT_EQ(SetTriggerFactory(&OtherTrigger), &RecordingTrigger);
    EXPECT_EQ(SetTriggerFactory(nullptr), &OtherTrigger);

    SetObjectModelHooks(nullptr);
    SetSqlLayerHooks(nullptr);
    SetFullTextHooks(nullptr);
    SetDatabaseSystemObjectsMaker(nullptr);
    SetAggregateObjectCollector(nullptr);
    SetSessionStatusSetter(nullptr);
    ExpectDefaults();
}

// A set of hooks that fills some members leaves the others at their default.
TEST_F(Seams, NullMembersKeepTheirDefault) {
    static const FullTextHooks flushOnly{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         [](I_Table* table) { gCalls.push_back("flush " + Who(table)); }, nullptr};
    static const SqlLayerHooks shutDownOnly{nullptr, [] { gCalls.push_back("shut down"); }, nullptr};
    static const ObjectModelHooks initOnly{nullptr, [] { gCalls.push_back("init"); }, nullptr};
    SetFullTextHooks(&flushOnly);
    SetSqlLayerHooks(&shutDownOnly);
    SetObjectModelHooks(&initOnly);

    EXPECT_EQ(NotAvailableName([] { MakeTableFtsManager(kTable); }), u"Full-text search");
    EXPECT_EQ(NotAvailableName([] { zsql::CreateSqlDatabase(kStorage_Default, true); }), u"CreateSqlDatabase");
    NotifyFtsRecordChange(kTable, 1, kFtsRecordDeleted);
    EnsureFtsSearchProcedure();
    RegisterBuiltinAggregates();
    StartObjectModel();
    LogObjectModelError(u"lost");
    FlushTableFullText(kTable);
    zsql::ZSQL_OnZeloraShutDown();
    InvokeObjectModelInitHandlers();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"flush T", "shut down", "init"}));
}

void FailingLoader(const std::string& path) {
    if (path == "bad") throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Broken module");
}

// Kernel start and the extension walk call the object model, SQL layer and full-text seams; the SQL
// database factory and shut-down work reach the foundation's hooks through the seam.
TEST_F(Seams, KernelStartCallsTheInstalledHooks) {
    ZeloraShutDown();
    SetSqlLayerHooks(&kSqlLayer);
    SetFullTextHooks(&kFullText);
    SetObjectModelHooks(&kObjectModel);
    ASSERT_NE(ZeloraInit(524288), 0u);
    // The object model's start runs once per process, maybe before this test.
    std::erase(gCalls, std::string("start"));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"aggregates", "fts_search", "init"}));

    gCalls.clear();
    zsql::CreateLocalSQLDatabase(kStorage_Default, true);
    ZeloraShutDown();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"create 0 flag", "shut down"}));

    // A module that fails to load is logged through the object model; the init handlers run after each.
    gCalls.clear();
    SetLoadExtensionFunction(&FailingLoader);
    EXPECT_EQ(LoadExtensionFiles({"good", "bad"}), 1u);
    SetLoadExtensionFunction(nullptr);
    const std::u16string logged = Text(xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Broken module").get_ErrorString());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"init", "log " + Narrow(logged), "init"}));

    zsql::SetCreateDatabaseFunction(nullptr);
    zsql::SetOnZeloraShutDownFunction(nullptr);
}

}  // namespace
}  // namespace brik
