#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "Cache/File_Aspect_Cached.h"
#include "Exceptions/Exceptions.h"
#include "FileIterators/FileIterator_Cached.h"
#include "Files/File.h"
#include "LowLevel/Volume/VolumeOnFile/File_Embedded_OnFile.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "LowLevel/Volume/VolumeOnFile/prot_SegmentMap/Tree/SegmentMap_RBTree.h"
#include "Streams/Streams.h"

namespace brik {
namespace {

using namespace segmap;

smart_ptr<VolumeOnFile> MakeRamVolume(u32 segmentSize, bool foreign = false) {
    smart_ptr<VolumeOnFile> v(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM())));
    v->put_SegmentSize(segmentSize);
    v->put_IsForeignByteOrder(foreign);
    v->Create();
    return v;
}

// A volume on a file in memory whose map goes through a map cache of two pages.
struct CachedMapVolume {
    Cache data{65536, 4096, 1};
    Cache table{65536, 4096, 2};
    Cache map{4096, 4096, 3};
    smart_ptr<File_RAM> storage{new File_RAM()};
    smart_ptr<VolumeOnFile> volume;

    CachedMapVolume(u32 segmentSize, bool foreign) {
        volume = new VolumeOnFile(1, smart_ptr<I_File>(storage.get()), &data, &table, &map);
        volume->put_SegmentSize(segmentSize);
        volume->put_IsForeignByteOrder(foreign);
        volume->Create();
    }
    ~CachedMapVolume() {
        if (volume->get_IsOpen()) volume->Close();
    }
};

u32 ErrorCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const xException& x) {
        return x.get_ErrorCode();
    }
    return 0;
}

File_Embedded_OnFile* AsEmbedded(const smart_ptr<I_File>& f) {
    return static_cast<File_Embedded_OnFile*>(QueryInterfaceAs<I_File_Embedded>(f.get(), iid::I_File_Embedded));
}

TEST(SegmentMap, EntryLayout) {
    EXPECT_EQ(Make(1, kNone, kNone, true), kSingleEntry);
    EXPECT_EQ(Make(0, kNone, kNone, true), kNewNode);
    const u64 e = Make(0x12345, 0x1ABCD, 0x00777, false);
    EXPECT_EQ(Key(e), 0x12345u);
    EXPECT_EQ(Left(e), 0x1ABCDu);
    EXPECT_EQ(Right(e), 0x777u);
    EXPECT_FALSE(Red(e));
}

TEST(SegmentMap, ThreeAppendsGiveBlackRootWithRedChildren) {
    auto v = MakeRamVolume(4096);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x42);
    f->Create();
    f->put_Length(3 * 4096);
    File_Embedded_OnFile* e = AsEmbedded(f);
    ASSERT_EQ(e->get_Record()->segmentCount, 3u);
    SegmentMap_RBTree& map = v->Map();
    const u64 root = map.ReadEntry(e->get_Record()->firstSegment);
    EXPECT_EQ(Key(root), 2u);
    EXPECT_FALSE(Red(root));
    const u64 left = map.ReadEntry(Left(root));
    const u64 right = map.ReadEntry(Right(root));
    EXPECT_EQ(Key(left), 1u);
    EXPECT_TRUE(Red(left));
    EXPECT_EQ(Key(right), 3u);
    EXPECT_TRUE(Red(right));
    EXPECT_EQ(Left(left), kNone);
    EXPECT_EQ(Right(right), kNone);
}

TEST(SegmentMap, AppendBeyondLimitThrowsVolumeError) {
    auto v = MakeRamVolume(4096);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x43);
    f->Create();
    File_Embedded_OnFile* e = AsEmbedded(f);
    const u32 saved = e->get_Record()->segmentCount;
    e->get_Record()->segmentCount = kMaxSegments;
    try {
        v->Map().AppendSegment(e, 7);
        FAIL() << "no error";
    } catch (const xVolumeError& x) {
        EXPECT_EQ(x.get_ErrorCode(), 0x97501u);
    }
    e->get_Record()->segmentCount = saved;
}

TEST(SegmentMap, FindFreeSegmentStopsAtCapacity) {
    auto v = MakeRamVolume(4096);
    EXPECT_EQ(v->Map().FindFreeSegment(0), 3u);     // 1 map, 2 table
    EXPECT_EQ(v->Map().FindFreeSegment(512), 512u);
    EXPECT_EQ(v->Map().FindFreeSegment(513), 0u);   // one map segment describes 512
}

TEST(SegmentMap, SearchAnswersFromRecordAndLastLookup) {
    auto v = MakeRamVolume(4096);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x44);
    f->Create();
    File_Embedded_OnFile* e = AsEmbedded(f);
    EXPECT_EQ(v->Map().Search(e, 1, true), e->get_Record()->firstSegment);
    f->put_Length(2 * 4096 + 1);
    e->put_LastLookup(0, 0);
    const u32 s3 = v->Map().Search(e, 3, true);
    u32 p = 0, s = 0;
    e->get_LastLookup(&p, &s);
    EXPECT_EQ(p, 3u);
    EXPECT_EQ(s, s3);
    EXPECT_EQ(v->Map().Search(e, 9, false), 0u);
    try {
        v->Map().Search(e, 9, true);
        FAIL();
    } catch (const xInternalError& x) {
        EXPECT_EQ(x.get_ErrorCode(), 0x9952Au);
    }
}

TEST(SegmentMap, RemovingAllSegmentsFreesEveryEntry) {
    auto v = MakeRamVolume(4096);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x45);
    f->Create();
    File_Embedded_OnFile* e = AsEmbedded(f);
    f->put_Length(20 * 4096);
    std::vector<u32> segs;
    for (u32 k = 1; k <= 20; ++k) {
        e->put_LastLookup(0, 0);
        segs.push_back(v->Map().Search(e, k, true));
    }
    v->Map().DeallocateSegments(e, 20);
    e->get_Record()->segmentCount = 0;
    EXPECT_EQ(e->get_Record()->firstSegment, 0u);
    for (u32 s : segs) EXPECT_EQ(v->Map().ReadEntry(s), 0u) << s;
}

// The cached and buffered iterators read zeros past the end: the map itself refuses entries
// beyond its segments.
TEST(SegmentMap, EntriesBeyondTheMapAreRefused) {
    auto plain = MakeRamVolume(4096);
    CachedMapVolume cached(4096, false);
    for (VolumeOnFile* v : {plain.get(), cached.volume.get()}) {
        SegmentMap_RBTree& map = v->Map();
        EXPECT_EQ(map.ReadEntry(512), 0u);  // the last entry of the one map segment
        EXPECT_EQ(ErrorCodeOf([&] { map.ReadEntry(513); }), ERR_INTERNAL_SEGMENTMAP_CORRUPTED);
        EXPECT_EQ(ErrorCodeOf([&] { map.WriteEntry(513, kSingleEntry); }), ERR_INTERNAL_SEGMENTMAP_CORRUPTED);
        EXPECT_EQ(ErrorCodeOf([&] { map.WriteEntry(0, kSingleEntry); }), ERR_INTERNAL_SEGMENTMAP_CORRUPTED);
    }
    EXPECT_EQ(plain->Map().get_Cache(), nullptr);
    EXPECT_EQ(cached.volume->Map().get_Cache(), &cached.map);
    EXPECT_NE(dynamic_cast<FileIterator_Cached_Base*>(&cached.volume->Map().Iterator()), nullptr);
}

// Thousands of appends and removals on one chain keep the tree valid and equal to a reference,
// with the map read directly or through a map cache too small to hold it.
struct RandomCase {
    bool foreign;
    bool cached;
};

class SegmentMapRandom : public ::testing::TestWithParam<RandomCase> {};

TEST_P(SegmentMapRandom, KeepsInvariantsAndAgreesWithReference) {
    // 4096 entries in the first map segment: eight pages.
    std::unique_ptr<CachedMapVolume> cachedVolume;
    smart_ptr<VolumeOnFile> v;
    if (GetParam().cached) {
        cachedVolume = std::make_unique<CachedMapVolume>(32768, GetParam().foreign);
        v = cachedVolume->volume;
    } else {
        v = MakeRamVolume(32768, GetParam().foreign);
    }
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x46);
    f->Create();
    File_Embedded_OnFile* e = AsEmbedded(f);
    SegmentMap_RBTree& map = v->Map();
    std::vector<u32> chain{e->get_Record()->firstSegment};
    std::vector<u32> free;
    for (u32 s = 4; s <= 4096; ++s)
        if (s != chain[0]) free.push_back(s);
    std::mt19937 rng(1234);
    std::shuffle(free.begin(), free.end(), rng);

    for (int step = 0; step < 3000; ++step) {
        const bool grow = chain.empty() || (rng() % 100) < 60;
        if (grow && !free.empty()) {
            const u32 n = 1 + rng() % 8;
            for (u32 i = 0; i < n && !free.empty(); ++i) {
                const u32 seg = free.back();
                free.pop_back();
                map.AppendSegment(e, seg);
                e->get_Record()->segmentCount = static_cast<u32>(chain.size() + 1);
                chain.push_back(seg);
            }
        } else if (!chain.empty()) {
            const u32 n = 1 + static_cast<u32>(rng() % std::min<u32>(8, static_cast<u32>(chain.size())));
            map.DeallocateSegments(e, n);
            for (u32 i = 0; i < n; ++i) {
                EXPECT_EQ(map.ReadEntry(chain.back()), 0u);
                free.push_back(chain.back());
                chain.pop_back();
            }
            e->get_Record()->segmentCount = static_cast<u32>(chain.size());
            if (chain.empty()) {
                EXPECT_EQ(e->get_Record()->firstSegment, 0u);
                e->get_Record()->segmentCount = 0;
            }
        }
        if (!chain.empty()) {
            ASSERT_NO_THROW(map.CheckTree(e->get_Record()->firstSegment, static_cast<u32>(chain.size())))
                << "step " << step;
            ASSERT_FALSE(Red(map.ReadEntry(e->get_Record()->firstSegment)));
            for (int probe = 0; probe < 4; ++probe) {
                const u32 pos = 1 + static_cast<u32>(rng() % chain.size());
                e->put_LastLookup(0, 0);
                ASSERT_EQ(map.Search(e, pos, true), chain[pos - 1]) << "step " << step;
            }
        }
    }
    // Every position at the end.
    for (u32 pos = 1; pos <= chain.size(); ++pos) {
        e->put_LastLookup(0, 0);
        ASSERT_EQ(map.Search(e, pos, true), chain[pos - 1]);
    }
    // After a flush the volume file holds the map exactly as it is read.
    v->Flush();
    std::vector<char> seen(32768), stored(32768);
    map.Iterator().put_Position(0);
    map.Iterator().Read(seen.data(), 32768);
    v->get_StorageFile()->Read(stored.data(), VolumeOnFile::kHeaderArea, 32768);
    EXPECT_EQ(seen, stored);
    e->put_LastLookup(0, 0);
    f->put_Length(0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentMapRandom,
                         ::testing::Values(RandomCase{false, false}, RandomCase{true, false}, RandomCase{false, true},
                                           RandomCase{true, true}));

TEST(SegmentMap, CheckTreeDetectsRedRedAndImbalance) {
    auto v = MakeRamVolume(4096);
    SegmentMap_RBTree& map = v->Map();
    // 10 <- key 2 (black) -> 11 red, 11's right 12 red: a red entry with a red child.
    map.WriteEntry(10, Make(1, kNone, 11, false));
    map.WriteEntry(11, Make(2, kNone, 12, true));
    map.WriteEntry(12, Make(3, kNone, kNone, true));
    EXPECT_THROW(map.CheckTree(10, 3), SegmentMap_RBTree::RBError);
    // Black root with a black right child only: unequal black heights.
    map.WriteEntry(11, Make(2, kNone, kNone, false));
    EXPECT_THROW(map.CheckTree(10, 2), SegmentMap_RBTree::RBBalanceError);
    // A child pointing at a free entry.
    map.WriteEntry(11, 0);
    try {
        map.CheckTree(10, 2);
        FAIL();
    } catch (const xInternalError& x) {
        EXPECT_EQ(x.get_ErrorCode(), 0x9952Au);
    }
}

TEST(SegmentMap, DiagnoseReportsACorruptedTree) {
    auto v = MakeRamVolume(4096);
    smart_ptr<I_File> f = v->CreateEmbeddedFile(0x47);
    f->Create();
    f->put_Length(3 * 4096);
    File_Embedded_OnFile* e = AsEmbedded(f);
    EXPECT_TRUE(v->Map().Diagnose(e, nullptr, 0));
    // Colour the root red: a red entry with red children.
    const u32 root = e->get_Record()->firstSegment;
    const u64 entry = v->Map().ReadEntry(root);
    v->Map().WriteEntry(root, entry | (u64(1) << 63));
    String text;
    smart_ptr<I_OStream> out(static_cast<I_OStream*>(new String_Stream(&text)));
    EXPECT_FALSE(v->Map().Diagnose(e, out.get(), 1));
    std::string narrow;
    for (const char16_t* p = text.c_str(); *p; ++p) narrow += static_cast<char>(*p);
    EXPECT_NE(narrow.find("File {0000000000000047}: the tree corrupted: definition violated.\n"), std::string::npos)
        << narrow;
    EXPECT_FALSE(v->Diagnose(nullptr, 0));
    v->Map().WriteEntry(root, entry);
    EXPECT_TRUE(v->Diagnose(nullptr, 0));
}

}  // namespace
}  // namespace brik
