// The key-value factories: the owner kind and the key structure each store keeps, and the tables
// that may not have one.
#include <gtest/gtest.h>

#include <vector>

#include "CrashSeeds.h"
#include "Structure/Factories/KeyValueFactory.h"
#include "Structure/KeyValues/KeyValue_ForOwners.h"
#include "TableTestKit.h"

namespace brik::test {
namespace {

std::vector<u32> KeyTypes(const smart_ptr<I_KeyValue>& kv) {
    std::vector<u32> types;
    auto* store = dynamic_cast<KeyValue_OnIndex_imp*>(kv.get());
    if (!store || !store->get_KeyStructure()) return types;
    for (u32 i = 0; i < store->get_KeyStructure()->get_Count(); ++i) types.push_back((*store->get_KeyStructure())[i]);
    return types;
}

TEST(KeyValueFactory, TableStoresKeepTheirOwnerKindAndKey) {
    CrashKernel kernel;
    smart_ptr<TableTestDatabase> db(new TableTestDatabase());
    smart_ptr<Table> table = MakeMemoryTable(db.get(), "t", 1);
    smart_ptr<I_KeyValue> kv = CreateKeyValueForTable(table.get(), 7, String("notes"), true);
    ASSERT_TRUE(kv);
    EXPECT_EQ(dynamic_cast<KeyValue_OnIndex_imp*>(kv.get())->get_StorageKind(), 19u);
    EXPECT_EQ(KeyTypes(kv), (std::vector<u32>{kTypeULong, kTypeVarChar}));

    smart_ptr<Table> system = MakeMemoryTable(db.get(), "sys", 2, 2);
    try {
        CreateKeyValueForTable(system.get(), 8, String("x"), true);
        ADD_FAILURE() << "a system table got a store";
    } catch (xFeatureError& e) {
        EXPECT_EQ(MessageOf(e), "\"KeyValue for system table\" is not supported.");
    }
}

}  // namespace
}  // namespace brik::test
