// The conversions each older format version goes through, in order, the schema loaded once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Structure/Database/Convert/FormatUpgrade.h"

namespace brik {
namespace {

struct RecordingSteps : FormatUpgradeSteps {
    std::vector<std::string> calls;
    bool encrypted = false;
    std::string failIn;

    void Add(const char* what) {
        calls.emplace_back(what);
        if (failIn == what) throw xFeatureError(0xA000, "injected");
    }
    void LoadSchema() override { Add("load"); }
    bool RenumberTypeIds() override {
        Add("renumber");
        return true;
    }
    bool get_IsStructureEncrypted() override { return encrypted; }
    void ConvertSchemaTextBlob() override { Add("schemaBlob"); }
    void put_VolumesOldFormat(bool old) override { Add(old ? "old on" : "old off"); }
    void ConvertVarBinaryFields() override { Add("varbinary"); }
    void ConvertLongVarCharFields() override { Add("varchar"); }
    void ConvertBooleanFields() override { Add("boolean"); }
    void ConvertBlobLikeFields() override { Add("blobs"); }
    void ConvertBinaryLinks() override { Add("links"); }
    void RenameTypeColumn() override { Add("rename"); }
    void RebuildSegmentFiles() override { Add("segments"); }
    void ConvertFullTextFormat() override { Add("fts"); }
    void MarkCurrentVersion() override { Add("mark"); }
};

using Calls = std::vector<std::string>;

TEST(FormatUpgrade, EachVersionRunsItsConversionsInOrder) {
    struct Case {
        u16 version;
        bool readOnly;
        bool encrypted;
        Calls calls;
    };
    const Case cases[] = {
        {800, false, false, {"load"}},
        {600, true, false, {"load"}},
        {801, true, false, {"load"}},
        {799, false, false, {"load", "fts", "mark"}},
        {768, false, false, {"load", "fts", "mark"}},
        {700, false, false, {"load", "segments", "fts", "mark"}},
        {624, false, false, {"renumber", "load", "segments", "fts", "mark"}},
        {600, false, false, {"rename", "load", "segments", "fts", "mark"}},
        {592, false, false, {"load", "links", "rename", "segments", "fts", "mark"}},
        {580, false, true,
         {"schemaBlob", "old on", "load", "old off", "varbinary", "rename", "segments", "fts", "mark"}},
        {576, false, false,
         {"old on", "load", "old off", "varbinary", "blobs", "links", "rename", "segments", "fts", "mark"}},
        {560, false, false,
         {"old on", "load", "old off", "varbinary", "boolean", "blobs", "links", "rename", "segments", "fts",
          "mark"}},
        {512, false, true,
         {"schemaBlob", "old on", "load", "old off", "varbinary", "varchar", "boolean", "blobs", "links", "rename",
          "segments", "fts", "mark"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        RecordingSteps steps;
        steps.encrypted = c.encrypted;
        const bool rewritten = RunFormatUpgrade(c.version, c.readOnly, steps);
        EXPECT_EQ(steps.calls, c.calls);
        EXPECT_EQ(rewritten, c.calls.back() == "mark");
    }
}

TEST(FormatUpgrade, NewerVersionIsRefusedBeforeAnything) {
    RecordingSteps steps;
    try {
        RunFormatUpgrade(801, false, steps);
        FAIL() << "no error";
    } catch (const xDBError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51502u);
        EXPECT_EQ(std::u16string(e.get_Param(1).c_str()), u"801");
        EXPECT_EQ(std::u16string(e.get_Param(2).c_str()), u"800");
    }
    EXPECT_TRUE(steps.calls.empty());
}

// A failure stops the run before the header is marked: the next open converts from the start.
TEST(FormatUpgrade, FailureLeavesTheVersionUnmarked) {
    for (const char* failing : {"segments", "load", "fts"}) {
        SCOPED_TRACE(failing);
        RecordingSteps steps;
        steps.failIn = failing;
        EXPECT_THROW(RunFormatUpgrade(560, false, steps), xFeatureError);
        EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "mark"), 0);
        // The old-format flag never stays set.
        EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "old on"),
                  std::count(steps.calls.begin(), steps.calls.end(), "old off"));
    }
}

}  // namespace
}  // namespace brik
