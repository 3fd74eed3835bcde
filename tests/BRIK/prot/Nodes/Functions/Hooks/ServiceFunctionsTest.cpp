#include <dlfcn.h>

#include "HooksTestKit.h"
#include "Interfaces/I_ClientHandler.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Functions/ENode_Func_Service.h"
#include "Services/Client/ClientContext.h"
#include "Extensions/ExtensionLoader.h"

namespace brik {
namespace servicetest {

using namespace hooktest;

std::vector<i64> gPauses;
void RecordPause(i64 seconds) { gPauses.push_back(seconds); }

// Puts in the recording waiter: no test pauses for real.
class FakeClock {
  public:
    FakeClock() : mPrevious(SetSleepWaiter(&RecordPause)) { gPauses.clear(); }
    ~FakeClock() { SetSleepWaiter(mPrevious); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

  private:
    SleepWaiter mPrevious;
};

class Handler : public I_ClientHandler {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(Handler)

  public:
    explicit Handler(bool administrator) : mAdministrator(administrator) {}
    u32 get_ClientLanguageID() const override { return 1; }
    smart_ptr<I_Location> get_BackupLocation() const override { return nullptr; }
    bool get_CanTakeNotifications() const override { return false; }
    void SendNotification(Notification*) override {}
    smart_ptr<I_Unknown> get_ServerInterface() const override {
        return mAdministrator ? smart_ptr<I_Unknown>(const_cast<Handler*>(this)) : nullptr;
    }

  private:
    bool mAdministrator;
};

// The calling thread serves a client through the handler while it lives.
class Serving {
  public:
    explicit Serving(I_ClientHandler* handler) { GetClientContext()->clientHandler = handler; }
    ~Serving() { GetClientContext()->clientHandler = nullptr; }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;
};

smart_ptr<ENode_Func> Prepared(const char* name, smart_ptr<FuncArgs> args, I_Database* db = nullptr) {
    smart_ptr<ENode_Func> node = MakeFunction(name, std::move(args));
    PrepareIn(*node, db);
    return node;
}

smart_ptr<I_ENode> Text(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(text)); }

int ModuleCount(const char* path, int which) {
    void* library = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return 0;
    auto count = reinterpret_cast<int (*)(int)>(::dlsym(library, "zext_test_count"));
    const int n = count ? count(which) : -1;
    ::dlclose(library);
    return n;
}

TEST(ServiceFunctions, RegistryRowsCarryTheirTexts) {
    struct Row {
        const char* key;
        u16 minArgs;
        u16 maxArgs;
        const char* arguments;
        const char* help;
    } rows[] = {
        {"load_extension", 1, 2, "inAbsOrRelativePath [,inEntryFuncName]",
         "Loads a Zelora extension from a shared library or JS/Python script."},
        {"sleep", 1, 1, "inSec",
         "This function using for debugging. Returns 1 if function was successfully completed, otherwise 0.\n"
         "This function has the following restrictions:\n"
         "1) The maximum sleep time is 10 minutes. If the received number is more than 10 minutes, it is reduced to "
         "10 minutes\n"
         "2) Argument must be constant value\".\n"
         "3) It will be executed only once (Not for each record in \"SELECT sleep(10) FROM t1\".\n"
         "4) Only admin can use it under zserver"},
    };
    for (const Row& row : rows) {
        smart_ptr<ENode_Func> node(CreateFuncNode(String(row.key), GetBuiltinFunctionRegistry()));
        ASSERT_TRUE(node) << row.key;
        EXPECT_EQ(Narrow(node->get_CategoryName()), "Service functions") << row.key;
        EXPECT_EQ(node->get_MinArgs(), row.minArgs) << row.key;
        EXPECT_EQ(node->get_MaxArgs(), row.maxArgs) << row.key;
        EXPECT_EQ(Narrow(node->get_ArgumentsText()), row.arguments) << row.key;
        EXPECT_EQ(Narrow(node->get_HelpText()), row.help) << row.key;
        EXPECT_EQ(node->get_Type(), kExpr_INT) << row.key;
    }
}

TEST(SleepFunction, PausesOnceOnTheFirstReadingWithinTenMinutes) {
    FakeClock clock;
    smart_ptr<ENode_Func> node = Prepared("SLEEP", Args({Int(2)}));
    EXPECT_EQ(node->get_Long(1), 1);
    EXPECT_EQ(node->get_LLong(2), 0);
    EXPECT_EQ(node->get_Long(3), 0);
    EXPECT_EQ(gPauses, std::vector<i64>{2});

    struct Case {
        i64 asked;
        std::vector<i64> paused;
    } cases[] = {{1000, {600}}, {600, {600}}, {0, {}}, {-5, {}}};
    for (const Case& c : cases) {
        gPauses.clear();
        smart_ptr<ENode_Func> other = Prepared("sleep", Args({Int(c.asked)}));
        EXPECT_EQ(other->get_Long(1), 1) << c.asked;
        EXPECT_EQ(gPauses, c.paused) << c.asked;
    }

    // A copy of the done node starts afresh: 0 seconds until its own preparation reads them.
    gPauses.clear();
    smart_ptr<ENode_Func> unprepared(dynamic_cast<ENode_Func*>(node->Clone().get()));
    EXPECT_EQ(unprepared->get_Long(1), 1);
    EXPECT_TRUE(gPauses.empty());
    smart_ptr<ENode_Func> copy(dynamic_cast<ENode_Func*>(node->Clone().get()));
    PrepareIn(*copy, nullptr);
    EXPECT_EQ(copy->get_Long(1), 1);
    EXPECT_EQ(gPauses, std::vector<i64>{2});
}

TEST(SleepFunction, ANonConstantArgumentIsRefusedAtPreparation) {
    smart_ptr<I_ENode> column(new LoadedColumn({1.0}));
    smart_ptr<ENode_Func> node = MakeFunction("sleep", Args({column}));
    try {
        PrepareIn(*node, nullptr);
        FAIL() << "a column accepted";
    } catch (xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
        EXPECT_EQ(Message(e), "\"Not-constant argument for Sleep()\" is not supported.");
    }
}

TEST(ServiceFunctions, OnlyAnAdministratorOfTheServerMayRunThem) {
    FakeClock clock;
    smart_ptr<HookDatabase> db(new HookDatabase);
    {
        smart_ptr<Handler> user(new Handler(false));
        Serving serving(user.get());
        smart_ptr<ENode_Func> pause = Prepared("sleep", Args({Int(5)}));
        EXPECT_EQ(pause->get_Long(1), 0);
        smart_ptr<ENode_Func> load = Prepared("load_extension", Args({Text(ZEXT_TEST_MODULE)}), db.get());
        EXPECT_EQ(load->get_Long(1), 0);
        EXPECT_EQ(load->get_Long(2), 0);
        EXPECT_TRUE(gPauses.empty());
        EXPECT_TRUE(db->mLoaded.empty());
        EXPECT_EQ(ModuleCount(ZEXT_TEST_MODULE, 1), 0);
    }
    smart_ptr<Handler> admin(new Handler(true));
    Serving serving(admin.get());
    smart_ptr<ENode_Func> pause = Prepared("sleep", Args({Int(5)}));
    EXPECT_EQ(pause->get_Long(1), 1);
    EXPECT_EQ(gPauses, std::vector<i64>{5});
}

TEST(LoadExtensionFunction, LoadsANativeLibraryOncePerDatabase) {
    smart_ptr<HookDatabase> db(new HookDatabase);
    smart_ptr<ENode_Func> load = Prepared("load_extension", Args({Text(ZEXT_TEST_MODULE)}), db.get());
    EXPECT_EQ(load->get_Type(), kExpr_INT);
    EXPECT_EQ(load->get_Long(1), 1);
    EXPECT_EQ(ModuleCount(ZEXT_TEST_MODULE, 0), 1);
    EXPECT_EQ(ModuleCount(ZEXT_TEST_MODULE, 1), 1);
    EXPECT_EQ(db->mLoaded, std::vector<std::string>{ZEXT_TEST_MODULE});
    EXPECT_EQ(load->get_Long(2), 1);

    // A second statement, and a copy of a loaded node: 1 without loading again.
    smart_ptr<ENode_Func> again = Prepared("load_extension", Args({Text(ZEXT_TEST_MODULE)}), db.get());
    EXPECT_EQ(again->get_Long(1), 1);
    smart_ptr<ENode_Func> copy(dynamic_cast<ENode_Func*>(load->Clone().get()));
    EXPECT_EQ(copy->get_Long(1), 1);
    EXPECT_EQ(ModuleCount(ZEXT_TEST_MODULE, 1), 1);

    // A named entry, for another database.
    smart_ptr<HookDatabase> other(new HookDatabase);
    smart_ptr<ENode_Func> named =
        Prepared("load_extension", Args({Text(ZEXT_TEST_MODULE), Text("my_init")}), other.get());
    EXPECT_EQ(named->get_Long(1), 1);
    EXPECT_EQ(ModuleCount(ZEXT_TEST_MODULE, 2), 1);
    EXPECT_EQ(ModuleCount(ZEXT_TEST_MODULE, 1), 1);

    // Without a database the process keeps the record.
    EXPECT_FALSE(IsExtensionLoadedForProcess(ZEXT_TEST_MODULE));
    LoadExtension(nullptr, ZEXT_TEST_MODULE, std::string());
    LoadExtension(nullptr, ZEXT_TEST_MODULE, std::string());
    EXPECT_TRUE(IsExtensionLoadedForProcess(ZEXT_TEST_MODULE));
    EXPECT_EQ(ModuleCount(ZEXT_TEST_MODULE, 1), 2);
}

TEST(LoadExtensionFunction, FailuresRaiseTheLoaderTextsAndTryAgainLater) {
    struct Case {
        const char* path;
        const char* entry;
        const char* text;  // null: the system's text
    } cases[] = {
        {"module.txt", "", "Expected dynamic library or Python/JavaScript script."},
        {"EXT.DLL", "", "Expected dynamic library or Python/JavaScript script."},
        {"script.js", "", "The 'zelora_js' extension is missing!"},
        {ZEXT_TEST_NOBIND, "", "The entry point is missing."},
        {ZEXT_TEST_MODULE, "no_such_entry", "The entry point is missing."},
        {"/nonexistent/folder/lib.dll", "", nullptr},
    };
    for (const Case& c : cases) {
        smart_ptr<HookDatabase> db(new HookDatabase);
        smart_ptr<FuncArgs> args = *c.entry ? Args({Text(c.path), Text(c.entry)}) : Args({Text(c.path)});
        smart_ptr<ENode_Func> load = Prepared("load_extension", args, db.get());
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                load->get_Long(1);
                ADD_FAILURE() << c.path << " loaded";
            } catch (xInternalError& e) {
                EXPECT_EQ(e.get_ErrorCode(), 0x99000u) << c.path;
                if (c.text) {
                    EXPECT_EQ(Narrow(e.get_Param(2)), c.text) << c.path;
                    const std::string tail = std::string(" Internal error \"") + c.text + "\".";
                    EXPECT_TRUE(Message(e).ends_with(tail)) << Message(e);
                } else {
                    EXPECT_FALSE(Narrow(e.get_Param(2)).empty()) << c.path;
                }
            }
        }
        EXPECT_TRUE(db->mLoaded.empty()) << c.path;
    }
    EXPECT_EQ(ModuleCount(ZEXT_TEST_NOBIND, 1), 0);
    // Python modules wait for their language.
    EXPECT_THROW(LoadExtension(nullptr, "module.py", std::string()), xFeatureError);
}

}  // namespace servicetest
}  // namespace brik
