// Column descriptors resolved against the tables, variables and trigger rows of an environment:
// what each written form turns into, and every refusal with its code and parameters.
#include <gtest/gtest.h>

#include <map>

#include "Interfaces/I_Link.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Nodes/Expressions/Constants/ENode_Numeric.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Services/Seams/LinkServices.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Values/Value_Registry.h"
#include "CrashSeeds.h"
#include "TableTestKit.h"

namespace brik::test {
namespace column_resolution {

struct Failure {
    u32 code = 0;
    std::vector<std::string> params;
};

Failure FailureOf(const std::function<void()>& action) {
    Failure failure;
    try {
        action();
    } catch (xException& e) {
        failure.code = e.get_ErrorCode();
        for (u32 i = 1; i <= 3; ++i) {
            const String& p = e.get_Param(i);
            if (!p.isEmpty()) failure.params.push_back(Utf8(p));
        }
    }
    return failure;
}

// The trigger whose body is prepared, recording the fields it is told of.
class Trigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Trigger)
    BRIK_INTERFACE(I_Trigger, iid::I_Trigger)
    BRIK_INTERFACE_TABLE_END()
  public:
    Trigger(smart_ptr<I_Table> table, u16 events, bool forEachRow) : mTable(std::move(table)), mEvents(events), mForEachRow(forEachRow) {}
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return mEvents; }
    u16 get_ActionTime() const override { return kBefore; }
    bool get_ForEachRow() const override { return mForEachRow; }
    u16 get_SubjectKind() const override { return kTriggerOnTable; }
    smart_ptr<I_Table> get_SubjectTable() const override { return mTable; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    void AddReferencedField(u16 fieldNumber, i32 mode) override { referenced.emplace_back(fieldNumber, mode); }

    String mName{"audit"};
    smart_ptr<I_Table> mTable;
    u16 mEvents;
    bool mForEachRow;
    std::vector<std::pair<u16, i32>> referenced;
};

class NamedLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(NamedLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE_TABLE_END()
};

// Links by table and name for the tests that need a name to be a link too.
std::map<std::pair<I_Table*, std::string>, smart_ptr<I_Link>> gLinks;

smart_ptr<I_Link> FindLink(I_Table* table, const String& name) {
    auto it = gLinks.find({table, Utf8(name)});
    return it == gLinks.end() ? nullptr : it->second;
}

class ColumnResolution : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        goods = MakeMemoryTable(db.get(), "goods", 3);
        orders = MakeMemoryTable(db.get(), "orders", 4);
        price = goods->CreateField(String("price"), 8, kFldNullable, nullptr);
        goods->CreateField(String("id"), 8, 0, nullptr);
        qty = orders->CreateField(String("qty"), 13, 0, nullptr);
        orders->CreateField(String("id"), 8, 0, nullptr);
        env = std::make_unique<Environment>(smart_ptr<I_Database>(db.get()), nullptr, nullptr);
        AddTable(goods, "");
        AddTable(orders, "o");
        services = GetLinkServices();
        services.findTableLink = &FindLink;
        SetLinkServices(&services);
    }
    void TearDown() override {
        SetLinkServices(nullptr);
        gLinks.clear();
        env.reset();
    }
    void AddTable(const smart_ptr<Table>& table, const char* alias) {
        smart_ptr<TableOrAlias> entry(new TableOrAlias(smart_ptr<I_Table>(table.get())));
        entry->put_Alias(String(alias));
        env->mTables->AddItem(entry.get());
    }
    smart_ptr<I_ENode> Resolve(ENode_Field_Desc* desc) {
        smart_ptr<ENode_Field_Desc> held(desc);
        return held->Preprocess(*env);
    }

    CrashKernel kernel;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> goods, orders;
    smart_ptr<I_Field> price, qty;
    std::unique_ptr<Environment> env;
    LinkServices services{};
};

TEST_F(ColumnResolution, NamesBecomeFieldNodesOfTheirTable) {
    struct Row {
        ENode_Field_Desc* desc;
        I_Field* field;
        u32 joinIndex;
    };
    const Row rows[] = {
        {new ENode_Field_Desc(String("price")), price.get(), 1},
        {new ENode_Field_Desc(String("QTY")), qty.get(), 2},
        {new ENode_Field_Desc(String("o"), String("id")), orders->get_Field(String("id")).get(), 2},
        {new ENode_Field_Desc(String("O"), String("qty")), qty.get(), 2},
        {new ENode_Field_Desc(String("goods"), String("id")), goods->get_Field(String("id")).get(), 1},
    };
    for (const Row& row : rows) {
        smart_ptr<ENode_Field_Desc> desc(row.desc);
        smart_ptr<I_ENode> node = desc->Preprocess(*env);
        ENode_Field* field = AsFieldNode(node.get());
        ASSERT_TRUE(field) << Utf8(desc->get_ColumnName());
        EXPECT_EQ(field->get_Field(), row.field) << Utf8(desc->get_ColumnName());
        EXPECT_EQ(field->get_JoinPosition(), row.joinIndex) << Utf8(desc->get_ColumnName());
        EXPECT_EQ(field->get_FieldDesc(), desc.get());
        EXPECT_EQ(Utf8(field->get_TableName()), Utf8(desc->get_Qualifier()));
        // The descriptor stays as written: it resolves again to a new node.
        smart_ptr<I_ENode> again = desc->Preprocess(*env);
        EXPECT_NE(again.get(), node.get());
        EXPECT_EQ(AsFieldNode(again.get())->get_Field(), row.field);
    }
    // A typed node reads its column.
    smart_ptr<I_ENode> node = Resolve(new ENode_Field_Desc(String("qty")));
    EXPECT_EQ(typeid(*node), typeid(ENode_TypeField<double>));
}

TEST_F(ColumnResolution, RefusesWhatDoesNotNameOneColumn) {
    gLinks[{orders.get(), "price"}] = smart_ptr<I_Link>(new NamedLink());
    struct Row {
        const char* what;
        std::function<ENode_Field_Desc*()> make;
        u32 code;
        std::vector<std::string> params;
    };
    const Row rows[] = {
        {"field of one table, link of another", [] { return new ENode_Field_Desc(String("price")); }, 0x90510,
         {"price", "goods"}},
        {"in two tables", [] { return new ENode_Field_Desc(String("id")); }, 0x80501, {"id"}},
        {"nowhere", [] { return new ENode_Field_Desc(String("colour")); }, 0x51500, {"colour"}},
        {"unknown qualifier", [] { return new ENode_Field_Desc(String("t"), String("c")); }, 0x51500, {"t.c"}},
        {"unknown column of a table", [] { return new ENode_Field_Desc(String("o"), String("price")); }, 0x51500,
         {"o.price"}},
        {"NEW outside a trigger", [] { return new ENode_Field_Desc(String("price"), true); }, 0xA000,
         {"NEW or OLD referencing outside trigger body"}},
    };
    for (const Row& row : rows) {
        Failure failure = FailureOf([&] { Resolve(row.make()); });
        EXPECT_EQ(failure.code, row.code) << row.what;
        EXPECT_EQ(failure.params, row.params) << row.what;
    }
}

TEST_F(ColumnResolution, UnknownNamesFallBackToVariables) {
    smart_ptr<I_ENode> variable = Resolve(new ENode_Field_Desc(String("@total")));
    ASSERT_TRUE(variable);
    EXPECT_FALSE(AsFieldNode(variable.get()));
    EXPECT_EQ(Resolve(new ENode_Field_Desc(String("@total"))).get(), variable.get());
}

TEST_F(ColumnResolution, SearchingTheTablesLogsNoMissingFieldWarnings) {
    WarningsCapture warnings;
    Resolve(new ENode_Field_Desc(String("qty")));
    EXPECT_TRUE(warnings.Lines().empty());
    // Outside the search the tables still warn.
    goods->get_Field(String("qty"));
    EXPECT_EQ(warnings.Lines().size(), 1u);
}

TEST_F(ColumnResolution, TriggerRowsFollowTheTriggersEvents) {
    struct Row {
        const char* what;
        u16 events;
        bool forEachRow;
        bool isNew;
        std::vector<std::string> params;
    };
    const Row refused[] = {
        {"for each statement", kOnUpdate, false, true, {"audit", "NEW or OLD", "for each statement"}},
        {"OLD on insert", kOnInsert, true, false, {"audit", "OLD", "on insert"}},
        {"NEW on delete", kOnDelete, true, true, {"audit", "NEW", "on delete"}},
    };
    for (const Row& row : refused) {
        smart_ptr<Trigger> trigger(new Trigger(smart_ptr<I_Table>(goods.get()), row.events, row.forEachRow));
        env->mTrigger = trigger.get();
        Failure failure = FailureOf([&] { Resolve(new ENode_Field_Desc(String("price"), row.isNew)); });
        EXPECT_EQ(failure.code, 0x91507u) << row.what;
        EXPECT_EQ(failure.params, row.params) << row.what;
        EXPECT_TRUE(trigger->referenced.empty()) << row.what;
    }

    smart_ptr<Trigger> deleting(new Trigger(smart_ptr<I_Table>(goods.get()), kOnDelete, true));
    env->mTrigger = deleting.get();
    smart_ptr<ENode_Field_Desc> old(new ENode_Field_Desc(String("price"), false));
    smart_ptr<I_ENode> node = old->Preprocess(*env);
    EXPECT_TRUE(old->get_DeletingTriggerRef());
    ENode_Field* field = AsFieldNode(node.get());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->get_Mode(), kRef_Old);
    EXPECT_EQ(field->get_JoinPosition(), 0u);
    ASSERT_EQ(deleting->referenced.size(), 1u);
    EXPECT_EQ(deleting->referenced[0], (std::pair<u16, i32>{price->get_ID(), 2}));

    smart_ptr<Trigger> updating(new Trigger(smart_ptr<I_Table>(goods.get()), kOnUpdate, true));
    env->mTrigger = updating.get();
    smart_ptr<I_ENode> fresh = Resolve(new ENode_Field_Desc(String("price"), true));
    EXPECT_EQ(AsFieldNode(fresh.get())->get_Mode(), kRef_New);
    EXPECT_EQ(updating->referenced, (std::vector<std::pair<u16, i32>>{{price->get_ID(), 1}}));
    env->mTrigger = nullptr;
}

TEST_F(ColumnResolution, ColumnListsTakeEachColumnOnce) {
    ColumnList list;
    list.AddItem(new ENode_Field_Desc(String("price")));
    list.AddItem(new ENode_Field_Desc(String("qty")));
    ResolveColumnList(*env, list);
    ASSERT_EQ(list.get_Count(), 2u);
    EXPECT_EQ(AsFieldNode(list[0])->get_Field(), price.get());
    EXPECT_EQ(AsFieldNode(list[1])->get_Field(), qty.get());
    // Resolved again through their descriptors.
    ResolveColumnList(*env, list);
    EXPECT_EQ(AsFieldNode(list[1])->get_Field(), qty.get());

    struct Row {
        const char* what;
        std::vector<ENode_Field_Desc*> columns;
        u32 code;
        std::vector<std::string> params;
    };
    const std::vector<Row> rows = {
        {"the same column in two spellings",
         {new ENode_Field_Desc(String("price")), new ENode_Field_Desc(String("goods"), String("PRICE"))},
         0x57502,
         {"price"}},
        {"a variable", {new ENode_Field_Desc(String("qty")), new ENode_Field_Desc(String("@x"))}, 0x8050B, {"@x"}},
    };
    for (const Row& row : rows) {
        ColumnList columns;
        for (ENode_Field_Desc* desc : row.columns) columns.AddItem(desc);
        Failure failure = FailureOf([&] { ResolveColumnList(*env, columns); });
        EXPECT_EQ(failure.code, row.code) << row.what;
        EXPECT_EQ(failure.params, row.params) << row.what;
    }

    // Against one table: an item index needs an array field.
    ColumnList targets;
    smart_ptr<ENode_Field_Desc> item(new ENode_Field_Desc(String("price")));
    item->put_ItemIndex(smart_ptr<I_ENode>(new ENode_Long(1)));
    targets.AddItem(item.get());
    Failure failure = FailureOf([&] { ResolveColumnListInTable(*env, targets, smart_ptr<I_Table>(goods.get())); });
    EXPECT_EQ(failure.code, 0x8050Au);
    EXPECT_EQ(failure.params, (std::vector<std::string>{"price", Utf8(TypeCode2String(8, "en_US"))}));
    ColumnList plain;
    plain.AddItem(new ENode_Field_Desc(String("qty")));
    ResolveColumnListInTable(*env, plain, smart_ptr<I_Table>(orders.get()));
    EXPECT_EQ(AsFieldNode(plain[0])->get_Field(), qty.get());
    EXPECT_EQ(AsFieldNode(plain[0])->get_JoinPosition(), 0u);
    EXPECT_EQ(FailureOf([&] { ResolveColumnListInTable(*env, plain, smart_ptr<I_Table>(goods.get())); }).code, 0u);
}

TEST_F(ColumnResolution, DescriptorsDumpAndCloneAsWritten) {
    smart_ptr<ENode_Field_Desc> path(new ENode_Field_Desc(String("o"), String("customer")));
    smart_ptr<NameArray> names(new NameArray());
    names->AddItem(String("address"));
    names->AddItem(String("city"));
    path->put_Path(names);
    path->put_RollupIndex(2);
    EXPECT_EQ(Utf8(path->get_Description(kConst)), "o.customer->address->city mRollupIndex = 2\n");
    EXPECT_EQ(path->get_DescTag(), 2);
    smart_ptr<I_ENode> copy = path->I_ENode::Clone();
    auto* copied = dynamic_cast<ENode_Field_Desc*>(copy.get());
    ASSERT_TRUE(copied);
    EXPECT_EQ(Utf8(copied->get_Description(kConst)), "o.customer->address->city mRollupIndex = 2\n");
    EXPECT_NE(copied->get_Path(), path->get_Path());

    smart_ptr<ENode_Field_Desc> old(new ENode_Field_Desc(String("price"), false));
    EXPECT_EQ(Utf8(old->get_Description(kConst)), "price\nTriggerReferencing - OLD\n");
    smart_ptr<ENode_Field_Desc> number(new ENode_Field_Desc(String()));
    number->put_ColumnNumber(3);
    EXPECT_EQ(Utf8(number->get_Description(kConst)), "3\n");
    // The qualified form is node kind 0, the others 5.
    EXPECT_EQ(path->get_Kind(), kNode_General);
    EXPECT_EQ(old->get_Kind(), kNode_Field);

    // A copy of a resolved tree holds the descriptor, never the bound node.
    smart_ptr<ENode_Field_Desc> price(new ENode_Field_Desc(String("price")));
    smart_ptr<I_ENode> bound = price->Preprocess(*env);
    EXPECT_FALSE(bound->Clone());
}

}  // namespace column_resolution
}  // namespace brik::test
