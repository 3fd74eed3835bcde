// Damaged database files: copies of a sample database get bytes, runs and whole pages overwritten
// (seeded), then are opened and worked on - every record read, the indexes searched, the link
// followed, a diagnose, an add, a change, a delete, a flush and a close. Every step ends normally or
// with an xException; a sanitizer report, a crash, an abort, a hang or a bad_alloc is a fault.
// ZELORA_CORRUPT_ITERATIONS sets the seed count, ZELORA_CORRUPT_SEED=n repeats one seed,
// ZELORA_CORRUPT_TRACE lists each seed's damage before its run.
#include <gtest/gtest.h>

#include <iostream>

#include "DamagedDatabase.h"

namespace brik::test {
namespace {

struct Shape {
    const char* name;
    u16 mode;
    u32 segment;
};

// One file per volume with small segments, and everything in one file.
const Shape kShapes[] = {{"mode4", 4, 4096}, {"mode1", 1, 32768}};

#if defined(__SANITIZE_ADDRESS__)
constexpr u64 kSeeds = 40;
#else
constexpr u64 kSeeds = 120;
#endif

// Index pages are checked by the index kinds themselves; their files are damaged only on request
// (ZELORA_CORRUPT_INDEXES=1).
bool KeepFile(const std::string& name) {
    return std::getenv("ZELORA_CORRUPT_INDEXES") || name.size() < 4 || name.substr(name.size() - 4) != ".ind";
}

class DamagedFiles : public ::testing::TestWithParam<Shape> {
  protected:
    static const FolderFiles& Sample(const Shape& shape) {
        static std::map<std::string, FolderFiles> samples;
        auto it = samples.find(shape.name);
        if (it == samples.end()) {
            ScratchFolder folder("zdamagesample");
            it = samples.emplace(shape.name, MakeSampleDatabase(folder.path(), shape.mode, shape.segment)).first;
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

INSTANTIATE_TEST_SUITE_P(Shapes, DamagedFiles, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brik::test
