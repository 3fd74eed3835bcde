#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SegmentFileKit.h"

namespace brik {
namespace {

using segtest::Pattern;
using segtest::ReadAll;

constexpr u32 kSize = 128;
constexpr u32 kCap = kSize - 36;

struct MapFinder : SegmentRecordFinder {
    std::map<u32, REC_ID> names;
    REC_ID FindRecordNaming(u32 recordId) const override {
        auto it = names.find(recordId);
        return it == names.end() ? 0 : it->second;
    }
};

// Records a = 1..3, b = 4, c = 5..6; deleted list 7 -> 8 (record d) -> 9 (record e).
struct Scene {
    Scene() : mRam(new File_RAM()), mFile(new SegmentFile(mRam, kSize, String(u"T.f"))) {
        mFile->Create();
        a = Write(3 * kCap - 4, 1);
        b = Write(10, 2);
        c = Write(2 * kCap, 3);
        const u32 d = Write(2 * kCap, 4);
        const u32 e = Write(1, 5);
        mFile->DeleteRecord(d);
        mFile->DeleteRecord(e);
    }

    u32 Write(u32 length, u32 seed) {
        const auto data = Pattern(length, seed);
        return mFile->WriteRecord(data.data(), length, 0);
    }
    void Change(u32 n, const std::function<void(SegmentHeader&)>& edit) {
        SegmentHeader h;
        mFile->ReadSegmentHeader(n, h);
        edit(h);
        mFile->WriteSegmentHeader(h);
    }
    segtest::Report Check(const SegmentRecordFinder* finder = nullptr, u32 level = 4) {
        return segtest::Check(*mFile, {a, b, c}, finder, level);
    }

    smart_ptr<File_RAM> mRam;
    smart_ptr<SegmentFile> mFile;
    u32 a = 0, b = 0, c = 0;
};

class SegmentFileDiagnose : public ::testing::Test, public Scene {};

TEST_F(SegmentFileDiagnose, ASoundFilePasses) {
    const auto report = Check();
    EXPECT_TRUE(report.ok) << report.text;
    EXPECT_NE(report.text.find("SegmentFile:"), std::string::npos) << report.text;
    EXPECT_EQ(report.text.find("WARNING"), std::string::npos) << report.text;
    EXPECT_EQ(report.text.find("(!)"), std::string::npos) << report.text;
}

TEST_F(SegmentFileDiagnose, AnOrphanSegmentIsOnlyAWarning) {
    Write(kCap + 1, 9);  // 10..11, named by no record
    const auto report = Check();
    EXPECT_TRUE(report.ok) << report.text;
    EXPECT_NE(report.text.find("\t\t\t\t WARNING: 2 potentionally orphan segment(s) found (neither deleted nor "
                               "binded to any record - probably it is just dirty data). Compact or clone is "
                               "recommended.\n"),
              std::string::npos)
        << report.text;
}

TEST_F(SegmentFileDiagnose, DamageIsFoundAndNamed) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> damage;
        const char* expected;
    };
    const Case cases[] = {
        {"part number", [](auto& t) { t.Change(2, [](SegmentHeader& h) { h.part = 7; }); },
         "\t\t\t\t\tSegmentChain: 1(1),2(7),  Data segment: 2 has wrong mPartNumber must be 2 in fact 7\n"},
        {"bytes in segment", [](auto& t) { t.Change(3, [](SegmentHeader& h) { h.bytesInSegment = 500; }); },
         "Data segment: 3 has wrong mBytesInSegment must be <= 92 in fact 500\n"},
        {"first word", [](auto& t) { t.Change(2, [](SegmentHeader& h) { h.first = 9; }); },
         "Data segment: 2 has wrong mFirstSegment must be 1 in fact 9\n"},
        {"previous word", [](auto& t) { t.Change(3, [](SegmentHeader& h) { h.previous = 1; }); },
         "Data segment: 3 has wrong mPrevSegment must be 2 in fact 1\n"},
        {"zero last", [](auto& t) { t.Change(1, [](SegmentHeader& h) { h.last = 0; }); },
         "\t\t\t\t\t Data first segment: 1 has zero last segment index.\n"},
        {"last past the file", [](auto& t) { t.Change(1, [](SegmentHeader& h) { h.last = 99; }); },
         " Data first segment: 1 last segment index 99 is bigger than file's last segment index.\n"},
        {"last not last", [](auto& t) { t.Change(1, [](SegmentHeader& h) { h.last = 2; }); },
         " Data first segment: 1. Its last segment 2 actually not last, but points to next 3.\n"},
        {"last of another record", [](auto& t) { t.Change(1, [](SegmentHeader& h) { h.last = 4; }); },
         " Data first segment: 1. Its last segment 4 points to 4.\n"},
        {"shared segment", [](auto& t) { t.Change(4, [](SegmentHeader& h) { h.next = 3; }); },
         "Data segment: 3 already belongs to ANOTHER record.Probably developer forgot to call SetBlank() "
         "before AddRecord().\n"},
        {"link past the file", [](auto& t) { t.Change(3, [](SegmentHeader& h) { h.next = 99; }); },
         "\t\t\t\t\t Data segment: 99 is not found. Last segment in file is 9\n"},
        {"misaligned length", [](auto& t) { t.mRam->put_Length(1024 + 9 * kSize + 10, true); },
         "\t\t\t\tLength of the segment file is not aligned to the segment size.\n"},
        {"deleted head previous", [](auto& t) { t.Change(7, [](SegmentHeader& h) { h.previous = 3; }); },
         "\t\t\t\t\tHead of deleted Segments 7 has prev. ref 3.\n"},
        {"deleted head first", [](auto& t) { t.Change(7, [](SegmentHeader& h) { h.first = 8; }); },
         "\t\t\t\t\tHead of deleted Segments 7 has first ref 8 instead of 7.\n"},
        {"deleted head last", [](auto& t) { t.Change(7, [](SegmentHeader& h) { h.last = 0; }); },
         "\t\t\t\t\tHead of deleted Segments 7 has zero last ref .\n"},
        {"deleted previous", [](auto& t) { t.Change(9, [](SegmentHeader& h) { h.previous = 7; }); },
         "\t\t\t\t\tDeleted segment 9 has wrong mPrevSegment must be 8 in fact 7\n"},
        {"deleted list ends early", [](auto& t) { t.Change(8, [](SegmentHeader& h) { h.next = 0; }); },
         "\t\t\t\t\tDeleted last segment 8but must be 9.\n"},
        {"deleted segment in a record", [](auto& t) { t.Change(6, [](SegmentHeader& h) { h.next = 9; }); },
         "\t\t\t\t\tDeleted segment 9 already belongs to ANOTHER record.\n"},
    };
    for (const Case& k : cases) {
        Scene t;
        k.damage(t);
        const auto report = t.Check();
        EXPECT_FALSE(report.ok) << k.what;
        EXPECT_NE(report.text.find(k.expected), std::string::npos) << k.what << "\n" << report.text;
        // Without a stream, or below level 4, the verdict is the same and nothing is written.
        BitSet records(9);
        for (u32 id : {t.a, t.b, t.c}) records.Append(id);
        EXPECT_FALSE(t.mFile->Diagnose(nullptr, 4, records, nullptr)) << k.what;
        const auto quiet = t.Check(nullptr, 3);
        EXPECT_FALSE(quiet.ok) << k.what;
        EXPECT_EQ(quiet.text.find(k.expected), std::string::npos) << k.what;
    }
}

TEST_F(SegmentFileDiagnose, TheOwnerNamesTheTableRecord) {
    MapFinder finder;
    finder.names[1] = 42;
    Change(2, [](SegmentHeader& h) { h.part = 7; });
    Change(1, [](SegmentHeader& h) { h.last = 0; });
    const auto report = Check(&finder);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.text.find("SegmentChain: 1(1),2(7), RecID: 42. Data segment: 2 has wrong mPartNumber"),
              std::string::npos)
        << report.text;
    EXPECT_NE(report.text.find("\t\t\t\t\tRecID: 42. Data first segment: 1 has zero last segment index.\n"),
              std::string::npos)
        << report.text;
}

TEST_F(SegmentFileDiagnose, CyclesEndEveryWalk) {
    // The record's chain loops back to its first segment, the deleted list to its head.
    Change(3, [](SegmentHeader& h) { h.next = 1; });
    Change(9, [](SegmentHeader& h) { h.next = 7; });
    EXPECT_EQ(mFile->get_DeletedSegments()->get_Count(), 3u);
    BitSet records(9);
    records.Append(a);
    EXPECT_EQ(mFile->CollectRecordSegments(records)->get_Count(), 3u);
    EXPECT_EQ(mFile->FindSegmentAt(a, 0xFFFFFFFFu).number > 0, true);
    mFile->CutDeletedTail();
    const auto report = Check();
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.text.find("Data segment: 1 already belongs to ANOTHER record."), std::string::npos)
        << report.text;
}

TEST_F(SegmentFileDiagnose, ADamagedChainFailsReadsInsteadOfRunningOff) {
    Change(2, [](SegmentHeader& h) { h.next = 0; });
    std::vector<char> buffer(3 * kCap - 4);
    EXPECT_EQ(segtest::ErrorCodeOf([&] { mFile->ReadRecord(buffer.data(), 3 * kCap - 4, a); }), 0x99518u);
    // The other records are not affected.
    EXPECT_EQ(ReadAll(*mFile, c), Pattern(2 * kCap, 3));
}

}  // namespace
}  // namespace brik
