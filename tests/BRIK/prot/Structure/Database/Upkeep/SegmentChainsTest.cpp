// The segment-chain rebuild of the format upgrade: chain-last words only in chain heads, the
// deleted list linked both ways, on every storage a segment file lives on; cyclic chains end.
#include <gtest/gtest.h>

#include "../../../Structure_Storage/SegmentFile/SegmentFileKit.h"
#include "Structure/Database/Convert/SegmentChains.h"
#include "Structure_Storage/VarCharFile/VarCharFile.h"

namespace brik {
namespace {

constexpr u32 kChainSize = 128;
constexpr u32 kChainCap = kChainSize - 36;

class SegmentChainsRebuild : public ::testing::TestWithParam<test::Held> {
  protected:
    // Records a (3 segments), b (1), c (2); deleted list of three segments after d and e go.
    SegmentChainsRebuild() : mStorage(GetParam()), mFile(new SegmentFile(mStorage.file, kChainSize, String(u"T.f"))) {
        mFile->Create();
        a = Write(3 * kChainCap - 4, 1);
        b = Write(10, 2);
        c = Write(2 * kChainCap, 3);
        const u32 d = Write(2 * kChainCap, 4);
        const u32 e = Write(1, 5);
        mFile->DeleteRecord(d);
        mFile->DeleteRecord(e);
    }
    ~SegmentChainsRebuild() override { mFile = nullptr; }

    u32 Write(u32 length, u32 seed) {
        const auto data = segtest::Pattern(length, seed);
        return mFile->WriteRecord(data.data(), length, 0);
    }
    SegmentHeader Header(u32 n) {
        SegmentHeader h;
        mFile->ReadSegmentHeader(n, h);
        return h;
    }
    void Change(u32 n, u32 SegmentHeader::*word, u32 value) {
        SegmentHeader h = Header(n);
        h.*word = value;
        mFile->WriteSegmentHeader(h);
    }
    bool Sound() {
        BitSet records(mFile->get_SegmentCount());
        for (u32 id : {a, b, c}) records.Append(id);
        return mFile->Diagnose(nullptr, 4, records, nullptr);
    }

    segtest::Storage mStorage;
    smart_ptr<SegmentFile> mFile;
    u32 a = 0, b = 0, c = 0;
};

TEST_P(SegmentChainsRebuild, OlderWordsBecomeTheCurrentOnes) {
    const u32 count = mFile->get_SegmentCount();
    const u32 f = mFile->get_DeletedHead();
    ASSERT_NE(f, 0u);
    std::vector<SegmentHeader> sound;
    for (u32 n = 1; n <= count; ++n) sound.push_back(Header(n));
    // The older format: the chain's last in every segment, no back links or head in the deleted list.
    for (u32 id : {a, c})
        for (u32 n = Header(id).next; n != 0; n = Header(n).next) Change(n, &SegmentHeader::last, Header(id).last);
    Change(b, &SegmentHeader::last, 0);
    for (u32 n = Header(f).next; n != 0; n = Header(n).next) {
        Change(n, &SegmentHeader::previous, 0);
        Change(n, &SegmentHeader::first, n);
        Change(n, &SegmentHeader::last, 99);
    }
    Change(f, &SegmentHeader::last, 0);
    EXPECT_FALSE(Sound());

    EXPECT_EQ(RebuildSegmentChains(static_cast<LogicalFile_Imp*>(mFile.get())), 3u);
    EXPECT_TRUE(Sound());
    u32 tail = f;
    for (u32 n = Header(f).next; n != 0; n = Header(n).next) {
        EXPECT_EQ(Header(n).previous, tail);
        EXPECT_EQ(Header(n).first, f);
        EXPECT_EQ(Header(n).last, 0u);
        tail = n;
    }
    EXPECT_EQ(Header(f).last, tail);
    const smart_ptr<BitSet> freed = mFile->get_DeletedSegments();
    for (u32 n = 1; n <= count; ++n) {
        if (freed->Include(n)) continue;
        SCOPED_TRACE(n);
        EXPECT_EQ(Header(n).last, sound[n - 1].last);
        EXPECT_EQ(Header(n).previous, sound[n - 1].previous);
    }
    EXPECT_EQ(segtest::ReadAll(*mFile, a), segtest::Pattern(3 * kChainCap - 4, 1));
}

// A damaged chain that loops back on itself ends the walk; its head still gets a last word.
TEST_P(SegmentChainsRebuild, CyclicChainEnds) {
    const u32 second = Header(a).next;
    const u32 third = Header(second).next;
    Change(third, &SegmentHeader::next, second);
    EXPECT_EQ(RebuildSegmentChains(*mFile), 3u);
    EXPECT_NE(Header(a).last, 0u);
}

INSTANTIATE_TEST_SUITE_P(Held, SegmentChainsRebuild, ::testing::Values(test::Held::Ram, test::Held::EmbeddedForeign));

TEST(SegmentChainsRebuildOther, OtherFilesAreLeftAlone) {
    smart_ptr<I_File> ram(new File_RAM());
    smart_ptr<VarCharFile> other(new VarCharFile(ram));
    other->Create();
    const u64 length = other->get_Length();
    EXPECT_EQ(RebuildSegmentChains(other.get()), 0u);
    EXPECT_EQ(other->get_Length(), length);
}

}  // namespace
}  // namespace brik
