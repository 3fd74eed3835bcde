#include "Services/Seams/FullTextCatalog.h"

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
FullTextCatalogLoader gLoader = nullptr;
FullTextIndexMaker gMaker = nullptr;
}  // namespace

void SetFullTextCatalogHooks(FullTextCatalogLoader loader, FullTextIndexMaker maker) {
    gLoader = loader;
    gMaker = maker;
}

std::vector<FtsCatalogEntry> LoadFullTextCatalog(I_Table* table) {
    return gLoader ? gLoader(table) : std::vector<FtsCatalogEntry>();
}

void CreateFullTextIndex(I_Table* table, const std::vector<I_Field*>& fields, const String& name,
                         const String& options) {
    if (!gMaker) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Full-text search");
    gMaker(table, fields, name, options);
}

}  // namespace brik
