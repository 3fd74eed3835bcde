// What a database clone asks of the full-text subsystem: a table's catalog of full-text indexes
// and the making of one index on another table. The subsystem is not built yet: no table has a
// catalog entry, so a clone copies no full-text index, and making one reports "not available".
#pragma once

#include <vector>

#include "Strings/String.h"

namespace brik {

struct I_Field;
struct I_Table;

// One full-text index of a table: its name, its fields by source field id, its options as kept.
struct FtsCatalogEntry {
    String name;
    std::vector<u16> fieldIds;
    String options;
};

using FullTextCatalogLoader = std::vector<FtsCatalogEntry> (*)(I_Table* table);
using FullTextIndexMaker = void (*)(I_Table* table, const std::vector<I_Field*>& fields, const String& name,
                                    const String& options);
// Null puts the defaults back.
void SetFullTextCatalogHooks(FullTextCatalogLoader loader, FullTextIndexMaker maker);

// The table's full-text indexes in catalog order (with its manifest state resolved); none by default.
std::vector<FtsCatalogEntry> LoadFullTextCatalog(I_Table* table);
// By default xFeatureError 0xA000 "Full-text search".
void CreateFullTextIndex(I_Table* table, const std::vector<I_Field*>& fields, const String& name,
                         const String& options);

}  // namespace brik
