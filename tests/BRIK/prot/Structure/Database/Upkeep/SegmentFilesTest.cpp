// The upgrade's rebuild over a table's fields reaches the BLOB field's segment file.
#include <gtest/gtest.h>

#include "../../Fields/Blob/BlobFieldKit.h"
#include "Structure/Database/Convert/SegmentChains.h"

namespace brik::test {
namespace {

TEST(SegmentFilesRebuild, TableFieldsSegmentFilesAreRebuilt) {
    BlobTable<ZBlob> t;
    const std::string long1 = Pattern(5000, 1), long2 = Pattern(9000, 2);
    const REC_ID r1 = t.Add(long1);
    const REC_ID r2 = t.Add(long2);
    SegmentFile* file = t.field->get_SegmentFile();
    ASSERT_NE(file, nullptr);
    const u32 count = file->get_SegmentCount();
    ASSERT_GT(count, 2u);
    // Older files: the chain's last in every segment.
    u32 aged = 0;
    for (u32 n = 1; n <= count; ++n) {
        SegmentHeader h;
        file->ReadSegmentHeader(n, h);
        if (h.previous == 0) continue;
        SegmentHeader head;
        file->ReadSegmentHeader(h.first, head);
        h.last = head.last;
        file->WriteSegmentHeader(h);
        ++aged;
    }
    ASSERT_GT(aged, 0u);

    EXPECT_EQ(RebuildSegmentFiles({t.table.get()}), 2u);
    for (u32 n = 1; n <= count; ++n) {
        SegmentHeader h;
        file->ReadSegmentHeader(n, h);
        if (h.previous != 0) EXPECT_EQ(h.last, 0u) << n;
        else EXPECT_NE(h.last, 0u) << n;
    }
    t.Go(r1);
    EXPECT_EQ(BlobBytes(*t.field), long1);
    t.Go(r2);
    EXPECT_EQ(BlobBytes(*t.field), long2);
}

}  // namespace
}  // namespace brik::test
