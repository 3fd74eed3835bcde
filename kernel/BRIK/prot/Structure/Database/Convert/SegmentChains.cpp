#include "Structure/Database/Convert/SegmentChains.h"

#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Structure/Fields/Field_Imp.h"
#include "Interfaces/I_FldStorage.h"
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

u32 RebuildSegmentFiles(const std::vector<I_Table*>& tables) {
    u32 chains = 0;
    for (I_Table* table : tables) {
        if (!table) continue;
        const u16 fields = table->get_FieldCount();
        for (u16 i = 1; i <= fields; ++i) {
            smart_ptr<I_Field> field = table->get_Field(i);
            auto* own = dynamic_cast<Field_Imp*>(field.get());
            I_FldStorage* storage = own ? own->get_FldStorage() : nullptr;
            if (!storage) continue;
            for (LogicalFile_Imp* file : {storage->get_ValueFile(), storage->get_DataFile(), storage->get_ExtraFile()})
                if (file) chains += RebuildSegmentChains(file);
        }
    }
    return chains;
}

}  // namespace brik
