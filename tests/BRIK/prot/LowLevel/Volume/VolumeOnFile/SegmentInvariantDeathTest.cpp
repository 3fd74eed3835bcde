// Dev builds stop at a broken volume invariant (LowLevel/README.md): the segment map asked, as a bug in
// the volume's segment code would ask it, to put one of the map's own segments into a chain stops at
// the check before anything is written; the volume's own steps never ask so.
#include <gtest/gtest.h>

#include "Files/File.h"
#include "LowLevel/Volume/VolumeOnFile/File_Embedded_OnFile.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"
#include "LowLevel/Volume/VolumeOnFile/prot_SegmentMap/Tree/SegmentMap_RBTree.h"

namespace brik {
namespace {

constexpr u32 kInvariantSegment = 4096;

struct MapSegmentVolume {
    smart_ptr<VolumeOnFile> volume{new VolumeOnFile(4, smart_ptr<I_File>(new File_RAM()))};
    smart_ptr<I_File> file;
    File_Embedded_OnFile* embedded = nullptr;

    // A file of three segments, so that its chain has entries past the map.
    MapSegmentVolume() {
        volume->put_SegmentSize(kInvariantSegment);
        volume->Create();
        file = volume->CreateEmbeddedFile(0x0001000200000009ull);
        file->Create();
        file->put_Length(3 * kInvariantSegment);
        embedded = static_cast<File_Embedded_OnFile*>(
            QueryInterfaceAs<I_File_Embedded>(file.get(), iid::I_File_Embedded));
    }
};

enum class MapStep { kAppend, kMove };

void RunMapStep(MapSegmentVolume& v, MapStep step, u32 segment) {
    if (step == MapStep::kAppend) {
        v.volume->Map().AppendSegment(v.embedded, segment);
        return;
    }
    std::vector<File_Embedded_OnFile*> files{v.embedded};
    const u32 last = v.volume->Map().Search(v.embedded, v.embedded->get_Record()->segmentCount, true);
    v.volume->Map().MoveEntry(files, v.volume->Header().mapSegments + 8, last, segment);
}

TEST(SegmentInvariantDeathTest, AMapSegmentNeverJoinsAChain) {
#ifdef NDEBUG
    GTEST_SKIP() << "invariant checks are compiled out in Release";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        // The sound steps: the volume's own growth keeps every chain past the map.
        MapSegmentVolume v;
        EXPECT_EQ(v.embedded->get_Record()->segmentCount, 3u);
        for (u32 k = 1; k <= 3; ++k)
            EXPECT_GT(v.volume->Map().Search(v.embedded, k, true), v.volume->Header().mapSegments);
    }
    for (MapStep step : {MapStep::kAppend, MapStep::kMove}) {
        SCOPED_TRACE(step == MapStep::kAppend ? "append" : "move");
        EXPECT_DEATH(
            {
                MapSegmentVolume v;
                RunMapStep(v, step, v.volume->Header().mapSegments);
            },
            "invariant broken: 2: a chain never takes one of the map's own segments");
    }
#endif
}

}  // namespace
}  // namespace brik
