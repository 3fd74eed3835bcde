#include "Services/Seams/FullTextCatalog.h"

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
FullTextCatalogLoader gCatalogLoader = nullptr;
FullTextIndexMaker gFullTextIndexMaker = nullptr;
}  // namespace

void SetFullTextCatalogHooks(FullTextCatalogLoader loader, FullTextIndexMaker maker) {
    gCatalogLoader = loader;
    gFullTextIndexMaker = maker;
}

std::vector<FtsCatalogEntry> LoadFullTextCatalog(I_Table* table) {
    return gCatalogLoader ? gCatalogLoader(table) : std::vector<FtsCatalogEntry>();
}

void CreateFullTextIndex(I_Table* table, const std::vector<I_Field*>& fields, const String& name,
                         const String& options) {
    if (!gFullTextIndexMaker) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Full-text search");
    gFullTextIndexMaker(table, fields, name, options);
}

}  // namespace brik
