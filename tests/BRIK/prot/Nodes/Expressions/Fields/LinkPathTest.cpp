// Columns reached through links (orders.cust->town->pop): the path a descriptor builds, what the
// pointed field reads per start record, and the refusals along the way. Links stand in through the
// link services seam: each maps records of its second table to records of its first.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "Interfaces/I_Database.h"
#include "Interfaces/I_Link.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"
#include "Nodes/Expressions/Fields/ENode_Pointed_Field.h"
#include "Services/Seams/LinkServices.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Sets/ArraySet.h"
#include "CrashSeeds.h"
#include "TableTestKit.h"

namespace brik::test {
namespace link_paths {

class TestLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE_TABLE_END()
  public:
    TestLink(I_Table* first, I_Table* second) : mFirst(first), mSecond(second) {}
    I_Table* mFirst;
    I_Table* mSecond;
    // Record of the second table -> records of the first.
    std::map<REC_ID, std::vector<REC_ID>> mForward;
};

struct World {
    std::map<I_Field*, smart_ptr<TestLink>> valuesLinks;
    std::map<std::pair<I_Table*, std::string>, smart_ptr<TestLink>> namedLinks;
    std::vector<std::pair<I_Table*, u32>> locked;
    std::vector<std::pair<I_Table*, u32>> unlocked;
};
World* gWorld = nullptr;

TestLink* Of(I_Link* link) { return static_cast<TestLink*>(link); }

smart_ptr<I_Set> SetOf(const std::vector<REC_ID>& records) {
    smart_ptr<ArraySet> set(new ArraySet());
    for (REC_ID r : records) set->Append(r);
    return smart_ptr<I_Set>(set.get());
}

const LinkServices kServices{
    [](I_Table* table, const String& name) -> smart_ptr<I_Link> {
        auto it = gWorld->namedLinks.find({table, Utf8(name)});
        return it == gWorld->namedLinks.end() ? nullptr : smart_ptr<I_Link>(it->second.get());
    },
    [](I_Field* field) -> smart_ptr<I_Link> {
        auto it = gWorld->valuesLinks.find(field);
        return it == gWorld->valuesLinks.end() ? nullptr : smart_ptr<I_Link>(it->second.get());
    },
    [](I_Link* link, u32 side) -> I_Table* { return side == 1 ? Of(link)->mFirst : Of(link)->mSecond; },
    [](I_Link* link, REC_ID record, I_Table* from, I_Table*) -> smart_ptr<I_Set> {
        EXPECT_EQ(from, Of(link)->mSecond);
        auto it = Of(link)->mForward.find(record);
        return it == Of(link)->mForward.end() ? nullptr : SetOf(it->second);
    },
    [](I_Link* link, smart_ptr<I_Set> records, I_Table*, I_Table*, u32) -> smart_ptr<I_Set> {
        // A set of records, as a bit set holds them: each once.
        std::set<REC_ID> reached;
        smart_ptr<I_SetIterator> it = records->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
            auto found = Of(link)->mForward.find(r);
            if (found != Of(link)->mForward.end()) reached.insert(found->second.begin(), found->second.end());
        }
        return SetOf(std::vector<REC_ID>(reached.begin(), reached.end()));
    },
    [](I_Table* table, smart_ptr<I_Set> records, bool, u16, bool withMethods) -> void* {
        EXPECT_TRUE(withMethods);
        gWorld->locked.emplace_back(table, records->get_Count());
        return nullptr;
    },
    [](I_Table* table, smart_ptr<I_Set> records, u16, bool) -> bool {
        gWorld->unlocked.emplace_back(table, records->get_Count());
        return true;
    },
};

u32 CodeOf(const std::function<void()>& action, std::vector<std::string>* params = nullptr) {
    try {
        action();
    } catch (xException& e) {
        if (params)
            for (u32 i = 1; i <= 2; ++i)
                if (!e.get_Param(i).isEmpty()) params->push_back(Utf8(e.get_Param(i)));
        return e.get_ErrorCode();
    }
    return 0;
}

class LinkPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        gWorld = &world;
        SetLinkServices(&kServices);
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        orders = MakeMemoryTable(db.get(), "orders", 3);
        customers = MakeMemoryTable(db.get(), "customers", 4);
        towns = MakeMemoryTable(db.get(), "towns", 5);
        cust = orders->CreateField(String("cust"), 8, kFldNullable, nullptr);
        town = customers->CreateField(String("town"), 8, kFldNullable, nullptr);
        customers->CreateField(String("name"), 8, kFldNullable, nullptr);
        pop = towns->CreateField(String("pop"), 8, kFldNullable, nullptr);
        for (i32 v : {500, 700}) AddThroughBuffer(*towns, [&] { FieldImp(pop)->get_Value(kForAdd)->put_Long(v); });

        toCustomer = smart_ptr<TestLink>(new TestLink(customers.get(), orders.get()));
        toTown = smart_ptr<TestLink>(new TestLink(towns.get(), customers.get()));
        // Order 1 has one customer (1, in town 2), order 2 none, order 3 two.
        toCustomer->mForward = {{1, {1}}, {2, {}}, {3, {1, 2}}};
        toTown->mForward = {{1, {2}}, {2, {1}}};
        world.valuesLinks[cust.get()] = toCustomer;
        world.valuesLinks[town.get()] = toTown;

        env = std::make_unique<Environment>(smart_ptr<I_Database>(db.get()), nullptr, nullptr);
        env->mTables->AddItem(new TableOrAlias(smart_ptr<I_Table>(orders.get())));
    }
    void TearDown() override {
        SetLinkServices(nullptr);
        gWorld = nullptr;
        env.reset();
    }
    // cust->name1->name2...
    smart_ptr<ENode_Field_Desc> PathDesc(std::vector<const char*> names, u32 rollup = 0) {
        smart_ptr<ENode_Field_Desc> desc(new ENode_Field_Desc(String("cust")));
        smart_ptr<NameArray> path(new NameArray());
        for (const char* name : names) path->AddItem(String(name));
        desc->put_Path(path);
        desc->put_RollupIndex(rollup);
        return desc;
    }

    CrashKernel kernel;
    World world;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> orders, customers, towns;
    smart_ptr<I_Field> cust, town, pop;
    smart_ptr<TestLink> toCustomer, toTown;
    std::unique_ptr<Environment> env;
};

TEST_F(LinkPaths, PointedFieldFollowsOneRecordPerStep) {
    smart_ptr<ENode_Field_Desc> desc = PathDesc({"town", "pop"});
    smart_ptr<I_ENode> node = desc->Preprocess(*env);
    auto* pointed = dynamic_cast<ENode_Pointed_Field*>(node.get());
    ASSERT_TRUE(pointed);
    EXPECT_EQ(pointed->get_Kind(), kNode_Func);
    EXPECT_EQ(pointed->get_SpecialTag(), kTag_PointedField);
    EXPECT_EQ(pointed->get_JoinPosition(), 1u);
    EXPECT_EQ(pointed->get_Path()->get_Count(), 2u);
    EXPECT_EQ(pointed->get_SingleField(), pop.get());
    EXPECT_EQ(pointed->get_Table().get(), static_cast<I_Table*>(towns.get()));

    EXPECT_EQ(pointed->get_Long(1), 700);
    EXPECT_FALSE(pointed->get_IsNull());
    EXPECT_EQ(pointed->get_Value()->get_Long(), 700);
    // No record at a step: NULL without error.
    EXPECT_EQ(pointed->get_Long(2), 0);
    EXPECT_TRUE(pointed->get_IsNull());
    EXPECT_EQ(Utf8(pointed->get_String(2, -1)), "");
    // The value last read stays until the next read.
    EXPECT_EQ(pointed->get_Value()->get_Long(), 700);
    // Two records at a step: the path branches.
    std::vector<std::string> params;
    EXPECT_EQ(CodeOf([&] { pointed->get_Long(3); }, &params), 0x90509u);
    EXPECT_EQ(params, std::vector<std::string>{"->"});

    // The joined row's start record, from the node's own position only.
    const REC_ID rows[] = {1};
    pointed->put_CurrentRecords(rows);
    EXPECT_EQ(pointed->get_Double(0), 700.0);
    pointed->put_JoinPosition(0);
    const REC_ID other[] = {2};
    pointed->put_CurrentRecords(other);
    EXPECT_EQ(pointed->get_Long(0), 700);
}

TEST_F(LinkPaths, PathsRefuseNamesThatStepNowhereOrTwice) {
    smart_ptr<TestLink> named(new TestLink(towns.get(), customers.get()));
    struct Row {
        const char* what;
        std::vector<const char*> path;
        std::function<void()> arrange;
        u32 code;
        std::vector<std::string> params;
    };
    const std::vector<Row> rows = {
        {"field and link of the middle table", {"town", "pop"},
         [&] { world.namedLinks[{customers.get(), "town"}] = named; }, 0x90510, {"town", "customers"}},
        {"a field without a link", {"name", "pop"}, [] {}, 0x81502, {"->"}},
        {"neither field nor link", {"nothing", "pop"}, [] {}, 0x51500, {"nothing"}},
        {"no such final field", {"town", "size"}, [] {}, 0x8050B, {"size"}},
    };
    for (const Row& row : rows) {
        world.namedLinks.clear();
        row.arrange();
        std::vector<std::string> params;
        EXPECT_EQ(CodeOf([&] { PathDesc(row.path)->Preprocess(*env); }, &params), row.code) << row.what;
        EXPECT_EQ(params, row.params) << row.what;
    }
    // The start field itself needs a link.
    world.valuesLinks.erase(cust.get());
    std::vector<std::string> params;
    EXPECT_EQ(CodeOf([&] { PathDesc({"town", "pop"})->Preprocess(*env); }, &params), 0x81502u);
}

TEST_F(LinkPaths, RecordSetsMapAlongThePathForLocking) {
    smart_ptr<ENode_Pointed_Field> pointed(
        dynamic_cast<ENode_Pointed_Field*>(PathDesc({"town", "pop"})->Preprocess(*env).get()));
    ASSERT_TRUE(pointed);
    // Order 2 leads nowhere: nothing to lock.
    EXPECT_EQ(pointed->LockReadRecords(SetOf({2}), true, 1), nullptr);
    EXPECT_TRUE(pointed->UnlockReadRecords(SetOf({2}), 1));
    EXPECT_TRUE(world.locked.empty());
    EXPECT_TRUE(world.unlocked.empty());
    // Orders 1 and 3 reach towns through customers 1 and 2.
    EXPECT_EQ(pointed->LockReadRecords(SetOf({1, 3}), true, 1), nullptr);
    ASSERT_EQ(world.locked.size(), 1u);
    EXPECT_EQ(world.locked[0].first, static_cast<I_Table*>(towns.get()));
    EXPECT_EQ(world.locked[0].second, 2u);
    EXPECT_TRUE(pointed->UnlockReadRecords(SetOf({1}), 1));
    ASSERT_EQ(world.unlocked.size(), 1u);

    // The SELECT list's expansion: the path from the environment, then a node per field.
    smart_ptr<ENode_Field_Desc> rollup = PathDesc({"town"}, 1);
    smart_ptr<LinkPath> path = rollup->BuildLinkPathInEnvironment(*env);
    EXPECT_EQ(path->get_Count(), 2u);
    smart_ptr<ENode_Pointed_Field> expanded = rollup->MakePointedFieldNode(path, pop.get());
    EXPECT_EQ(expanded->get_JoinPosition(), 1u);
    EXPECT_EQ(expanded->get_Long(1), 700);
}

TEST(LinkServicesSeam, WithoutLinksPathsAreNotAvailable) {
    // No link is known by name, so a link alone is never found; a pointer step asks a link object.
    const LinkServices& services = GetLinkServices();
    EXPECT_FALSE(services.findTableLink(nullptr, String("x")));
    EXPECT_FALSE(services.findValuesLink(nullptr));
    EXPECT_EQ(CodeOf([&] { services.linkTable(nullptr, 1); }), 0xA000u);
    EXPECT_EQ(CodeOf([] { FieldToLink(nullptr); }), 0x81502u);
}

}  // namespace link_paths
}  // namespace brik::test
