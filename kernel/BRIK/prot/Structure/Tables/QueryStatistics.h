// Per-statement timings of a monitored database, summed per distinct statement text in the system
// table "__QueryStatistic__". The database object keeps the cached monitoring state word and
// calls these from its IsMonitored accessors; the SQL layer records each statement it ran.
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"

namespace brik {

struct I_Database;

inline constexpr const char* gSysStatisticTableName = "__QueryStatistic__";

// The cached monitoring state: 0 not known yet, 1 monitored, 2 not monitored.
inline constexpr u32 kMonitoringUnknown = 0;
inline constexpr u32 kMonitoringOn = 1;
inline constexpr u32 kMonitoringOff = 2;

// A system table with the six statistics fields ("fld_QueryDigest" indexed).
void CreateQueryStatisticTable(I_Database* database);
// A system table of that name with exactly the six fields, names and types in order.
bool IsQueryStatisticTableValid(I_Database* database);
// get_IsMonitored, under the engine lock.
bool QueryStatisticsMonitored(I_Database* database);
// The per-statement check: one word compare once the state is known.
bool IsMonitoredCached(I_Database* database, u32& state);
// put_IsMonitored: on always starts with empty statistics; a foreign table of that name is never
// touched (warning); a closed database only warns. The state goes back to unknown.
void SetQueryStatisticsMonitored(I_Database* database, bool on, u32& state);
// Adds the statement's run to its row (a new row for a new text).
void RecordQueryStatistic(I_Database* database, const String& text, u64 microseconds);
// The digest of a statement text: MurmurHash2A of its trimmed, upper-cased 8-bit form.
u32 QueryDigest(const String& text);

}  // namespace brik
