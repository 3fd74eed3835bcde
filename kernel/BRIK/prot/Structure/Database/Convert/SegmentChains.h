// The storage conversions of a format upgrade that work on one file.
#pragma once

#include <vector>

#include "Base/Types.h"

namespace brik {

class LogicalFile_Imp;
struct I_Table;
class SegmentFile;

// Older formats kept the chain-last word in every segment of a chain and left the deleted list's
// back links unset: every used chain's head gets its last segment and the later segments 0; the
// deleted list's segments get their previous segment, head and last 0, and its head the tail.
// Walks are bounded by the segment count, so a cyclic chain ends. Answers the chains rebuilt.
u32 RebuildSegmentChains(SegmentFile& file);

// Any logical file: only segment files are rebuilt; others are left alone (answer 0).
u32 RebuildSegmentChains(LogicalFile_Imp* file);

// Every segment file of the tables' fields (the three files of each field's storage), tables in
// the order given and fields in field order. Key-values kept on an index have segment files of
// their own; they are not reached here. Answers the chains rebuilt.
u32 RebuildSegmentFiles(const std::vector<I_Table*>& tables);

}  // namespace brik
