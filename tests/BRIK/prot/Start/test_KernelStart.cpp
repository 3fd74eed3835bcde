#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Nodes/Expressions/Variables/GlobalVariables.h"
#include "Cache/Cache.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Services/Errors/ErrorTexts.h"
#include "Services/Logs/KernelLogs.h"
#include "Start/KernelStart.h"
#include "Services/Tasks/Tasks.h"
#include "Locks/TLS_SimpleType_Var.h"
#include "Services/Client/ClientContext.h"
#include "Threads/ThreadInit.h"
#include "Threads/ThreadPool.h"
#include "ScratchFolder.h"

namespace brik {
namespace {

class KernelStart : public ::testing::Test {
  protected:
    void SetUp() override { ZeloraShutDown(); }
    void TearDown() override { ZeloraShutDown(); }
};

TEST_F(KernelStart, StartReportsCacheSizeAndRefusesSecondStart) {
    EXPECT_EQ(ZeloraInit(0), 0u);
    EXPECT_EQ(gMainCache, nullptr);
    EXPECT_EQ(ZeloraInit(524288), 1052672u);
    try {
        ZeloraInit(10485760);
        FAIL() << "second start accepted";
    } catch (xZeloraError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x93504u);
        String text = e.get_ErrorString();
        EXPECT_EQ(std::u16string(text.c_str(), static_cast<std::size_t>(text.length())), u"Zelora is already initialized.");
    }
    EXPECT_EQ(ZeloraInit(0), 1052672u);
    ZeloraShutDown();
    EXPECT_EQ(ZeloraInit(0), 0u);
    ZeloraShutDown();  // twice is harmless
    EXPECT_FALSE(IsKernelRunning());
}

TEST_F(KernelStart, CachesHaveTheirSizesAndKinds) {
    ZeloraInit(524288);
    ASSERT_NE(gMainCache, nullptr);
    // Requested max(size, 1 MB), 64 KB, 22,544,384 and a quarter of the main size; each gains a page.
    EXPECT_EQ(gMainCache->get_ByteSize(), 1052672u);
    EXPECT_EQ(gMainCache->get_MaxPageCount(), 257u);
    EXPECT_EQ(gMainCache->get_CacheType(), 1u);
    EXPECT_EQ(gCache2->get_ByteSize(), 69632u);
    EXPECT_EQ(gCache2->get_MaxPageCount(), 17u);
    EXPECT_EQ(gCache2->get_CacheType(), 2u);
    EXPECT_EQ(gCache3->get_ByteSize(), 22548480u);
    EXPECT_EQ(gCache3->get_CacheType(), 3u);
    EXPECT_EQ(gCache4->get_ByteSize(), 262144u + 4096u);
    EXPECT_EQ(gCache4->get_CacheType(), 4u);
    for (Cache* c : {gMainCache, gCache2, gCache3, gCache4}) {
        EXPECT_EQ(c->get_PageSize(), 4096u);
        EXPECT_TRUE(c->get_IsEmpty());
    }
    ZeloraShutDown();
    EXPECT_EQ(gMainCache, nullptr);
    EXPECT_EQ(gCache4, nullptr);
    EXPECT_EQ(ZeloraInit(10485761), 10489856u);  // 10485761 + 4096 - 1
    EXPECT_EQ(gCache4->get_ByteSize(), (10485761u >> 2) + 4096u - (10485761u >> 2) % 4096u);
}

TEST_F(KernelStart, HugeCacheSizeGetsTheLargestCacheThatFits) {
    // 0xFFFFFFFF would round past 32 bits: the cache takes the largest size that fits.
    EXPECT_EQ(ZeloraInit(0xFFFFFFFFu), 0xFFFFF000u);
    ASSERT_NE(gMainCache, nullptr);
    EXPECT_EQ(gMainCache->get_ByteSize(), 0xFFFFF000u);
    EXPECT_EQ(ZeloraInit(0), 0xFFFFF000u);
    ZeloraShutDown();
    EXPECT_EQ(ZeloraInit(0xFFFFE001u), 0xFFFFF000u);
}

TEST_F(KernelStart, StartInstallsPoolFormatterLocaleAndHooks) {
    std::setlocale(LC_NUMERIC, "");
    ZeloraInit(10485760);
    ASSERT_NE(gpThreadPool, nullptr);
    EXPECT_EQ(static_cast<unsigned>(GetGlobalThreadPool()->get_Size()), GetOptimalThreadCount());
    EXPECT_EQ(gpFormatErrorMessage, &FormatErrorMessageU);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_NE(pZeloraThreadInitEx, nullptr);
    EXPECT_NE(pZeloraThreadShutDownEx, nullptr);
    EXPECT_NE(pZeloraThread_Synch_GTLS_Vars, nullptr);
    ASSERT_TRUE(gTaskManager);
    EXPECT_EQ(gTaskManager->get_ThreadCount(), GetOptimalThreadCount());
    EXPECT_EQ(gMaxThreadRecursionLevels,
              ComputeMaxThreadRecursionLevels(static_cast<int>(GetOptimalThreadCount())));
    EXPECT_NE(gGlobalVariables, nullptr);
    EXPECT_NE(GetImporter(0), nullptr);
    EXPECT_NE(GetExporter(2), nullptr);
    EXPECT_EQ(GetImporter(3), nullptr);
    EXPECT_DOUBLE_EQ(gPowersOfTen[0], 1.0);
    EXPECT_DOUBLE_EQ(gPowersOfTen[5], 100000.0);
    ZeloraShutDown();
    EXPECT_EQ(gpThreadPool, nullptr);
    EXPECT_FALSE(gTaskManager);
    EXPECT_EQ(gGlobalVariables, nullptr);
    EXPECT_EQ(GetImporter(0), nullptr);
}

TEST_F(KernelStart, IgnoredErrorsReachTheWarningsFromStartToShutDown) {
    smart_ptr<ArrayOfClasses<String>> warnings(new ArrayOfClasses<String>());
    auto ignore = [] { IgnoreErrors("closing a volume", [] { throw xOSFileError(0x59001, "disk gone"); }); };
    InitQueryOptions(warnings, nullptr, nullptr);
    ignore();
    EXPECT_EQ(warnings->get_Count(), 0u) << "before the start nobody listens";
    ZeloraInit(524288);
    ignore();
    ASSERT_EQ(warnings->get_Count(), 1u);
    EXPECT_NE(std::u16string((*warnings)[0].c_str()).find(u"closing a volume : code 0x59001: disk gone"),
              std::u16string::npos);
    ZeloraShutDown();
    ignore();
    EXPECT_EQ(warnings->get_Count(), 1u) << "after the shut-down the kernel's log is gone";
    InitQueryOptions(nullptr, nullptr, nullptr);
}

TEST_F(KernelStart, ZeroSizeStartSetsLocaleOnly) {
    std::setlocale(LC_NUMERIC, "");
    EXPECT_EQ(ZeloraInit(0), 0u);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(gpThreadPool, nullptr);
}

TEST_F(KernelStart, RegistriesEmptyAtShutDownAndRefillAtStart) {
    ZeloraInit(10485760);
    GetNativeFunctionRegistry().Put(u"ext_func", [] {});
    GetAggregateRegistry().Put(u"ext_aggr", [] {});
    EXPECT_TRUE(GetNativeFunctionRegistry().Has(u"ext_func"));
    ZeloraShutDown();
    ZeloraInit(10485760);
    EXPECT_FALSE(GetNativeFunctionRegistry().Has(u"ext_func"));
    EXPECT_FALSE(GetAggregateRegistry().Has(u"ext_aggr"));
}

TEST_F(KernelStart, HundredCyclesAndThreadHooks) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer sees the start and stop of the kernel's threads in every cycle alike.
    constexpr int kCycles = 10;
#else
    constexpr int kCycles = 100;
#endif
    for (int i = 0; i < kCycles; ++i) {
        ASSERT_EQ(ZeloraInit(524288), 1052672u);
        ZeloraShutDown();
    }
    ZeloraInit(524288);
    bool kernelThread = false;
    bool contextGone = false;
    std::thread([&] {
        ZeloraThreadInit();
        kernelThread = gIsThisZKernelThread.get();
        GetClientContext()->clientId = 5;
        ZeloraThreadShutDown();
        contextGone = GetClientContext()->clientId == 0 && !gIsThisZKernelThread.get();
    }).join();
    EXPECT_TRUE(kernelThread);
    EXPECT_TRUE(contextGone);
}

TEST_F(KernelStart, LogFolderSetAtStartAndForgottenAtShutDown) {
    ZeloraInit(0);
    EXPECT_FALSE(pgLogsFolderLocation) << "a zero-size start prepares no log folder";
    ZeloraInit(524288);
    ASSERT_TRUE(pgLogsFolderLocation);
    EXPECT_NE(std::u16string(pgLogsFolderLocation->get_Path().c_str()).find(u"zlogs"), std::u16string::npos);
    ZeloraShutDown();
    EXPECT_FALSE(pgLogsFolderLocation);
}

TEST_F(KernelStart, KernelThreadsCopyTunesAndReportsModesButNotWarnings) {
    ZeloraInit(524288);
    gTunesMode = kLogToFile;
    gReportsMode = kLogToFile | kLogToList;
    gWarningsMode = kLogToFile;
    unsigned short tunes = 99, reports = 99, warnings = 99, tunesAfterEnd = 99;
    std::thread([&] {
        ZeloraThreadInit();
        tunes = gTunesMode.get();
        reports = gReportsMode.get();
        warnings = gWarningsMode.get();
        ZeloraThreadShutDown();
        gIsThisZKernelThread = true;
        tunesAfterEnd = gTunesMode.get();
        gIsThisZKernelThread = false;
    }).join();
    EXPECT_EQ(tunes, kLogToFile);
    EXPECT_EQ(reports, kLogToFile | kLogToList);
    EXPECT_EQ(warnings, 0) << "the warnings mode stays per thread";
    EXPECT_EQ(tunesAfterEnd, 0) << "the thread's copy is dropped when it ends";
    gTunesMode = 0;
    gReportsMode = 0;
    gWarningsMode = 0;
}

TEST(ExtensionOrder, ZeloraFilesFirstReversedThenOthersThenUser) {
    auto order = OrderExtensionFiles({"/s/zelora_a.dll", "/s/other.dll", "/s/zelora_b.dll"},
                                     {"/u/mine.so"});
    std::vector<std::string> expected = {"/s/zelora_b.dll", "/s/zelora_a.dll", "/s/other.dll",
                                         "/u/mine.so"};
    EXPECT_EQ(order, expected);
}

std::vector<std::string> gLoaded;
void RecordingLoader(const std::string& path) {
    if (path.find("bad") != std::string::npos) throw xFeatureError(0x0A000, "not an extension");
    gLoaded.push_back(path);
}

TEST(ExtensionOrder, FolderWalkSkipsSubfoldersAndMissingFolders) {
    namespace fs = std::filesystem;
    test::ScratchFolder scratch("zext_test", test::ScratchFolder::Where::Disk);
    fs::path root = scratch.path();
    fs::create_directories(root / "sys" / "lib");
    fs::create_directories(root / "user");
    for (const char* name : {"sys/zelora_a.dll", "sys/other.dll", "sys/zelora_b.dll",
                             "sys/bad.dll", "user/u1.so"})
        std::fclose(std::fopen((root / name).c_str(), "w"));

    auto list = CollectExtensionLoadList((root / "sys").string(), (root / "user").string());
    std::vector<std::string> names;
    for (auto& p : list) names.push_back(fs::path(p).filename().string());
    // Listed by name: bad, other, zelora_a, zelora_b.
    std::vector<std::string> expected = {"zelora_b.dll", "zelora_a.dll", "bad.dll", "other.dll",
                                         "u1.so"};
    EXPECT_EQ(names, expected);

    // A system folder that cannot be listed: nothing, and the user folder is not listed.
    EXPECT_TRUE(CollectExtensionLoadList((root / "none").string(), (root / "user").string()).empty());

    gLoaded.clear();
    SetLoadExtensionFunction(&RecordingLoader);
    EXPECT_EQ(LoadExtensionFiles(list), 4u);
    SetLoadExtensionFunction(nullptr);
    EXPECT_EQ(gLoaded.size(), 4u);
    EXPECT_EQ(fs::path(gLoaded.back()).filename(), "u1.so");
    // The default loader reports that loading is not available; the walk goes on.
    EXPECT_EQ(LoadExtensionFiles(list), 0u);
}

}  // namespace
}  // namespace brik
