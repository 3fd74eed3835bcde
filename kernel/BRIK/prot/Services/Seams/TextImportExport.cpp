#include "Services/Seams/TextImportExport.h"

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
TableImporter gImporter = nullptr;
TableExporter gExporter = nullptr;
}  // namespace

void SetTableImporter(TableImporter importer) { gImporter = importer; }
void SetTableExporter(TableExporter exporter) { gExporter = exporter; }

u32 ImportIntoTable(u32 format, I_Location* location, I_Table* table, I_PropertyContainer* options) {
    if (!gImporter) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Import");
    return gImporter(format, location, table, options);
}

u32 ExportFromTable(u32 format, I_Table* table, I_Location* location, I_PropertyContainer* options) {
    if (!gExporter) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Export");
    return gExporter(format, table, location, options);
}

}  // namespace brik
