#include "Structure/Database/Convert/SegmentChains.h"

#include "Structure_Storage/SegmentFile/SegmentFile.h"

namespace brik {

u32 RebuildSegmentChains(SegmentFile& file) {
    const u32 count = file.get_SegmentCount();
    if (count == 0) return 0;
    smart_ptr<BitSet> freed = file.get_DeletedSegments();
    u32 chains = 0;
    for (u32 i = 1; i <= count; ++i) {
        SegmentHeader head;
        file.ReadSegmentHeader(i, head);
        if (head.previous != 0 || head.first != i || freed->Include(i)) continue;
        u32 last = i;
        u32 current = head.next;
        for (u32 steps = 0; current != 0 && current <= count && current != i && steps < count; ++steps) {
            SegmentHeader segment;
            file.ReadSegmentHeader(current, segment);
            segment.last = 0;
            file.WriteSegmentHeader(segment);
            last = current;
            current = segment.next;
        }
        head.last = last;
        file.WriteSegmentHeader(head);
        ++chains;
    }
    const u32 f = file.get_DeletedHead();
    if (f != 0 && f <= count) {
        u32 previous = f;
        SegmentHeader head;
        file.ReadSegmentHeader(f, head);
        u32 current = head.next;
        for (u32 steps = 0; current != 0 && current <= count && current != f && steps < count; ++steps) {
            SegmentHeader segment;
            file.ReadSegmentHeader(current, segment);
            segment.previous = previous;
            segment.first = f;
            segment.last = 0;
            file.WriteSegmentHeader(segment);
            previous = current;
            current = segment.next;
        }
        head.previous = 0;
        head.first = f;
        head.last = previous;
        file.WriteSegmentHeader(head);
    }
    return chains;
}

u32 RebuildSegmentChains(LogicalFile_Imp* file) {
    auto* segments = dynamic_cast<SegmentFile*>(file);
    return segments ? RebuildSegmentChains(*segments) : 0;
}

}  // namespace brik
