// The three table-level checks a parallel diagnose runs after a table's field checks (the table header
// against the record bitmap, the table's links, its indexes against its records). Until the tables
// install them, each raises "not available".
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Table;

enum class ETableCheck : u32 { kHeaderAgainstBitmap = 1, kLinks = 2, kIndexesAgainstRecords = 3 };

// Answers whether the check passed; it writes no report.
using TableCheckFn = bool (*)(I_Table* table, ETableCheck check);

// Null brings back the default, which raises xFeatureError 0xA000 "Table checks".
void SetTableChecks(TableCheckFn checks);
bool RunTableCheck(I_Table* table, ETableCheck check);

}  // namespace brik
