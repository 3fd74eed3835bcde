// A query result as a JSON or XML document (what REST clients receive for a query), whatever
// engine made it. Every line ends with CR LF and is indented by tabs. Keeps no state.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_Cursor.h"
#include "Interfaces/I_DuckDBCursor.h"
#include "Interfaces/I_SqliteCursor.h"
#include "Strings/String.h"

namespace brik::zsql {

// Kernel cursor: every record, from FirstRecord on; the cursor is left where reading stopped.
String CursorToJSON(smart_ptr<I_Cursor> cursor);
// SQLite and DuckDB cursors: the rows from the cursor's current position on.
String CursorToJSON(smart_ptr<I_SqliteCursor> cursor);
String CursorToJSON(smart_ptr<I_DuckDBCursor> cursor);
String CursorStructureToJSON(smart_ptr<I_SqliteCursor> cursor);
String CursorStructureToJSON(smart_ptr<I_DuckDBCursor> cursor);
String CursorDataToJSON(smart_ptr<I_SqliteCursor> cursor);
String CursorDataToJSON(smart_ptr<I_DuckDBCursor> cursor);

String CursorToXML(smart_ptr<I_SqliteCursor> cursor);
String CursorToXML(smart_ptr<I_DuckDBCursor> cursor);
String CursorStructureToXML(smart_ptr<I_SqliteCursor> cursor);
String CursorStructureToXML(smart_ptr<I_DuckDBCursor> cursor);
String CursorDataToXML(smart_ptr<I_SqliteCursor> cursor);
String CursorDataToXML(smart_ptr<I_DuckDBCursor> cursor);

}  // namespace brik::zsql

namespace brik::internal {

// True when the whole text is a JSON number, true, false, null, an object or an array (JSON
// white space around it allowed: in a document it is space between tokens).
bool IsJsonValueText(const char16_t* text, std::size_t length);
// A column name as an XML element name: every unit an XML name does not allow there becomes "_".
std::u16string ToXmlElementName(const char16_t* name, std::size_t length);

}  // namespace brik::internal
