// A not-unique index of (Long, record) pairs on a cached embedded file of a volume, in both byte
// orders: filled at random, flushed, closed and reopened with the volume, compared with a
// std::multimap by every value, by ranges and by a walk; then half removed and compared again.
// ZELORA_INDEX_PAIRS sets the number of pairs (200,000; a million takes minutes in a Debug build)
// and ZELORA_INDEX_CACHE the data cache's bytes (1 MiB, less than the index, so that pages, dirty
// ones too, are evicted while the index is filled and read).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Cache/Cache.h"
#include "Files/File.h"
#include "IndexModel.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Interfaces/I_File_Embedded.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "ScratchFolder.h"
#include "StorageKind.h"
#include "CrashLoop.h"
#include "Streams/Streams.h"

namespace brik::test {
namespace {

constexpr u64 kIndexFileName = 0x0007000100000051ull;
const u32 kPairs = static_cast<u32>(EnvNumber("ZELORA_INDEX_PAIRS", 200000));
constexpr u32 kPairsPerValue = 10;

// A volume in a disk file with its own caches.
class CachedVolume {
  public:
    explicit CachedVolume(bool foreign) : mForeign(foreign) {}
    ~CachedVolume() {
        mVolume = nullptr;
    }

    void Create() {
        MakeCaches();
        mVolume = NewVolume(1, smart_ptr<I_File>(CreateFile(Path().c_str())), 32768, mForeign, mData.get(),
                            mTable.get(), mMap.get());
    }
    void Reopen() {
        mVolume = nullptr;
        MakeCaches();
        mVolume = smart_ptr<VolumeOnFile>(new VolumeOnFile(1, smart_ptr<I_File>(CreateFile(Path().c_str())),
                                                           mData.get(), mTable.get(), mMap.get()));
        mVolume->Open();
    }
    void Close() {
        mVolume->Flush();
        mVolume->Close();
        mVolume = nullptr;
    }
    smart_ptr<I_File> IndexFile() { return mVolume->CreateEmbeddedFile(kIndexFileName); }
    bool Foreign() const { return mForeign; }

  private:
    void MakeCaches() {
        mVolume = nullptr;
        mData = std::make_unique<Cache>(static_cast<u32>(EnvNumber("ZELORA_INDEX_CACHE", 1048576)), 4096, 1);
        mTable = std::make_unique<Cache>(65536, 4096, 2);
        mMap = std::make_unique<Cache>(1048576, 4096, 3);
    }
    std::string Path() const { return mDir / "index.vol"; }

    bool mForeign;
    ScratchFolder mDir{"zindex_e2e"};
    std::unique_ptr<Cache> mData;
    std::unique_ptr<Cache> mTable;
    std::unique_ptr<Cache> mMap;
    smart_ptr<VolumeOnFile> mVolume;
};

// The index of one field, so it keeps key points; the index only keeps the field's address.
smart_ptr<Index_NotUnique> NewIndex(smart_ptr<I_File> file) {
    alignas(8) static char fieldStandIn[8];
    smart_ptr<I_Value> key = LongValue(0);
    return smart_ptr<Index_NotUnique>(new Index_NotUnique(key.get(), reinterpret_cast<I_FieldEx*>(fieldStandIn),
                                                          std::move(file), 7, String("byLong"), nullptr));
}

std::string Report(I_Index& index, bool& ok) {
    String text;
    smart_ptr<I_OStream> stream(static_cast<I_OStream*>(new String_Stream(&text)));
    ok = index.Diagnose(stream.get(), 1);
    const char* bytes = text.getBufferUtf8();
    return bytes ? bytes : "";
}

// Everything the index answers against the model; one message per kind of difference.
void ExpectSame(I_Index& index, const IndexPairs& model, u64 seed) {
    EXPECT_EQ(CompareCounts(index, model), "");
    EXPECT_EQ(CompareValues(index, model), "");
    EXPECT_EQ(CompareRanges(index, model, seed, 300), "");
    EXPECT_EQ(CompareWalk(index, model), "");
    bool ok = false;
    const std::string report = Report(index, ok);
    EXPECT_TRUE(ok) << report;
    EXPECT_EQ(report.find("(!)"), std::string::npos) << report;
}

class NotUniqueEndToEnd : public ::testing::TestWithParam<bool> {
  protected:
    static void SetUpTestSuite() { internal::RegisterStandardValues(); }
};

TEST_P(NotUniqueEndToEnd, PairsSurviveReopenAndRemoval) {
    const bool foreign = GetParam();
    const u64 seed = foreign ? 2 : 1;
    std::mt19937_64 rng(seed);
    CachedVolume volume(foreign);
    volume.Create();

    // Record r gets a value of about kPairs / kPairsPerValue distinct ones, signed, with the
    // extremes of the type among them; records go in in random order.
    const i32 spread = static_cast<i32>(kPairs / kPairsPerValue);
    std::vector<REC_ID> order(kPairs);
    std::iota(order.begin(), order.end(), 1u);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<i32> valueOf(kPairs + 1);
    for (REC_ID r = 1; r <= kPairs; ++r) valueOf[r] = static_cast<i32>(rng() % static_cast<u64>(spread)) - spread / 2;
    valueOf[1] = INT_MIN;
    valueOf[2] = INT_MAX;
    valueOf[3] = INT_MAX;

    IndexPairs model;
    {
        smart_ptr<Index_NotUnique> index = NewIndex(volume.IndexFile());
        index->Create();
        for (REC_ID r : order) {
            smart_ptr<I_Value> v = LongValue(valueOf[r]);
            index->AddRecord(v.get(), r);
            model.emplace(valueOf[r], r);
        }
        index->Flush();
        index->Close();
    }
    volume.Close();

    volume.Reopen();
    {
        smart_ptr<Index_NotUnique> index = NewIndex(volume.IndexFile());
        index->Open();
        ExpectSame(*index, model, seed);
        ASSERT_TRUE(index->get_KeyPoints());
        EXPECT_GT(index->get_KeyPoints()->get_Count(), 100u);

        // Half of the records leave, in random order.
        std::shuffle(order.begin(), order.end(), rng);
        order.resize(kPairs / 2);
        for (REC_ID r : order) {
            smart_ptr<I_Value> v = LongValue(valueOf[r]);
            index->DeleteRecord(v.get(), r);
            auto range = model.equal_range(valueOf[r]);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second == r) {
                    model.erase(it);
                    break;
                }
        }
        ExpectSame(*index, model, seed + 10);
        index->Flush();
        index->Close();
    }
    volume.Close();

    volume.Reopen();
    smart_ptr<Index_NotUnique> index = NewIndex(volume.IndexFile());
    index->Open();
    ExpectSame(*index, model, seed + 20);
    index->Close();
    index = nullptr;
    volume.Close();
}

// A page of the index read through the cache and written back unchanged leaves the file's
// stored bytes as they were: the page byte swapper's two directions undo each other.
TEST_P(NotUniqueEndToEnd, PageWrittenBackUnchangedIsByteIdentical) {
    const bool foreign = GetParam();
    std::mt19937_64 rng(5);
    CachedVolume volume(foreign);
    volume.Create();
    smart_ptr<I_File> file = volume.IndexFile();
    {
        smart_ptr<Index_NotUnique> index = NewIndex(file);
        index->Create();
        // Small values and one value with enough records for a run of big pages.
        for (REC_ID r = 1; r <= 20000; ++r) {
            const i32 v = r % 7 == 0 ? 42 : static_cast<i32>(rng() % 3000) + 100;
            smart_ptr<I_Value> value = LongValue(v);
            index->AddRecord(value.get(), r);
        }
        index->Flush();
        index->Close();
    }
    file = nullptr;
    volume.Close();
    volume.Reopen();
    // The index stays open over the file: its byte-order aspect converts the pages.
    file = volume.IndexFile();
    smart_ptr<Index_NotUnique> index = NewIndex(file);
    index->Open();
    smart_ptr<I_Value> probe = LongValue(42);
    ASSERT_EQ(index->FindAsArraySet(probe.get(), 0xFFFFFFFFu)->get_Count(), 20000u / 7);
    auto* embedded = QueryInterfaceAs<I_File_Embedded>(file.get(), iid::I_File_Embedded);
    ASSERT_NE(embedded, nullptr);
    const u64 length = file->get_Length();
    ASSERT_GE(length, 8u * 4096u);
    std::vector<char> before(length);
    ASSERT_EQ(embedded->ReadStored(before.data(), 0, static_cast<u32>(length)), length);

    // Every page after the header and the inventory goes through the cache and back.
    std::vector<char> page(4096);
    u32 converted = 0;  // pages whose bytes in the cache differ from the stored ones
    for (u64 at = 2 * 4096; at + 4096 <= length; at += 4096) {
        file->Read(page.data(), at, 4096);
        if (!std::equal(page.begin(), page.end(), before.begin() + static_cast<std::ptrdiff_t>(at))) ++converted;
        file->Write(page.data(), at, 4096);
    }
    // Only the other byte order converts the pages at all.
    if (foreign)
        EXPECT_GT(converted, 0u);
    else
        EXPECT_EQ(converted, 0u);
    index->Flush();
    file->Flush();
    std::vector<char> after(length);
    ASSERT_EQ(embedded->ReadStored(after.data(), 0, static_cast<u32>(length)), length);
    std::size_t first = 0;
    while (first < length && before[first] == after[first]) ++first;
    EXPECT_EQ(first, length) << "first changed byte at " << first;
    index->Close();
    index = nullptr;
    file = nullptr;
    volume.Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, NotUniqueEndToEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Foreign") : std::string("Native");
                         });

}  // namespace
}  // namespace brik::test
