// Damaged database files: copies of a sample database get bytes, runs and whole pages overwritten
// (seeded), then are opened and worked on - every record read, the indexes searched, the link
// followed, a diagnose, an add, a change, a delete, a flush and a close. Every step ends normally or
// with an xException; a sanitizer report, a crash, an abort, a hang or a bad_alloc is a fault.
// ZELORA_CORRUPT_ITERATIONS sets the seed count, ZELORA_CORRUPT_SEED=n repeats one seed,
// ZELORA_CORRUPT_FIRST sets the first seed, ZELORA_CORRUPT_TRACE lists each seed's damage and each
// step's error. Every file is damaged, index files included.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "DamagedDatabase.h"

namespace brik::test {
namespace {

struct Shape {
    const char* name;
    u16 mode;
    u32 segment;
    bool bigEndian;
};

// One file per volume with small segments, the same in the other byte order, everything in one file.
const Shape kShapes[] = {{"mode4", 4, 4096, false}, {"mode4swapped", 4, 4096, true}, {"mode1", 1, 32768, false}};

#if defined(__SANITIZE_ADDRESS__)
constexpr u64 kSeeds = 40;
#else
constexpr u64 kSeeds = 120;
#endif

// Every file is damaged, the index file included.
bool KeepFile(const std::string&) { return true; }

class DamagedFiles : public ::testing::TestWithParam<Shape> {
  protected:
    static const FolderFiles& Sample(const Shape& shape) {
        static std::map<std::string, FolderFiles> samples;
        auto it = samples.find(shape.name);
        if (it == samples.end()) {
            ScratchFolder folder("zdamagesample");
            it = samples.emplace(shape.name, MakeSampleDatabase(folder.path(), shape.mode, shape.segment, shape.bigEndian)).first;
        }
        return it->second;
    }

    // The sample with the seed's damage, reopened and worked on.
    static RunReport RunSeed(const Shape& shape, u64 seed) {
        FolderFiles files = Sample(shape);
        const std::vector<Damage> damage = DamageFiles(files, seed, KeepFile);
        SCOPED_TRACE(std::string(shape.name) + " seed " + std::to_string(seed) + ": " + Describe(damage));
        if (TraceSeeds()) std::cerr << shape.name << " seed " << seed << ": " << Describe(damage) << std::endl;
        ScratchFolder folder("zdamaged");
        PutFiles(folder.path(), files);
        return DamagedRun(folder.path() + "/" + kSampleName).Run();
    }
};

// The undamaged copy opens, reads, searches, checks and changes without an error.
TEST_P(DamagedFiles, TheSampleItselfWorksCleanly) {
    ScratchFolder folder("zdamageclean");
    PutFiles(folder.path(), Sample(GetParam()));
    const RunReport report = DamagedRun(folder.path() + "/" + kSampleName).Run();
    EXPECT_TRUE(report.opened);
    EXPECT_TRUE(report.sound) << report.diagnosis;
    EXPECT_EQ(report.errors, std::vector<u32>(8, 0u));
}

TEST_P(DamagedFiles, EveryDamageEndsInAnErrorOrNormally) {
    for (u64 seed : CorruptSeeds(kSeeds)) {
        RunSeed(GetParam(), seed);
        if (HasFailure()) {
            ADD_FAILURE() << "repeat with ZELORA_CORRUPT_SEED=" << seed;
            break;
        }
    }
}

// Seeds that once ended in a fault, kept whatever the default seed count.
struct Regression {
    const char* what;
    const char* shape;
    u64 seed;
    u32 error;  // an error some step must end with, 0 for none required
};

TEST_P(DamagedFiles, DamageThatOnceFailedEndsInAnError) {
    const Regression cases[] = {
        // A data page with a table's record-file header: a garbage physical record count drew new
        // ids past 1.5 billion and the add wrote gigabytes of segments (it hung).
        {"garbage record-file header", "mode4", 195, 0x99501},
        // A field of a table failed to open after its neighbours had: the table counted as open,
        // and an index built for the unopened field read through a missing value file.
        {"table storage half open", "mode4", 265, 0},
        // An embedded file's record with a garbage segment count: cutting the file freed 4 billion
        // chain positions one by one (it hung).
        {"garbage segment count of an embedded file", "mode4swapped", 1588, 0x97000},
        // Index pages whose record-id counts ran past the page: searches and the diagnose read
        // past the page buffer.
        {"index page counts past the page", "mode4", 92, 0},
        {"index page counts past the page", "mode1", 82, 0},
        {"index page counts past the page", "mode1", 127, 0},
    };
    for (const Regression& c : cases) {
        if (std::string(GetParam().name) != c.shape) continue;
        SCOPED_TRACE(c.what);
        const RunReport report = RunSeed(GetParam(), c.seed);
        if (c.error) {
            EXPECT_NE(std::find(report.errors.begin(), report.errors.end(), c.error), report.errors.end());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, DamagedFiles, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brik::test
