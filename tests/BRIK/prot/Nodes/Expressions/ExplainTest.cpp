#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ExprTestNodes.h"
#include "Files/Location.h"
#include "Nodes/Expressions/Explain/Node_Explain.h"
#include "Services/Logs/KernelLogs.h"
#include "ScratchFolder.h"

namespace brik {
namespace {

using test::DumpText;
using test::Narrow;

smart_ptr<Node_Explain> NewStep() { return smart_ptr<Node_Explain>(new Node_Explain()); }

TEST(ExplainStep, WritesItsOneLine) {
    smart_ptr<Node_Explain> root = NewStep();
    smart_ptr<Node_Explain> step = StartStep(root.get(), String("Table"), String("T"));
    ASSERT_NE(step, nullptr);
    step->mAction = String("resolve WHERE statement");
    step->mRows = 3;
    step->mShowRows = true;
    step->mStartTime = 100;
    step->mEndTime = 105;
    EXPECT_EQ(DumpText(*step), "FOR Table [T]  DO resolve WHERE statement : TIME = 5ms : ROWS = 3\n");
}

TEST(ExplainStep, EachPartOnlyWhenSet) {
    const struct {
        bool showIndex, usesIndex, showScan, showRows;
        u32 toScan, rows;
        i64 start, end;
        const char* line;
    } cases[] = {
        {false, false, false, false, 0, 0, 0, 0, "TIME = 0ms : \n"},
        {true, true, false, false, 0, 0, 0, 0, " USES INDEX = TRUE : TIME = 0ms : \n"},
        {true, false, false, false, 0, 0, 0, 0, " USES INDEX = FALSE : TIME = 0ms : \n"},
        {false, true, true, false, 4000000000u, 0, 0, 0, "ROWS TO SCAN = 4000000000 : TIME = 0ms : \n"},
        {false, false, false, false, 7, 9, 0, 12, "TIME = 12ms : \n"},
        {false, false, false, true, 0, 0, 0, 0, "TIME = 0ms : ROWS = 0\n"},
        // A step never closed.
        {false, false, false, false, 0, 0, 250, 0, "TIME = -250ms : \n"},
    };
    for (const auto& c : cases) {
        smart_ptr<Node_Explain> step = NewStep();
        step->mShowUsesIndex = c.showIndex;
        step->mUsesIndex = c.usesIndex;
        step->mShowRowsToScan = c.showScan;
        step->mRowsToScan = c.toScan;
        step->mShowRows = c.showRows;
        step->mRows = c.rows;
        step->mStartTime = c.start;
        step->mEndTime = c.end;
        EXPECT_EQ(DumpText(*step), c.line);
    }
}

// root { a { c }, b }, in the order added, each level one tab deeper.
smart_ptr<Node_Explain> SmallTree() {
    smart_ptr<Node_Explain> root = NewStep();
    root->mFor = String("SQL QUERY");
    smart_ptr<Node_Explain> a = StartStep(root.get(), String("Table"), String("A"));
    smart_ptr<Node_Explain> b = StartStep(root.get(), String("CURSOR"), String("B"));
    smart_ptr<Node_Explain> c = StartStep(a.get(), String("CompoundIndex"), String("C"));
    for (Node_Explain* step : {root.get(), a.get(), b.get(), c.get()}) step->mStartTime = step->mEndTime = 1;
    c->mAction = String("search");
    c->mShowUsesIndex = c->mUsesIndex = true;
    return root;
}

TEST(ExplainStep, ChildrenFollowOneLevelDeeperInOrder) {
    EXPECT_EQ(DumpText(*SmallTree()),
              "FOR SQL QUERY TIME = 0ms : \n"
              "\tFOR Table [A] TIME = 0ms : \n"
              "\t\tFOR CompoundIndex [C]  DO search :  USES INDEX = TRUE : TIME = 0ms : \n"
              "\tFOR CURSOR [B] TIME = 0ms : \n");
}

TEST(ExplainStep, StartingTakesTheTimeAndTheParentHolds) {
    EXPECT_EQ(StartStep(nullptr, String("Table"), String("T")), nullptr);
    EXPECT_EQ(StartStep(nullptr), nullptr);

    smart_ptr<Node_Explain> root = NewStep();
    const i64 before = ExplainNow();
    smart_ptr<Node_Explain> step = StartStep(root.get());
    const i64 after = ExplainNow();
    ASSERT_NE(step, nullptr);
    EXPECT_GE(step->mStartTime, before);
    EXPECT_LE(step->mStartTime, after);
    EXPECT_EQ(step->mEndTime, 0);
    ASSERT_EQ(root->mSteps.size(), 1u);
    EXPECT_EQ(root->mSteps[0].get(), step.get());
    EXPECT_EQ(step->get_RefsCount(), 2u);
}

TEST(ExplainStep, ACloneIsIndependent) {
    smart_ptr<Node_Explain> root = SmallTree();
    const std::string text = DumpText(*root);
    smart_ptr<I_Node> copy = CloneTree(root.get());
    auto* copyRoot = dynamic_cast<Node_Explain*>(copy.get());
    ASSERT_NE(copyRoot, nullptr);
    EXPECT_EQ(DumpText(*copyRoot), text);
    ASSERT_EQ(copyRoot->mSteps.size(), 2u);
    EXPECT_NE(copyRoot->mSteps[0].get(), root->mSteps[0].get());
    EXPECT_EQ(copyRoot->mSteps[0]->get_RefsCount(), 1u);

    root->mSteps[0]->mAction = String("changed");
    StartStep(root->mSteps[1].get());
    root.reset();
    EXPECT_EQ(DumpText(*copyRoot), text);
}

// Tunes go to the installed list and to a log file in a scratch folder.
class ExplainTunes : public ::testing::Test {
  protected:
    void SetUp() override {
        mDir = mFolder.path() + "/";
        pgLogsFolderLocation = smart_ptr<I_Disk_Location>(CreateDiskLocation(mDir.c_str()));
        InitQueryOptions(nullptr, mTunes, nullptr);
    }
    void TearDown() override {
        InitQueryOptions(nullptr, nullptr, nullptr);
        gTunesMode = 0;
        ShutdownKernelLogs();
    }

    std::string LogPath() const { return mDir + "Tunes_" + GetLogTimeStamp(true) + ".log"; }

    // What was written after the banner; closes the log.
    std::string LogText() {
        const std::string path = LogPath();
        ShutdownKernelLogs();
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << path;
        std::string raw((std::istreambuf_iterator<char>(in)), {});
        std::string text;  // UTF-16 text behind its mark
        for (size_t i = 2; i + 1 < raw.size(); i += 2) text += raw[i];
        const std::string stars(65, '*');
        const size_t banner = text.find(stars + "\n", 1);
        return banner == std::string::npos ? text : text.substr(banner + stars.size() + 1);
    }

    std::vector<std::string> Tunes() const {
        std::vector<std::string> out;
        for (const String& s : *mTunes) out.push_back(Narrow(s));
        return out;
    }

    test::ScratchFolder mFolder{"zexplain", test::ScratchFolder::Where::Disk};
    std::string mDir;
    smart_ptr<ArrayOfClasses<String>> mTunes{new ArrayOfClasses<String>()};
};

// The statement runner: a root while tunes are on, one step under it, reported at the end.
smart_ptr<Node_Explain> RunStatement() {
    smart_ptr<Node_Explain> root = StartQueryExplain();
    if (smart_ptr<Node_Explain> step = StartStep(root.get(), String("Table"), String("T"))) {
        step->mAction = String("scan");
        step->mEndTime = step->mStartTime;
    }
    FinishQueryExplain(root.get());
    return root;
}

TEST_F(ExplainTunes, ModeZeroBuildsNothing) {
    gTunesMode = 0;
    EXPECT_EQ(RunStatement(), nullptr);
    EXPECT_TRUE(Tunes().empty());
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(ExplainTunes, ModeTwoOnlyFillsTheList) {
    gTunesMode = kLogToList;
    smart_ptr<Node_Explain> root = RunStatement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Narrow(root->mFor), "SQL QUERY");
    EXPECT_GE(root->mEndTime, root->mStartTime);
    const std::string text = DumpText(*root);
    EXPECT_EQ(text.rfind("FOR SQL QUERY TIME = ", 0), 0u) << text;
    EXPECT_NE(text.find("\n\tFOR Table [T]  DO scan : TIME = 0ms : \n"), std::string::npos) << text;
    EXPECT_EQ(Tunes(), std::vector<std::string>{text});
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(ExplainTunes, ModeThreeAlsoWritesTheLog) {
    gTunesMode = kLogToList | kLogToFile;
    smart_ptr<Node_Explain> root = RunStatement();
    ASSERT_NE(root, nullptr);
    const std::string text = DumpText(*root);
    EXPECT_EQ(Tunes(), std::vector<std::string>{text});
    EXPECT_EQ(LogText(), text);
}

TEST_F(ExplainTunes, QueryPoolLookupReport) {
    gTunesMode = kLogToList | kLogToFile;
    ReportQueryPoolLookup(String("SELECT 1"), true);
    ReportQueryPoolLookup(String("SELECT 2"), false);
    EXPECT_EQ(Tunes(), (std::vector<std::string>{"SELECT 1\n\nFOUND in the QueryPool: YES",
                                                  "SELECT 2\n\nFOUND in the QueryPool: NO"}));
    const std::string frame(51, '=');
    EXPECT_EQ(LogText(), "\n" + frame + "\nSELECT 1\n\nFOUND in the QueryPool: YES\n" + frame +  //
                             "\n" + frame + "\nSELECT 2\n\nFOUND in the QueryPool: NO\n" + frame);
}

TEST_F(ExplainTunes, QueryPoolLookupWithoutTheFileBit) {
    gTunesMode = kLogToList;
    ReportQueryPoolLookup(String("SELECT 1"), true);
    EXPECT_EQ(Tunes(), std::vector<std::string>{"SELECT 1\n\nFOUND in the QueryPool: YES"});
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

}  // namespace
}  // namespace brik
