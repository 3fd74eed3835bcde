#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SegmentFileKit.h"

namespace brik {
namespace {

using segtest::FaultyRamFile;
using segtest::Pattern;
using segtest::ReadAll;

constexpr u32 kSize = 128;
constexpr u32 kCap = kSize - 36;
constexpr u32 kKeepLength = 2 * kCap + 5;
constexpr u32 kOldLength = 3 * kCap + 7;

// A file with two records, and optionally a freed record whose segments a new chain can take.
struct FaultScene {
    explicit FaultScene(bool spare) : ram(new FaultyRamFile()), file(new SegmentFile(ram, kSize, String(u"T.f"))) {
        file->Create();
        keep = Write(kKeepLength, 1);
        old = Write(kOldLength, 2);
        if (spare) file->DeleteRecord(Write(2 * kCap, 3));
    }
    u32 Write(u32 length, u32 seed, u32 id = 0) {
        const auto data = Pattern(length, seed);
        return file->WriteRecord(data.data(), length, id);
    }
    // No segment of a live record may sit in the deleted list, or a later write would take it.
    bool LiveChainsAreNotFree(const std::vector<u32>& live) {
        auto deleted = file->get_DeletedSegments();
        BitSet firsts(std::max<u32>(file->get_SegmentCount(), 1));
        for (u32 id : live) {
            if (deleted->Include(id)) return false;
            firsts.Append(id);
        }
        auto rest = file->CollectRecordSegments(firsts);
        for (u32 n = 1; n <= rest->get_MaxValue(); ++n)
            if (rest->Include(n) && deleted->Include(n)) return false;
        return true;
    }

    smart_ptr<FaultyRamFile> ram;
    smart_ptr<SegmentFile> file;
    u32 keep = 0;
    u32 old = 0;
};

struct FaultCase {
    bool persistent;
    bool spare;
    u32 newLength;
    bool rewrite;
};

std::string Name(const FaultCase& c) {
    return std::string(c.persistent ? "persistent" : "one-shot") + (c.spare ? ", spare" : ", no spare") + ", " +
           std::to_string(c.newLength) + (c.rewrite ? " bytes rewritten" : " bytes new");
}

TEST(SegmentFileFaults, AFailedWriteLeavesTheStoredValuesIntact) {
    const FaultCase cases[] = {
        {false, false, kCap / 2, true}, {false, true, kCap / 2, true}, {false, false, 5 * kCap + 3, true},
        {false, true, 5 * kCap + 3, true}, {true, false, 5 * kCap + 3, true}, {true, true, 5 * kCap + 3, true},
        {true, true, kCap / 2, true}, {false, true, 4 * kCap, false}, {true, false, 4 * kCap, false},
    };
    const auto fresh = Pattern(kCap, 99);
    for (const FaultCase& c : cases) {
        const auto value = Pattern(c.newLength, 7);
        u32 failuresSeen = 0;
        for (u64 n = 1;; ++n) {
            SCOPED_TRACE(Name(c) + ", write " + std::to_string(n) + " fails");
            FaultScene s(c.spare);
            s.ram->FailWrite(n, c.persistent);
            u32 answer = 0;
            bool threw = false;
            try {
                answer = s.file->WriteRecord(value.data(), c.newLength, c.rewrite ? s.old : 0);
            } catch (const xOSFileError& e) {
                threw = true;
                EXPECT_EQ(e.get_ErrorCode(), 112u);
            }
            s.ram->FailWrite(0, false);
            if (!s.ram->get_Failed()) {
                // Every write of the operation went through: all failure points were tried.
                EXPECT_FALSE(threw);
                break;
            }
            ++failuresSeen;
            std::vector<u32> live = {s.keep};
            if (threw || !c.rewrite) {
                // The value the field names is still there, whole.
                EXPECT_EQ(ReadAll(*s.file, s.old), Pattern(kOldLength, 2));
                live.push_back(s.old);
            } else {
                // Only giving back the old chain failed: the new value is stored and answered.
                EXPECT_EQ(ReadAll(*s.file, answer), value);
                live.push_back(answer);
            }
            if (!threw && !c.rewrite) live.push_back(answer);
            EXPECT_EQ(ReadAll(*s.file, s.keep), Pattern(kKeepLength, 1));
            EXPECT_TRUE(s.LiveChainsAreNotFree(live));
            if (!c.persistent) {
                const auto report = segtest::Check(*s.file, live);
                EXPECT_TRUE(report.ok) << report.text;
                if (threw) {
                    EXPECT_EQ(report.text.find("WARNING"), std::string::npos) << report.text;
                }
            }
            // The file goes on working and later records do not land on live ones.
            const u32 later = s.file->WriteRecord(fresh.data(), kCap, 0);
            const u32 bigger = s.Write(3 * kCap, 8);
            EXPECT_EQ(ReadAll(*s.file, later), fresh);
            EXPECT_EQ(ReadAll(*s.file, bigger), Pattern(3 * kCap, 8));
            EXPECT_EQ(ReadAll(*s.file, s.keep), Pattern(kKeepLength, 1));
            if (threw || !c.rewrite) {
                EXPECT_EQ(ReadAll(*s.file, s.old), Pattern(kOldLength, 2));
            }
            ASSERT_LT(n, 500u) << "the write never finished";
        }
        EXPECT_GE(failuresSeen, 3u) << Name(c);
    }
}

}  // namespace
}  // namespace brik
