#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SegmentFileKit.h"

namespace brik {
namespace {

using segtest::Held;
using segtest::Pattern;
using segtest::ReadAll;
using segtest::Storage;

struct RandomCase {
    Held held;
    u32 segmentSize;
    u32 seed;
};

std::ostream& operator<<(std::ostream& out, const RandomCase& c) {
    return out << c.held << "_S" << c.segmentSize << "_seed" << c.seed;
}

class SegmentFileRandom : public ::testing::TestWithParam<RandomCase> {};

// Writes, rewrites and deletes records of random lengths against a model; every value reads back
// equal, every segment is either in a record or in the deleted list, and the self-check passes.
TEST_P(SegmentFileRandom, AgreesWithAModel) {
    const RandomCase& rc = GetParam();
    Storage storage(rc.held);
    smart_ptr<SegmentFile> file(new SegmentFile(storage.file, rc.segmentSize, String(u"T.r")));
    file->Create();
    const u32 capacity = rc.segmentSize - 36;
    std::mt19937 rng(rc.seed);
    std::map<u32, std::pair<u32, u32>> model;  // id -> (length, pattern seed)
    u32 nextSeed = 1;
    u64 longest = 0;

    auto randomLength = [&]() -> u32 {
        switch (rng() % 4) {
            case 0: return u32(rng() % 3);                       // empty and tiny
            case 1: return capacity * u32(1 + rng() % 4);          // exact multiples
            case 2: return u32(rng() % (6 * capacity));
            default: return u32(rng() % (20 * capacity));
        }
    };
    auto pick = [&] {
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        return it->first;
    };
    auto verify = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<u32> ids;
        u32 used = 0;
        for (auto& [id, v] : model) {
            ASSERT_EQ(file->get_RecordLength(id), v.first);
            ASSERT_EQ(ReadAll(*file, id), Pattern(v.first, v.second)) << id;
            ids.push_back(id);
            used += v.first == 0 ? 1 : (v.first + capacity - 1) / capacity;
        }
        EXPECT_EQ(used + file->get_DeletedSegments()->get_Count(), file->get_SegmentCount());
        const auto report = segtest::Check(*file, ids);
        EXPECT_TRUE(report.ok) << report.text;
        EXPECT_EQ(report.text.find("WARNING"), std::string::npos) << report.text;
    };

    for (u32 step = 1; step <= 300; ++step) {
        const u32 op = static_cast<u32>(rng() % 100);
        if (model.empty() || op < 40) {
            const u32 length = randomLength();
            const u32 seed = nextSeed++;
            const auto data = Pattern(length, seed);
            const u32 id = file->WriteRecord(data.data(), length, 0);
            ASSERT_EQ(model.count(id), 0u) << "a new record landed on a live one";
            model[id] = {length, seed};
        } else if (op < 75) {
            const u32 id = pick();
            const u32 length = randomLength();
            const u32 seed = nextSeed++;
            const auto data = Pattern(length, seed);
            const u32 answer = file->WriteRecord(data.data(), length, id);
            model.erase(id);
            ASSERT_EQ(model.count(answer), 0u) << "a rewrite landed on a live record";
            model[answer] = {length, seed};
        } else if (op < 95) {
            const u32 id = pick();
            file->DeleteRecord(id);
            model.erase(id);
        } else if (op < 98) {
            file->CutDeletedTail();
        } else {
            // A stream writer copies a record into a new one in chunks.
            const u32 id = pick();
            const auto& [length, seed] = model[id];
            const auto source = Pattern(length, seed);
            SegmentCursor reader{id, 0};
            SegmentCursor writer;
            std::vector<char> chunk(capacity);
            u32 done = 0;
            do {
                const u32 n = std::min<u32>(static_cast<u32>(1 + rng() % capacity), length - done);
                file->ReadRecord_SerialAccess(chunk.data(), n, done, reader);
                file->WriteRecord_SerialAccess(chunk.data(), n, done, writer);
                done += n;
            } while (done < length);
            const u32 copy = file->get_FirstSegment(writer.segment);
            ASSERT_EQ(model.count(copy), 0u);
            model[copy] = {length, seed};
        }
        if (step % 50 == 0) verify(("step " + std::to_string(step)).c_str());
        longest = std::max(longest, file->get_Length());
    }
    // The file outgrows the cache, so its pages are evicted and loaded again on the way.
    if (storage.dataCache) {
        EXPECT_GT(longest, u64(storage.dataCache->get_ByteSize()));
    }
    file->CutDeletedTail();
    verify("after cutting the deleted tail");
    file->Flush();
}

std::vector<RandomCase> Cases() {
    std::vector<RandomCase> out;
    for (Held h : {Held::Ram, Held::Disk, Held::Embedded, Held::EmbeddedForeign, Held::Cached,
                   Held::CachedForeign}) {
        out.push_back({h, 128, 11});
        out.push_back({h, 1024, 12});
    }
    out.push_back({Held::Ram, 37, 13});
    out.push_back({Held::Ram, 200, 14});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Seeded, SegmentFileRandom, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RandomCase>& info) {
                             std::ostringstream out;
                             out << info.param;
                             return out.str();
                         });

}  // namespace
}  // namespace brik
