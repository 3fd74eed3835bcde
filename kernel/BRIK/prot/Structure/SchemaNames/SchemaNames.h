// The schema's name rules: uniqueness checks with their "not unique" errors, the two hiding
// warnings of tables and views, the routine name space, sequence parameters, types in use, default
// names, type category keywords and enumerated identifiers. Lookups run under WarningsModeSaver(0):
// they expect to find nothing. No lock is taken; callers hold the engine lock.
#pragma once

#include "Base/Types.h"
#include "Services/Logs/KernelLogs.h"
#include "Strings/String.h"

namespace brik {

struct I_Database;
struct I_Table;
struct I_Type;

// Tables and links share one name space (a table is looked for first): xTableError 0x70506.
// With warnings on, a view of the name logs the hiding warning.
void CheckNewTableName(I_Database* database, const String& name);
// xLinkError 0x81501 when a table or a link has the name.
void CheckNewLinkName(I_Database* database, const String& name);
// xConstraintError 0x2350A when an index of the database has the name.
void CheckNewConstraintName(I_Database* database, const String& name);
// xViewError 0x88502; with warnings on, a table of the name logs the hiding warning.
void CheckNewViewName(I_Database* database, const String& name);
// xTriggerError 0x91502.
void CheckNewTriggerName(I_Database* database, const String& name);
// Stored procedures and user aggregates share the built-in functions' name space: false for a
// built-in function or aggregate (lower case), for a null database, and for a procedure or
// aggregate of the database.
bool IsRoutineNameFree(I_Database* database, const String& name);
// xStoredProcedureError 0x92502 when IsRoutineNameFree is false.
void CheckNewProcedureName(I_Database* database, const String& name);
// xTypeError 0x96502.
void CheckNewTypeName(I_Database* database, const String& name);
// xSequenceError 0x52502.
void CheckNewSequenceName(I_Database* database, const String& name);
// xFieldError 0x80501 when a field of the table has the name.
void CheckNewFieldName(I_Table* table, const String& name);
// In this order: increment 0 (0x52507), minimum above maximum (0x52505), start outside the range
// (0x52506); all xSequenceError.
void CheckSequenceParameters(const String& name, i64 minimum, i64 maximum, i64 increment, i64 start);

// xTypeError 0x96509 naming the first consumer when the type is used.
void CheckTypeNotUsed(I_Type* type);
// True when no type below the type (the type itself is not looked at) has a consumer; otherwise
// false with the first found consumer's description in user.
bool FindDerivedTypeConsumer(I_Database* database, I_Type* type, String& user);
// Drops the whole tree below the type, bottom-up, with the database's DropType; the type stays.
void DropDerivedTypes(I_Database* database, I_Type* type);
// "zcIntegerType" ... by category; enumerated types by their identifier count. Categories 0, 9, 13
// and above: xTypeError 0x96504.
String TypeCategoryKeyword(I_Type* type);

// Default names: the prefix and the number; while the name is taken the number is appended again
// (Link_7, Link_77, ...), not counted up.
String MakeTempLinkName(I_Database* database, int number);
String MakeLinkName(I_Database* database, int number);
String MakeUniqueTmpTableName(I_Database* database, int number);
String MakeIndexName(I_Database* database, int number);
String MakeSequenceName(I_Database* database, i64 number);

// 1 to 128 units, none of : , " \ '.
bool IsValidEnumIdent(const char16_t* ident);

}  // namespace brik
