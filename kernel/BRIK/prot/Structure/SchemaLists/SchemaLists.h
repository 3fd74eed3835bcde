// The lists of schema objects that dumps, SHOW statements and structure copies walk: no temporary
// objects, no result tables; the "ForDump" forms sorted by name when the client (or, without a
// client handler, the process) asks for sorted dumps.
#pragma once

#include <atomic>

#include "Arrays/Array.h"
#include "Arrays/ArrayOfSmartPtrs.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_IndexStyle.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_StoredProcedure.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Services/Utilities/DumpSortOrder.h"

namespace brik {

struct I_FieldEx;

using ArrayOfViews = ArrayOfSmartPtrs<smart_ptr<I_View>>;
using ArrayOfProcedures = ArrayOfSmartPtrs<smart_ptr<I_StoredProcedure>>;
using ArrayOfTriggers = ArrayOfSmartPtrs<smart_ptr<I_Trigger>>;
using ArrayOfUnknowns = ArrayOfSmartPtrs<smart_ptr<I_Unknown>>;
// Borrowed: the table holds its fields.
using ArrayOfFieldsForDump = ArrayOfPtrs<I_FieldEx*>;

// The process-wide dump order, read when the thread serves no client handler.
extern std::atomic<EDumpSortOrder> gDumpSortOrder;
// The client handler's order when the thread has one, else gDumpSortOrder.
EDumpSortOrder CurrentDumpSortOrder();

// Tables of kind permanent; permanent and system; system. In the database's order.
smart_ptr<ArrayOfTables> CollectPermanentTables(I_Database* database);
smart_ptr<ArrayOfTables> CollectStoredTables(I_Database* database);
smart_ptr<ArrayOfTables> CollectStoredTablesForDump(I_Database* database);
smart_ptr<ArrayOfTables> CollectSystemTables(I_Database* database);
// Persistent styles, links and views only.
smart_ptr<ArrayOfIndexStyles> CollectIndexStyles(I_Database* database);
smart_ptr<ArrayOfIndexStyles> CollectIndexStylesForDump(I_Database* database);
smart_ptr<ArrayOfLinks> CollectLinks(I_Database* database);
smart_ptr<ArrayOfLinks> CollectLinksForDump(I_Database* database);
smart_ptr<ArrayOfViews> CollectViews(I_Database* database);
smart_ptr<ArrayOfViews> CollectViewsForDump(I_Database* database);
// Every procedure and trigger (the SQL dump sorts triggers itself).
smart_ptr<ArrayOfProcedures> CollectProcedures(I_Database* database);
smart_ptr<ArrayOfProcedures> CollectProceduresForDump(I_Database* database);
smart_ptr<ArrayOfTriggers> CollectTriggers(I_Database* database);
// User-defined aggregates: through the aggregate seam (not available until aggregate objects exist).
smart_ptr<ArrayOfUnknowns> CollectAggregates(I_Database* database);
smart_ptr<ArrayOfUnknowns> CollectAggregatesForDump(I_Database* database);
// The table's fields that are not temporary, in the dump order.
smart_ptr<ArrayOfFieldsForDump> CollectFieldsForDump(I_Table* table);

}  // namespace brik
