#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "SegmentFileKit.h"

namespace brik {
namespace {

using segtest::ErrorCodeOf;
using segtest::DeletedCount;
using segtest::Held;
using segtest::Pattern;
using segtest::ReadAll;
using segtest::SegmentsFor;
using segtest::Storage;
using segtest::UsedCount;

constexpr u32 kSize = 128;
constexpr u32 kCap = kSize - 36;

class SegmentFileOn : public ::testing::TestWithParam<Held> {
  protected:
    SegmentFileOn() : mStorage(GetParam()), mFile(new SegmentFile(mStorage.file, kSize, String(u"T.blob"))) {
        mFile->Create();
        const bool cached = GetParam() == Held::Cached || GetParam() == Held::CachedForeign;
        EXPECT_EQ(mStorage.IsCached(), cached);
    }
    ~SegmentFileOn() override { mFile = nullptr; }

    u32 Write(u32 length, u32 seed, u32 id = 0) {
        const auto data = Pattern(length, seed);
        return mFile->WriteRecord(data.data(), length, id);
    }
    u64 Length() const { return mFile->get_Length(); }
    u32 RawWord(u64 at) {
        u32 w = 0;
        mFile->Read(reinterpret_cast<char*>(&w), at, 4);
        return segtest::Swapped(GetParam()) ? __builtin_bswap32(w) : w;
    }

    Storage mStorage;
    smart_ptr<SegmentFile> mFile;
};

TEST_P(SegmentFileOn, CreateGivesTheBareHeaderArea) {
    EXPECT_EQ(Length(), 1024u);
    EXPECT_TRUE(mFile->get_IsEmpty());
    EXPECT_EQ(mFile->get_SegmentCount(), 0u);
    EXPECT_EQ(RawWord(0), kSize);
    EXPECT_EQ(RawWord(4), 0u);
    char reserved[24];
    mFile->Read(reserved, 8, 24);
    EXPECT_TRUE(std::all_of(reserved, reserved + 24, [](char c) { return c == 0; }));

    Write(1, 1);
    EXPECT_FALSE(mFile->get_IsEmpty());
    EXPECT_EQ(Length(), 1024u + kSize);
}

TEST_P(SegmentFileOn, SegmentHeaderWordsAreStoredInTheDatabaseOrder) {
    const u32 id = Write(kCap + 3, 5);
    const u32 second = id + 1;
    EXPECT_EQ(RawWord(1024 + 0), second);          // next
    EXPECT_EQ(RawWord(1024 + 8), id);              // first
    EXPECT_EQ(RawWord(1024 + 12), 1u);             // part
    EXPECT_EQ(RawWord(1024 + 16), kCap);           // bytes in segment
    EXPECT_EQ(RawWord(1024 + 20), kCap + 3);       // record length
    EXPECT_EQ(RawWord(1024 + 32), second);         // last
    EXPECT_EQ(RawWord(1024 + kSize + 4), id);      // previous of the second
    EXPECT_EQ(RawWord(1024 + kSize + 16), 3u);
    // The unused rest of the last segment is zero.
    char rest[kCap - 3];
    mFile->Read(rest, 1024 + kSize + 36 + 3, kCap - 3);
    EXPECT_TRUE(std::all_of(rest, rest + sizeof rest, [](char c) { return c == 0; }));
}

TEST_P(SegmentFileOn, RecordsOfEveryShapeRoundTrip) {
    struct Case {
        u32 length;
        u32 segments;
    };
    const Case cases[] = {{0, 1},        {1, 1},        {kCap - 1, 1},     {kCap, 1},
                          {kCap + 1, 2}, {2 * kCap, 2}, {3 * kCap + 5, 4}, {10 * kCap, 10}};
    std::vector<std::pair<u32, u32>> written;
    u32 total = 0;
    for (const Case& c : cases) {
        const u32 id = Write(c.length, c.length + 11);
        total += c.segments;
        EXPECT_EQ(mFile->get_SegmentCount(), total) << c.length;
        EXPECT_EQ(Length(), 1024u + u64(total) * kSize) << c.length;
        EXPECT_EQ(mFile->get_RecordLength(id), c.length);
        EXPECT_EQ(mFile->get_UncompressedLength(id), c.length);
        EXPECT_FALSE(mFile->get_IsCompressed(id));
        written.emplace_back(id, c.length);
    }
    std::vector<u32> ids;
    for (auto [id, length] : written) {
        EXPECT_EQ(ReadAll(*mFile, id), Pattern(length, length + 11)) << length;
        ids.push_back(id);
    }
    const auto report = segtest::Check(*mFile, ids);
    EXPECT_TRUE(report.ok) << report.text;
    EXPECT_EQ(report.text.find("WARNING"), std::string::npos) << report.text;
}

// A RAM file comes back in whole pages, so only files that keep their length are reopened.
class SegmentFileReopened : public SegmentFileOn {};

TEST_P(SegmentFileReopened, OpeningKeepsTheSegmentSizeOfTheFile) {
    const u32 id = Write(5 * kCap + 9, 3);
    mFile->Close();
    mFile = nullptr;
    smart_ptr<SegmentFile> again(new SegmentFile(mStorage.file, 4096, String(u"T.blob")));
    again->Open();
    EXPECT_EQ(again->get_SegmentSize(), kSize);
    EXPECT_EQ(ReadAll(*again, id), Pattern(5 * kCap + 9, 3));
    const u32 next = again->WriteRecord("abc", 3, 0);
    EXPECT_EQ(next, id + 6);
    again->Close();
}

TEST_P(SegmentFileOn, SegmentOffsetsOutsideTheFileFail) {
    Write(3 * kCap, 1);
    EXPECT_EQ(mFile->get_SegmentOffset(1), 1024u);
    EXPECT_EQ(mFile->get_SegmentOffset(3), 1024u + 2 * kSize);
    for (u32 n : {0u, 4u, 1000u}) {
        EXPECT_EQ(ErrorCodeOf([&] { mFile->get_SegmentOffset(n); }), 0x9952Bu) << n;
    }
    try {
        mFile->get_SegmentOffset(4);
    } catch (const xInternalError& e) {
        EXPECT_EQ(segtest::ToStd(e.get_Param(2)), "T.blob");
        EXPECT_EQ(segtest::ToStd(e.get_Param(3)), "4");
        EXPECT_EQ(segtest::ToStd(e.get_Param(4)), "3");
    }
}

TEST_P(SegmentFileOn, ReadingMoreThanTheChainHoldsFails) {
    const u32 id = Write(kCap + 10, 1);
    std::vector<char> buffer(kCap + 11);
    EXPECT_EQ(ErrorCodeOf([&] { mFile->ReadRecord(buffer.data(), kCap + 11, id); }), 0x99518u);
    // Record 0 is no value: nothing is read.
    EXPECT_EQ(ErrorCodeOf([&] { mFile->ReadRecord(buffer.data(), 10, 0); }), 0u);
    EXPECT_EQ(ErrorCodeOf([&] { mFile->ReadRecord(buffer.data(), 1, id + 5); }), 0x9952Bu);
}

TEST_P(SegmentFileOn, ADeletedRecordIsReusedFromItsFirstSegment) {
    const u32 a = Write(3 * kCap, 1);
    const u32 b = Write(kCap, 2);
    const u64 before = Length();
    mFile->DeleteRecord(a);
    EXPECT_EQ(DeletedCount(*mFile), 3u);
    EXPECT_EQ(mFile->get_DeletedHead(), a);
    const u32 c = Write(2 * kCap + 1, 3);
    EXPECT_EQ(c, a);
    EXPECT_EQ(Length(), before);
    EXPECT_EQ(DeletedCount(*mFile), 0u);
    EXPECT_EQ(ReadAll(*mFile, c), Pattern(2 * kCap + 1, 3));
    EXPECT_EQ(ReadAll(*mFile, b), Pattern(kCap, 2));
    // The old value's bytes behind the new one's end are cleared.
    std::vector<char> rest(kCap - 1);
    mFile->Read(rest.data(), mFile->get_SegmentOffset(a + 2) + 36 + 1, kCap - 1);
    EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](char ch) { return ch == 0; }));
    // Deleting ids outside the file changes nothing.
    mFile->DeleteRecord(0);
    mFile->DeleteRecord(99);
    EXPECT_EQ(DeletedCount(*mFile), 0u);
    const auto report = segtest::Check(*mFile, {b, c});
    EXPECT_TRUE(report.ok) << report.text;
}

TEST_P(SegmentFileOn, IdsThatNameNoStoredRecordAreNotFreedAgain) {
    const u32 a = Write(2 * kCap, 1);  // 1-2
    const u32 b = Write(kCap, 2);      // 3
    const u32 c = Write(kCap, 3);      // 4
    mFile->DeleteRecord(a);  // head of the deleted list
    mFile->DeleteRecord(c);  // freed with a previous segment
    const u32 deleted = DeletedCount(*mFile);
    for (u32 id : {a, a + 1, c}) mFile->DeleteRecord(id);
    EXPECT_EQ(DeletedCount(*mFile), deleted);
    for (u32 id : {a, a + 1, c}) {
        EXPECT_EQ(ErrorCodeOf([&] { Write(5, 4, id); }), 0x9952Bu) << id;
    }
    EXPECT_EQ(DeletedCount(*mFile), deleted);
    const auto report = segtest::Check(*mFile, {b});
    EXPECT_TRUE(report.ok) << report.text;
    EXPECT_EQ(report.text.find("WARNING"), std::string::npos) << report.text;
    EXPECT_EQ(ReadAll(*mFile, b), Pattern(kCap, 2));
}

TEST_P(SegmentFileOn, RewritingFreesTheSegmentsTheValueNoLongerNeeds) {
    struct Case {
        u32 oldLength;
        u32 newLength;
    };
    const Case cases[] = {{10 * kCap, 3 * kCap}, {5 * kCap + 1, 1}, {3 * kCap, 0}, {2 * kCap, 2 * kCap - 1},
                          {kCap, 4 * kCap + 2},  {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.oldLength) + " -> " + std::to_string(c.newLength));
        mFile->MakeEmpty();
        const u32 keep = Write(2 * kCap, 77);
        const u32 id = Write(c.oldLength, 1);
        const u32 usedBefore = UsedCount(*mFile);
        const u32 rewritten = Write(c.newLength, 2, id);
        const i64 freed = i64(usedBefore) - i64(UsedCount(*mFile));
        EXPECT_EQ(freed, i64(SegmentsFor(c.oldLength, kCap)) - i64(SegmentsFor(c.newLength, kCap)));
        EXPECT_EQ(ReadAll(*mFile, rewritten), Pattern(c.newLength, 2));
        EXPECT_EQ(mFile->get_RecordLength(rewritten), c.newLength);
        EXPECT_EQ(ReadAll(*mFile, keep), Pattern(2 * kCap, 77));
        const auto report = segtest::Check(*mFile, {keep, rewritten});
        EXPECT_TRUE(report.ok) << report.text;
        EXPECT_EQ(report.text.find("WARNING"), std::string::npos) << report.text;
    }
}

TEST_P(SegmentFileOn, ARewriteTakesFreedSegmentsBeforeTheFileGrows) {
    const u32 spare = Write(6 * kCap, 1);
    const u32 id = Write(4 * kCap, 2);
    mFile->DeleteRecord(spare);
    const u64 before = Length();
    const u32 rewritten = Write(5 * kCap, 3, id);
    EXPECT_EQ(Length(), before);
    EXPECT_EQ(DeletedCount(*mFile), 6u + 4u - 5u);
    EXPECT_EQ(ReadAll(*mFile, rewritten), Pattern(5 * kCap, 3));
}

TEST_P(SegmentFileOn, ARewriteKeepsTheOwnersWordsAndANewRecordStartsClean) {
    const u32 id = Write(2 * kCap + 4, 1);
    mFile->put_UncompressedLength(id, 777);
    mFile->put_IsCompressed(id, true);
    const u32 rewritten = Write(kCap, 2, id);
    EXPECT_EQ(mFile->get_UncompressedLength(rewritten), 777u);
    EXPECT_TRUE(mFile->get_IsCompressed(rewritten));
    // The old first segment, now at the deleted list's head, still says "compressed": a new
    // record there must not.
    const u32 fresh = Write(10, 3);
    EXPECT_EQ(fresh, id);
    EXPECT_FALSE(mFile->get_IsCompressed(fresh));
    EXPECT_EQ(mFile->get_UncompressedLength(fresh), 10u);
}

TEST_P(SegmentFileOn, OwnerWordsAreReachedFromAnySegmentOfTheChain) {
    const u32 id = Write(3 * kCap + 1, 1);
    const u32 third = id + 2;
    EXPECT_EQ(mFile->get_FirstSegment(third), id);
    EXPECT_EQ(mFile->get_FirstSegment(id), id);
    mFile->put_UncompressedLength(third, 4242);
    mFile->put_IsCompressed(third, true);
    EXPECT_EQ(mFile->get_UncompressedLength(id), 4242u);
    EXPECT_TRUE(mFile->get_IsCompressed(id));
    EXPECT_EQ(RawWord(1024 + 28), 0x10000u);
    mFile->put_IsCompressed(id, false);
    EXPECT_EQ(RawWord(1024 + 28), 0u);
}

TEST_P(SegmentFileOn, FindSegmentAtWalksByTheBytesOfEachSegment) {
    const u32 id = Write(3 * kCap + 5, 1);
    const struct {
        u32 position;
        u32 part;
    } cases[] = {{0, 1}, {kCap, 1}, {kCap + 1, 2}, {3 * kCap, 3}, {3 * kCap + 5, 4}, {100 * kCap, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(mFile->FindSegmentAt(id, c.position).part, c.part) << c.position;
    }
}

TEST_P(SegmentFileOn, CutDeletedTailGivesBackOnlyTrailingDeletedSegments) {
    const u32 a = Write(2 * kCap, 1);      // 1-2
    const u32 b = Write(kCap, 2);          // 3
    const u32 c = Write(3 * kCap - 1, 3);  // 4-6
    const u32 d = Write(2 * kCap, 4);      // 7-8
    mFile->DeleteRecord(b);
    mFile->DeleteRecord(d);
    mFile->CutDeletedTail();
    EXPECT_EQ(Length(), 1024u + 6u * kSize);
    EXPECT_EQ(DeletedCount(*mFile), 1u);
    EXPECT_EQ(mFile->get_DeletedHead(), b);
    EXPECT_EQ(ReadAll(*mFile, a), Pattern(2 * kCap, 1));
    EXPECT_EQ(ReadAll(*mFile, c), Pattern(3 * kCap - 1, 3));
    auto report = segtest::Check(*mFile, {a, c});
    EXPECT_TRUE(report.ok) << report.text;

    // A deleted record that is not at the end stays; the deleted tail goes, the list stays sound.
    mFile->DeleteRecord(a);
    mFile->DeleteRecord(c);
    mFile->CutDeletedTail();
    EXPECT_EQ(Length(), 1024u);
    EXPECT_EQ(mFile->get_DeletedHead(), 0u);
    EXPECT_TRUE(mFile->get_IsEmpty());
    report = segtest::Check(*mFile, {});
    EXPECT_TRUE(report.ok) << report.text;
}

TEST_P(SegmentFileOn, CutDeletedTailUnlinksSegmentsFromAnywhereInTheList) {
    const u32 a = Write(kCap, 1);          // 1
    const u32 b = Write(2 * kCap, 2);      // 2-3
    const u32 c = Write(kCap, 3);          // 4
    const u32 d = Write(2 * kCap, 4);      // 5-6
    mFile->DeleteRecord(d);  // head
    mFile->DeleteRecord(a);
    mFile->DeleteRecord(c);  // tail
    mFile->CutDeletedTail();
    EXPECT_EQ(Length(), 1024u + 3u * kSize);
    EXPECT_EQ(DeletedCount(*mFile), 1u);
    EXPECT_EQ(mFile->get_DeletedHead(), a);
    const auto report = segtest::Check(*mFile, {b});
    EXPECT_TRUE(report.ok) << report.text;
    EXPECT_EQ(report.text.find("WARNING"), std::string::npos) << report.text;
    EXPECT_EQ(Write(3, 9), a);
    EXPECT_EQ(ReadAll(*mFile, b), Pattern(2 * kCap, 2));
}

TEST_P(SegmentFileOn, MakeEmptyLeavesTheHeaderArea) {
    Write(4 * kCap, 1);
    const u32 b = Write(kCap, 2);
    mFile->DeleteRecord(b);
    mFile->MakeEmpty();
    EXPECT_EQ(Length(), 1024u);
    EXPECT_EQ(mFile->get_DeletedHead(), 0u);
    EXPECT_EQ(RawWord(4), 0u);
    EXPECT_EQ(mFile->get_SegmentSize(), kSize);
    EXPECT_EQ(Write(5, 3), 1u);
}

TEST_P(SegmentFileOn, SerialAccessWritesAndReadsInChunks) {
    const u32 chunks[] = {5, kCap, 1, 2 * kCap + 3, 17, 0, kCap - 6};
    std::vector<char> all;
    SegmentCursor writer;
    u32 offset = 0;
    u32 seed = 1;
    for (u32 n : chunks) {
        const auto data = Pattern(n, seed++);
        mFile->WriteRecord_SerialAccess(data.data(), n, offset, writer);
        all.insert(all.end(), data.begin(), data.end());
        offset += n;
    }
    const u32 id = mFile->get_FirstSegment(writer.segment);
    EXPECT_EQ(mFile->get_RecordLength(id), all.size());
    EXPECT_EQ(writer.passed, all.size());
    EXPECT_EQ(ReadAll(*mFile, id), all);
    EXPECT_EQ(UsedCount(*mFile), SegmentsFor(static_cast<u32>(all.size()), kCap));

    SegmentCursor reader{id, 0};
    std::vector<char> back;
    for (u32 at = 0; at < all.size(); at += 7) {
        const u32 n = std::min<u32>(7, static_cast<u32>(all.size()) - at);
        std::vector<char> chunk(n);
        mFile->ReadRecord_SerialAccess(chunk.data(), n, at, reader);
        back.insert(back.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(back, all);
    // Jumps forward and back from wherever the cursor stands.
    for (u32 at : {3 * kCap + 2, 1u, 2 * kCap, kCap - 1, 0u}) {
        std::vector<char> chunk(9);
        mFile->ReadRecord_SerialAccess(chunk.data(), 9, at, reader);
        EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), all.begin() + at)) << at;
    }
    const auto report = segtest::Check(*mFile, {id});
    EXPECT_TRUE(report.ok) << report.text;
}

TEST_P(SegmentFileOn, SerialWriteInsideARecordKeepsTheRest) {
    const u32 length = 3 * kCap + 10;
    const u32 id = Write(length, 1);
    auto expected = Pattern(length, 1);
    const auto patch = Pattern(10, 2);
    SegmentCursor cursor{id, 0};
    mFile->WriteRecord_SerialAccess(patch.data(), 10, kCap - 5, cursor);
    std::copy(patch.begin(), patch.end(), expected.begin() + (kCap - 5));
    EXPECT_EQ(mFile->get_RecordLength(id), length);
    EXPECT_EQ(ReadAll(*mFile, id), expected);
    auto report = segtest::Check(*mFile, {id});
    EXPECT_TRUE(report.ok) << report.text;

    // Appending at the record's end grows it; beyond the end is refused.
    const auto tail = Pattern(kCap, 3);
    mFile->WriteRecord_SerialAccess(tail.data(), kCap, length, cursor);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadAll(*mFile, id), expected);
    EXPECT_EQ(ErrorCodeOf([&] { mFile->WriteRecord_SerialAccess("x", 1, length + kCap + 1, cursor); }), 0x99518u);
    SegmentCursor fresh;
    EXPECT_EQ(ErrorCodeOf([&] { mFile->WriteRecord_SerialAccess("x", 1, 5, fresh); }), 0x99518u);
    report = segtest::Check(*mFile, {id});
    EXPECT_TRUE(report.ok) << report.text;
}

TEST_P(SegmentFileOn, SerialReadPastTheChainFails) {
    const u32 id = Write(kCap + 4, 1);
    SegmentCursor cursor{id, 0};
    std::vector<char> buffer(10);
    EXPECT_EQ(ErrorCodeOf([&] { mFile->ReadRecord_SerialAccess(buffer.data(), 10, kCap, cursor); }), 0x99518u);
    SegmentCursor none;
    EXPECT_EQ(ErrorCodeOf([&] { mFile->ReadRecord_SerialAccess(buffer.data(), 1, 0, none); }), 0x99518u);
}

TEST_P(SegmentFileOn, SetsOfSegmentsFollowTheChains) {
    const u32 a = Write(3 * kCap, 1);  // 1-3
    const u32 b = Write(kCap, 2);      // 4
    const u32 c = Write(2 * kCap, 3);  // 5-6
    mFile->DeleteRecord(c);
    BitSet records(6);
    records.Append(a);
    records.Append(b);
    auto tails = mFile->CollectRecordSegments(records);
    EXPECT_EQ(tails->get_MaxValue(), 6u);
    std::vector<u32> marked;
    for (u32 i = 1; i <= 6; ++i)
        if (tails->Include(i)) marked.push_back(i);
    EXPECT_EQ(marked, (std::vector<u32>{2, 3}));
    auto deleted = mFile->get_DeletedSegments();
    EXPECT_EQ(deleted->get_MaxValue(), 6u);
    EXPECT_TRUE(deleted->Include(5) && deleted->Include(6));
    EXPECT_EQ(deleted->get_Count(), 2u);

    BitSet freed(6);
    mFile->FreeChain(a, &freed);
    EXPECT_EQ(freed.get_Count(), 3u);
    EXPECT_TRUE(freed.Include(1) && freed.Include(2) && freed.Include(3));
    EXPECT_EQ(DeletedCount(*mFile), 5u);
}

INSTANTIATE_TEST_SUITE_P(All, SegmentFileOn,
                         ::testing::Values(Held::Ram, Held::Disk, Held::Embedded, Held::EmbeddedForeign,
                                           Held::Cached, Held::CachedForeign),
                         [](const ::testing::TestParamInfo<Held>& info) {
                             std::ostringstream out;
                             out << info.param;
                             return out.str();
                         });

INSTANTIATE_TEST_SUITE_P(Kept, SegmentFileReopened,
                         ::testing::Values(Held::Disk, Held::Embedded, Held::EmbeddedForeign, Held::Cached,
                                           Held::CachedForeign),
                         [](const ::testing::TestParamInfo<Held>& info) {
                             std::ostringstream out;
                             out << info.param;
                             return out.str();
                         });

TEST(SegmentFile, ASegmentSizeWithoutRoomForDataIsRefused) {
    smart_ptr<SegmentFile> f(new SegmentFile(smart_ptr<I_File>(new File_RAM()), 36, String(u"T.b")));
    EXPECT_EQ(ErrorCodeOf([&] { f->Create(); }), 0x99000u);
}

}  // namespace
}  // namespace brik
