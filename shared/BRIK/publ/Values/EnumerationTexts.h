// Enumerations read back from their texts (the writers are in TextConversions), the compact names of
// the value type codes, and the SQLite affinity of a declared column type. Stateless but for the
// affinity texts; safe from any thread.
#pragma once

#include "Base/Types.h"
#include "Interfaces/SharedEnums.h"
#include "Values/DateTime/DateTimeHelpers.h"

namespace brik {

class String;

// Each parser takes exactly the names its writer produces, compared in full without regard to the
// case of ASCII letters. A null or unknown name gives the default noted.
TYPE_CATEGORY String2TypeCategory(const char* name);  // zcUnknownType
DbMode String2DatabaseMode(const char* name);         // 0xFFFFFFFF
EDateFormat String2DateFormat(const char* name);      // -1
// The numbers of the collator attribute values; "kDefault" is -1 too.
i32 String2ColAttribValue(const char* name);          // -1
EStorageType String2StorageType(const char* name);    // kStorage_Default
SP_Language String2SP_Language(const char* name);     // kSP_SQL
// Static text; null for a value outside the table.
const char* SP_Language2String(SP_Language language);

// The compact name of a value type code ("LLong", "VarBinary"); empty for a code without one.
String Type2String(u32 type);
// The code whose compact name equals name without regard to case; 0 ("Empty") when none does.
u32 String2Type(const String& name);

// "integer", "blob", "text", "real" or "numeric" by the substrings of the declared type, tested in
// that order (lower-cased byte by byte). The texts live until the process ends.
const String& GetSqliteAffinityTypeByName(const char* declaredType);

}  // namespace brik
