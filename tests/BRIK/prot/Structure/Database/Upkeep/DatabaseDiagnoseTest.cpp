// The whole-database diagnose: its frame, the order and short cut of the checks, temporary
// objects left out, the parallel run, and reindex.
#include <gtest/gtest.h>

#include "Services/Seams/DatabaseFacts.h"
#include "Services/Seams/SessionStatus.h"
#include "UpkeepKit.h"

namespace brik::upkeeptest {

namespace {

using Calls = std::vector<std::string>;

std::string Report(Database_imp* db, bool* result) {
    String text;
    smart_ptr<String_Stream> stream(new String_Stream(&text));
    *result = db->DiagnoseToStream(stream.get(), 0);
    return Narrow(text);
}

const Calls kEveryObject{"diagnose:sys1", "diagnose:sys2", "diagnose:t1", "diagnose:t2",
                         "diagnose:l1",   "diagnose:k1",   "diagnose:k2"};

TEST_F(UpkeepTest, ClosedDatabaseRaisesFileNotOpenWithItsPath) {
    try {
        db()->DiagnoseToStream(nullptr, 0);
        FAIL() << "no error";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59505u);
        EXPECT_NE(Narrow(e.get_Param(1)).find(Path()), std::string::npos);
    }
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(UpkeepTest, ReportFramesEveryObjectInOrder) {
    OpenFiles();
    bool sound = false;
    const std::string report = Report(db(), &sound);
    const std::string banner(75, '*');
    EXPECT_TRUE(sound);
    EXPECT_EQ(report.rfind(banner + "\nDatabase:\n" + banner + "\n\n", 0), 0u) << report;
    const std::string tail = "All right!  ( Database: )\n\n";
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail) << report;
    EXPECT_EQ(gCalls, kEveryObject);
    EXPECT_EQ(report.find("[table tmp]"), std::string::npos);
    EXPECT_LT(report.find("DBStorage:"), report.find("[table sys1]"));
}

// With a report every object is checked after a problem; without one the first problem ends it.
TEST_F(UpkeepTest, ProblemEndsSilentRunButNotReport) {
    OpenFiles();
    struct Case {
        const char* failing;
        bool parallel;
        Calls silent;
    };
    const Case cases[] = {
        {"sys1", false, {"diagnose:sys1"}},
        {"sys1", true, {"diagnose:sys1"}},
        {"t1", false, {"diagnose:sys1", "diagnose:sys2", "diagnose:t1"}},
        {"t2", true, {"diagnose:sys1", "diagnose:sys2", "diagnose:t1", "diagnose:t2"}},
        {"l1", true, {"diagnose:sys1", "diagnose:sys2", "diagnose:t1", "diagnose:t2", "diagnose:l1"}},
        {"k1", false, {"diagnose:sys1", "diagnose:sys2", "diagnose:t1", "diagnose:t2", "diagnose:l1", "diagnose:k1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        gFailing = {c.failing};
        db()->put_DiagnoseInParallel(c.parallel);
        gCalls.clear();
        EXPECT_FALSE(db()->DiagnoseToStream(nullptr, 0));
        EXPECT_EQ(gCalls, c.silent);
        gCalls.clear();
        bool sound = true;
        const std::string report = Report(db(), &sound);
        EXPECT_FALSE(sound);
        EXPECT_EQ(gCalls, kEveryObject);
        EXPECT_NE(report.find("Problems found!  ( Database: )"), std::string::npos);
    }
}

// The parallel run checks the user tables' fields itself: a sound database answers true either way.
TEST_F(UpkeepTest, ParallelAndSerialAgreeOnSoundDatabase) {
    OpenFiles();
    for (bool parallel : {false, true}) {
        db()->put_DiagnoseInParallel(parallel);
        EXPECT_TRUE(db()->DiagnoseToStream(nullptr, 0)) << parallel;
    }
}

TEST_F(UpkeepTest, ReportFileAtLocation) {
    OpenFiles();
    const std::string report = mFolder / "report.txt";
    smart_ptr<I_Location> location(CreateDiskLocation(report.c_str()));
    EXPECT_TRUE(db()->DiagnoseToLocation(location.get(), 0));
    EXPECT_GT(std::filesystem::file_size(report), 0u);
    gCalls.clear();
    EXPECT_TRUE(db()->DiagnoseToLocation(nullptr, 0));
    EXPECT_EQ(gCalls, kEveryObject);
}

// The diagnose function of SQL reaches the database through the facts kernel start installs.
TEST_F(UpkeepTest, DatabaseFactsAnswerThroughTheDatabase) {
    const DatabaseFacts& facts = GetDatabaseFacts();
    EXPECT_THROW(facts.diagnose(mDb.get(), nullptr, 0), xOSFileError);
    OpenFiles();
    db()->put_DiagnoseInParallel(false);
    EXPECT_TRUE(facts.diagnose(mDb.get(), nullptr, 0));
    gFailing = {"sys2"};
    EXPECT_FALSE(facts.diagnose(mDb.get(), nullptr, 0));
}

// Without an installed key-value diagnose the key-value checks itself.
TEST_F(UpkeepTest, KeyValuesCheckThemselvesByDefault) {
    OpenFiles();
    ObjectUpkeep upkeep = kRecordingUpkeep;
    upkeep.diagnoseKeyValue = nullptr;
    SetObjectUpkeep(&upkeep);
    gFailing = {"k1"};
    db()->put_DiagnoseInParallel(false);
    EXPECT_FALSE(db()->DiagnoseToStream(nullptr, 0));
    SetObjectUpkeep(&kRecordingUpkeep);
    EXPECT_EQ(gCalls, (Calls{"diagnose:sys1", "diagnose:sys2", "diagnose:t1", "diagnose:t2", "diagnose:l1",
                             "own diagnose:k1"}));
}

TEST_F(UpkeepTest, ReindexClosedDatabaseOnlyWarns) {
    dbtest::WarningsCapture warnings;
    db()->Reindex();
    EXPECT_TRUE(gCalls.empty());
    const auto entries = warnings.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(entries.back().find(u"Can not reindex closed database"), std::u16string::npos);
}

std::vector<std::string> gStatus;

TEST_F(UpkeepTest, ReindexSystemThenUserTablesWithSessionStatus) {
    OpenFiles();
    SetSessionStatusSetter([](const char* text) {
        gStatus.push_back(text);
        gCalls.push_back(std::string("status:") + text);
    });
    db()->Reindex();
    EXPECT_EQ(gCalls, (Calls{"status:Reindex database", "reindex:sys1", "reindex:sys2", "reindex:t1", "reindex:tmp",
                             "reindex:t2", "status:Available"}));
    gFailing = {"t1"};
    gStatus.clear();
    EXPECT_THROW(db()->Reindex(), xFeatureError);
    EXPECT_EQ(gStatus, (std::vector<std::string>{"Reindex database", "Available"}));
    SetSessionStatusSetter(nullptr);
}

}  // namespace

}  // namespace brik::upkeeptest
