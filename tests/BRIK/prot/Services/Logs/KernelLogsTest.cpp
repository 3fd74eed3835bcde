#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Files/Location.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Statistics/Statistics.h"
#include "ScratchFolder.h"

namespace brik {
namespace {

std::string Narrow(const String& s) {
    std::string out;
    for (const char16_t* p = s.c_str(); p && *p; ++p) out += static_cast<char>(*p);
    return out;
}

class KernelLogs : public ::testing::Test {
  protected:
    void TearDown() override {
        InitQueryOptions(nullptr, nullptr, nullptr);
        gWarningsMode = 0;
        gTunesMode = 0;
        ShutdownKernelLogs();
    }
};

TEST_F(KernelLogs, WarningWithoutModesOnlyCounts) {
    const long long before = gKernelStatistics.Get(kstat::kWarnings);
    LogWarning("Get Table", "x");
    EXPECT_EQ(gKernelStatistics.Get(kstat::kWarnings), before + 1);
    LogTuneMessage("hint", u"y");
    EXPECT_EQ(gKernelStatistics.Get(kstat::kWarnings), before + 2);
}

TEST_F(KernelLogs, InstalledListsReceiveEntries) {
    smart_ptr<ArrayOfClasses<String>> warnings(new ArrayOfClasses<String>());
    smart_ptr<ArrayOfClasses<String>> outputs(new ArrayOfClasses<String>());
    InitQueryOptions(warnings, nullptr, outputs);
    EXPECT_EQ(gWarningsMode.get() & kLogToList, kLogToList);
    EXPECT_EQ(gTunesMode.get() & kLogToList, 0);
    LogWarning("Get Table", "x");
    LogWarning("Get Field", u"y");
    LogOutputMessage("dump", "line 1");
    ASSERT_EQ(warnings->get_Count(), 2u);
    EXPECT_EQ(Narrow((*warnings)[0]), "Get Table : x");
    EXPECT_EQ(Narrow((*warnings)[1]), "Get Field : y");
    ASSERT_EQ(outputs->get_Count(), 1u);
    EXPECT_EQ(Narrow((*outputs)[0]), "line 1");
    InitQueryOptions(nullptr, warnings, nullptr);
    EXPECT_EQ(gWarningsMode.get() & kLogToList, 0);
    EXPECT_EQ(gTunesMode.get() & kLogToList, kLogToList);
}

TEST_F(KernelLogs, IgnoredErrorsAreWarningsWhileWarningsAreOn) {
    smart_ptr<ArrayOfClasses<String>> warnings(new ArrayOfClasses<String>());
    InitQueryOptions(warnings, nullptr, nullptr);
    const long long before = gKernelStatistics.Get(kstat::kWarnings);
    LogIgnoredError("closing the journal", 0x59001, String(u"disk gone"));
    LogIgnoredError("running a pool task", 0, String(u"unknown exception"));
    ASSERT_EQ(warnings->get_Count(), 2u);
    EXPECT_EQ(Narrow((*warnings)[0]), "Ignored an error while closing the journal : code 0x59001: disk gone");
    EXPECT_EQ(Narrow((*warnings)[1]), "Ignored an error while running a pool task : unknown exception");
    EXPECT_EQ(gKernelStatistics.Get(kstat::kWarnings), before + 2);
    // With warnings off (lookups that expect to fail) the error stays quiet like any other warning.
    {
        WarningsModeSaver quiet(0);
        LogIgnoredError("closing the journal", 0x59001, String(u"disk gone"));
    }
    EXPECT_EQ(warnings->get_Count(), 2u);
    EXPECT_EQ(gKernelStatistics.Get(kstat::kWarnings), before + 2);
}

TEST_F(KernelLogs, WideWarningsStopAtTheListLimit) {
    smart_ptr<ArrayOfClasses<String>> warnings(new ArrayOfClasses<String>(40001));
    InitQueryOptions(warnings, nullptr, nullptr);
    for (int i = 0; i < 40000; ++i) warnings->AddItem(String("w"));
    LogWarning("m", u"wide");
    EXPECT_EQ(warnings->get_Count(), 40000u);
    LogWarning("m", "narrow");
    EXPECT_EQ(warnings->get_Count(), 40001u);
}

TEST_F(KernelLogs, TuneFileBeginsWithBannerAndHoldsEntries) {
    test::ScratchFolder folder("zlogs", test::ScratchFolder::Where::Disk);
    const std::string dir = folder.path() + "/";
    pgLogsFolderLocation = smart_ptr<I_Disk_Location>(CreateDiskLocation(dir.c_str()));
    gTunesMode = kLogToFile;
    LogTuneMessage("message", u"detail", true);
    const std::string stamp = GetLogTimeStamp(true);
    const std::string path = dir + "Tunes_" + stamp + ".log";
    ShutdownKernelLogs();  // closes the file
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    std::string raw((std::istreambuf_iterator<char>(in)), {});
    std::string text;  // UTF-16 text behind its mark
    for (size_t i = 2; i + 1 < raw.size(); i += 2) text += raw[i];
    const std::string stars(65, '*');
    const std::string banner = stars + "\nThis log contains tune info from Zelora engine.\n"
                               "This log is useful during development and debugging.\n"
                               "To disable it for RELEASE, just after Zelora.Init() do\n"
                               "Zelora.SqlQuery(  \"SET PROPERTY TuneMode TO FALSE\" );\n" + stars + "\n";
    EXPECT_EQ(text.substr(0, banner.size()), banner);
    EXPECT_NE(text.find(" : message : detail\n"), std::string::npos) << text;
}

TEST_F(KernelLogs, UnwritableFolderSwitchesFileLoggingOff) {
    pgLogsFolderLocation = smart_ptr<I_Disk_Location>(CreateDiskLocation("/proc/"));
    gWarningsMode = kLogToFile;
    LogWarning("a", "b");
    EXPECT_EQ(gWarningsMode.get() & kLogToFile, 0);
    EXPECT_EQ(GetWarningsLog(), nullptr);
}

TEST_F(KernelLogs, TimeStampsHaveTheirForm) {
    const std::string start = GetLogTimeStamp(true);
    ASSERT_EQ(start.size(), 15u);
    EXPECT_EQ(start[8], '_');
    const std::string now = GetLogTimeStamp(false);
    EXPECT_EQ(now.size(), 18u);
    EXPECT_EQ(now.substr(15), " : ");
}

}  // namespace
}  // namespace brik
