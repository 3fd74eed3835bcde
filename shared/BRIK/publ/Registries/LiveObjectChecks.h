// Whether a raw pointer a client holds still names a live object reachable from the open
// databases or projects. The given pointer is only compared, never used.
#pragma once

namespace brik {

struct I_Database;
struct I_Field;
struct I_IndexStyle;
struct I_KeyValue;
struct I_Link;
struct I_Table;
struct I_Type;

// Every check runs under the engine lock (nesting; skipped on diagnose workers), as the
// registries' own operations do, so that a database opened or closed on another thread cannot
// change the lists mid-scan. A database or project whose own calls fail is passed over.

// One of the registered databases (never the dumb database).
bool IsValidDbPointer(const I_Database* database);
// One of the types, tables, links, key-values or index styles of a registered database.
bool IsValidTypePointer(const I_Type* type);
bool IsValidTablePointer(const I_Table* table);
bool IsValidLinkPointer(const I_Link* link);
bool IsValidKeyValuePointer(const I_KeyValue* keyValue);
bool IsValidIndexStylePointer(const I_IndexStyle* indexStyle);

namespace zsql {

struct I_Cursor;
struct I_ZProject;

// One of the registered projects.
bool IsValidProjectPointer(I_ZProject* project);
// One of the open cursors of a registered database with an SQL face.
bool IsValidCursorPointer(I_Cursor* cursor);
// A field of a table of a registered database, or of an open cursor of one.
bool IsValidFieldPointer(I_Field* field);

}  // namespace zsql

}  // namespace brik
