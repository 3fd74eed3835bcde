// A new permanent table with a copy of a kernel cursor's structure and, optionally, its records.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_Cursor.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_SqlDatabase.h"
#include "Interfaces/SharedEnums.h"
#include "Strings/String.h"

namespace brik::zsql {

// Null when cursor or database is null. A failure while making the fields drops the new table
// and passes on; a failure while copying records passes on and keeps the table with the records
// copied so far. Computed fields become stored fields; identity fields make their own values.
smart_ptr<I_Table> CopyCursorToNewTable(smart_ptr<I_Cursor> cursor, smart_ptr<I_SqlDatabase> database,
                                        const String& name, EStorageType storage, bool copyRecords);

}  // namespace brik::zsql

namespace brik {

// Copies the current value of source into target's record buffer; type is the target's value
// type. BLOB-kind data goes through the fields' I_FldBlob faces (a NULL source leaves the target
// as it is); a failure passes on.
void Clone_Current_Value(u32 type, smart_ptr<I_Field> source, smart_ptr<I_Field> target);

}  // namespace brik
