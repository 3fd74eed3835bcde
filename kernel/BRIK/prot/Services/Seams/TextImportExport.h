// The kernel's text importer and exporter tasks, which a table's Import and Export frame. They are
// not built yet: until their owner installs them, importing and exporting report "not available".
#pragma once

#include "Base/Types.h"

namespace brik {

struct I_Location;
struct I_PropertyContainer;
struct I_Table;

// Each answers the number of records it imported or exported.
using TableImporter = u32 (*)(u32 format, I_Location* location, I_Table* table, I_PropertyContainer* options);
using TableExporter = u32 (*)(u32 format, I_Table* table, I_Location* location, I_PropertyContainer* options);

// Null brings back the defaults, which raise xFeatureError 0xA000 "Import" and "Export".
void SetTableImporter(TableImporter importer);
void SetTableExporter(TableExporter exporter);
u32 ImportIntoTable(u32 format, I_Location* location, I_Table* table, I_PropertyContainer* options);
u32 ExportFromTable(u32 format, I_Table* table, I_Location* location, I_PropertyContainer* options);

}  // namespace brik
