// Small schema functions the kernel's objects, the SQL layer and the server share: database
// lookups, questions about fields, links and keys, the name texts SHOW and dumps print, whether a
// field search may use the index, the changed fields of a record, column-wise preloading and the
// system-field makers.
#pragma once

#include <vector>

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Properties/I_Property.h"
#include "Strings/String.h"

namespace brik {

struct I_Index;
struct I_Value;
class BitSet;

// Flags of CanSearchByIndex.
inline constexpr u32 kSearchPattern = 1;
inline constexpr u32 kSearchRefuseByWords = 2;
inline constexpr u32 kSearchRange = 4;

// ---- exported (each takes the engine lock where it reads the schema)

// The path of the database's location; "" for a null database or one without a location.
String GetDatabaseName(smart_ptr<I_Database> db);
// A project's database or path; its lookups log nothing.
bool get_IsProject(smart_ptr<I_Database> db);
bool get_IsProject(const String& path);
// The registry of open databases by 1-based position and by name; a new reference or null.
smart_ptr<I_Database> get_Database(unsigned int id);
smart_ptr<I_Database> get_Database(const wchar_t* name);
// True when the field's table has a one-field primary key and that field is this one.
bool IsPrimaryKey(smart_ptr<I_Field> field);
// Reads every field's value of every record, field by field: the storages' pages pass through the
// page cache column by column.
void LoadVertical_Table(smart_ptr<I_Table> table);

// ---- internal (callers hold the engine lock)

// The key's field names in key order, one space between; "" without a key.
String PrimaryKeyFieldNames(I_Table* table);
String PrimaryKeyName(I_Table* table);
// Each branch's table name followed by one space.
String LinkTablesText(I_Link* link);
// A compound index's field names appended: quoted "a","b" or unquoted a,b, (a comma after each).
void IndexFieldNamesText(I_Index* index, String& text, bool quoted);
// The unquoted list read back: each name before a comma, looked up in the table; the text after the
// last comma is ignored; an unknown name raises xInternalError 0x99000.
std::vector<smart_ptr<I_Field>> ParseFieldNameList(I_Table* table, const String& text);
// BLOB storage that is not Text (24): BLOB, Picture, JSON, JSONB.
bool IsNonTextBlobField(I_Field* field);
// The indexed field's storage drops its index.
void DropFieldIndex(I_Field* field);
// The field's type; for a Variant field (38) the type of record r's value, 38 when it is NULL.
u32 GetFieldValueType(I_Field* field, REC_ID r);
// 1 tables in order, 2 reversed; a self-link answers 4 when its table is b, else 5; 5 otherwise.
int GetLinkDirection(I_Link* link, I_Table* a, I_Table* b);
// Whether a field search may use the field's index (flags: kSearchPattern, kSearchRefuseByWords,
// kSearchRange); operation names the search in the by-words warning.
bool CanSearchByIndex(I_Field* field, I_Index* index, const I_Value* value, u32 preference, u32 flags,
                      const char* operation);
// The dirty fields as 1-based bits; null when none. Mode 1 skips (and cleans) unchanged values
// and, strict, refuses values not prepared for update (0x8050E).
smart_ptr<BitSet> CollectDirtyFields(I_Table* table, u32 mode, bool strict);

// Field makers of the database's system tables, through the field factory.
smart_ptr<I_Field> CreateFieldWithProperties(I_Table* table, const String& name, u32 type, u16 flags,
                                             smart_ptr<I_PropertyContainer> properties);
smart_ptr<I_Field> CreateObjectPtrField(I_Table* table, const String& name, smart_ptr<I_Table> target,
                                        u32 onDeletion);
smart_ptr<I_Field> CreateSystemVarCharField(I_Table* table, const String& name, u16 flags);
smart_ptr<I_Field> CreateSystemTextField(I_Table* table, const String& name, u16 flags);

}  // namespace brik
