// Local temporary ("#") tables: the per-client internal name, its inverse, the table lookups that
// apply it, and the server's report of a departed client.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Table.h"
#include "Strings/String.h"

namespace brik {

class TableOrAlias;
using ArrayOfTableOrAlias = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;

// The name, "_" and the calling client's id, and when the client is served through a handler
// "_" and the handler's connection number: #t_42_7 (outside the server #t_0).
String MakeLocalTempTableName(const String& name);
// MakeLocalTempTableName for a name starting with "#"; any other name as given.
String ResolveLocalTableName(const String& name);
// True when name is the internal name of a local temporary table of the calling thread's client;
// only then is name cut back to its SQL form. A false answer leaves name as it was.
bool StripOwnLocalTempSuffix(String& name);

// The first table whose name equals the resolved name under the case rule of the first table's
// database; null for an empty name or no match (with warnings on, "Get Table" is logged).
smart_ptr<I_Table> FindTableByName(const ArrayOfTables* tables, const String& name);
// The entry whose alias (or, without alias, its table's name) equals the resolved name; index is
// 1-based, 0 when nothing matches. No warning.
smart_ptr<I_Table> FindTableOrAlias(const ArrayOfTableOrAlias* entries, const String& name, u32& index);

// The server's call when a client's connection ends: the client's values of the global variables
// go, then (under the engine lock, never both at once) every registered database forgets the
// client and drops its "#" tables. Run on a thread whose client context is the departing client.
void OnClientDestroy(unsigned long long clientId);

}  // namespace brik
