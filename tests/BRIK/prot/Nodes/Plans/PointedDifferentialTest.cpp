// Conditions on a column reached through a link (orders.cust->score): the plan searches the
// customers and carries the found records back to the orders; it must find exactly the orders on
// which the condition evaluates TRUE, including orders without a customer (the column reads NULL).
#include <functional>
#include <set>

#include "Interfaces/I_Link.h"
#include "Nodes/Expressions/Fields/ENode_Pointed_Field.h"
#include "PlanTestKit.h"
#include "Services/Seams/LinkServices.h"
#include "Sets/ArraySet.h"

namespace brik::plantest {
namespace pointed {

constexpr u32 kOrders = 3000;
constexpr u32 kCustomers = 300;

// Each order of the second table reaches at most one customer of the first.
class OrderLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(OrderLink)
    BRIK_INTERFACE(I_Link, iid::I_Link)
    BRIK_INTERFACE_TABLE_END()
  public:
    OrderLink(I_Table* first, I_Table* second) : mFirst(first), mSecond(second) {}
    static OrderLink* Of(I_Link* link) { return static_cast<OrderLink*>(link); }
    // The customer of an order, 0 for none.
    static REC_ID CustomerOf(REC_ID order) { return order % 11 == 0 ? 0 : order % (kCustomers + 7) + 1; }

    I_Table* mFirst;
    I_Table* mSecond;
};

smart_ptr<I_Set> SetOf(const std::set<REC_ID>& records) {
    smart_ptr<ArraySet> set(new ArraySet());
    for (REC_ID r : records) set->Append(r);
    return smart_ptr<I_Set>(set.get());
}

bool IsCustomer(REC_ID r) { return r != 0 && r <= kCustomers; }

const LinkServices kOrderLinks{
    [](I_Table*, const String&) -> smart_ptr<I_Link> { return nullptr; },
    [](I_Field*) -> smart_ptr<I_Link> { return nullptr; },
    [](I_Link* link, u32 side) -> I_Table* { return side == 1 ? OrderLink::Of(link)->mFirst : OrderLink::Of(link)->mSecond; },
    [](I_Link*, REC_ID order, I_Table*, I_Table*) -> smart_ptr<I_Set> {
        const REC_ID customer = OrderLink::CustomerOf(order);
        return SetOf(IsCustomer(customer) ? std::set<REC_ID>{customer} : std::set<REC_ID>{});
    },
    [](I_Link* link, smart_ptr<I_Set> records, I_Table* from, I_Table*, u32) -> smart_ptr<I_Set> {
        std::set<REC_ID> reached;
        std::set<REC_ID> given;
        smart_ptr<I_SetIterator> it = records->MakeNewIterator();
        for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) given.insert(r);
        if (from == OrderLink::Of(link)->mSecond) {
            for (REC_ID order : given)
                if (IsCustomer(OrderLink::CustomerOf(order))) reached.insert(OrderLink::CustomerOf(order));
        } else {
            // Back from customers to the orders that reach them.
            for (REC_ID order = 1; order <= kOrders; ++order)
                if (given.count(OrderLink::CustomerOf(order)) != 0) reached.insert(order);
        }
        return SetOf(reached);
    },
    [](I_Table*, smart_ptr<I_Set>, bool, u16, bool) -> void* { return nullptr; },
    [](I_Table*, smart_ptr<I_Set>, u16, bool) -> bool { return true; },
};

class PointedDifferential : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLinkServices(&kOrderLinks);
        customers = std::make_unique<PairedTable>("customers", 11);
        customers->AddPair("score", 8);
        customers->AddPair("name", 19);
        const char* const names[] = {"a", "ab", "b", "abc", "ba"};
        for (u32 r = 1; r <= kCustomers; ++r) {
            AddThroughBuffer(*customers->table, [&] {
                for (const char* suffix : {"_x", "_n"}) {
                    auto* score = dynamic_cast<Field_Imp*>(customers->F(std::string("score") + suffix));
                    auto* name = dynamic_cast<Field_Imp*>(customers->F(std::string("name") + suffix));
                    if (r % 7 == 0) score->put_IsNull(true, kForAdd);
                    else score->get_Value(kForAdd)->put_Long(static_cast<i32>(r % 23) - 5);
                    if (r % 9 == 0) name->put_IsNull(true, kForAdd);
                    else name->get_Value(kForAdd)->put_String(names[r % 5]);
                }
            });
        }
        customers->IndexPairs();
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        orders = MakeMemoryTable(db.get(), "orders", 12);
        qty = orders->CreateField(String("qty"), 8, kFldNullable, nullptr);
        for (u32 r = 1; r <= kOrders; ++r)
            AddThroughBuffer(*orders, [&] { FieldImp(qty)->get_Value(kForAdd)->put_Long(static_cast<i32>(r % 10)); });
        FieldEx(qty)->SetIndexedFlag(true);
        link = smart_ptr<OrderLink>(new OrderLink(customers->table.get(), orders.get()));
        for (REC_ID r = 1; r <= kOrders; ++r) live.push_back(r);
    }
    void TearDown() override { SetLinkServices(nullptr); }

    smart_ptr<I_ENode> Through(const std::string& column) {
        smart_ptr<ENode_Field> target(CreateFieldNode(nullptr, customers->F(column), kRef_Current).get());
        smart_ptr<LinkPath> path(new LinkPath());
        path->AddItem(link.get());
        return smart_ptr<I_ENode>(new ENode_Pointed_Field(target, path));
    }

    std::unique_ptr<PairedTable> customers;
    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> orders;
    smart_ptr<I_Field> qty;
    smart_ptr<OrderLink> link;
    std::vector<REC_ID> live;
};

TEST_F(PointedDifferential, ConditionsThroughALinkFindWhatEvaluatesTrue) {
    using P = std::function<smart_ptr<I_ENode>()>;
    for (const char* suffix : {"_x", "_n"}) {
        const std::string score = std::string("score") + suffix;
        const std::string name = std::string("name") + suffix;
        const std::pair<const char*, P> cases[] = {
            {"cust->score = 3", [&] { return Cmp(Through(score), kPred_Equal, Int(3)); }},
            {"cust->score <> 3", [&] { return Cmp(Through(score), kPred_NotEqual, Int(3)); }},
            {"cust->score > 10", [&] { return Cmp(Through(score), kPred_Greater, Int(10)); }},
            {"cust->score = 1.5", [&] { return Cmp(Through(score), kPred_Equal, Dbl(1.5)); }},
            {"cust->score BETWEEN 0 AND 4", [&] { return Between(Through(score), Int(0), Int(4)); }},
            {"cust->score NOT BETWEEN 0 AND 4", [&] { return Between(Through(score), Int(0), Int(4), true); }},
            {"cust->score IN (1, 2)", [&] { return In(Through(score), {Int(1), Int(2)}); }},
            {"cust->score NOT IN (1, 2)", [&] { return In(Through(score), {Int(1), Int(2)}, true); }},
            {"cust->score IS NULL", [&] { return IsNull(Through(score)); }},
            {"cust->score IS NOT NULL", [&] { return IsNull(Through(score), true); }},
            {"NOT (cust->score = 3)", [&] { return Not(Cmp(Through(score), kPred_Equal, Int(3))); }},
            {"cust->name LIKE 'a%'", [&] { return Like(Through(name), Str("a%")); }},
            {"cust->name NOT LIKE 'a%'", [&] { return Like(Through(name), Str("a%"), true); }},
            {"cust->score < 0 AND qty = 4",
             [&] { return And({Cmp(Through(score), kPred_Less, Int(0)), Cmp(Col(qty.get()), kPred_Equal, Int(4))}); }},
            {"cust->score = 2 OR qty = 4",
             [&] { return Or({Cmp(Through(score), kPred_Equal, Int(2)), Cmp(Col(qty.get()), kPred_Equal, Int(4))}); }},
        };
        std::vector<REC_ID> chosen;
        for (REC_ID r : live)
            if (r % 4 != 1) chosen.push_back(r);
        for (const auto& [label, make] : cases) {
            smart_ptr<I_ENode> condition = make();
            const std::vector<REC_ID> expected = Evaluated(*condition, live);
            WhereResolver resolver(smart_ptr<I_Table>(orders.get()), condition);
            EXPECT_EQ(Ids(resolver.ResolveWhere(nullptr).get()), expected) << label << " on " << suffix;
            smart_ptr<I_RowSet> selection = RowsOf(chosen, kOrders);
            std::vector<REC_ID> within;
            std::set_intersection(expected.begin(), expected.end(), chosen.begin(), chosen.end(),
                                  std::back_inserter(within));
            EXPECT_EQ(Ids(resolver.ResolveWhere(nullptr, selection.get()).get()), within)
                << label << " on " << suffix << " (selection)";
        }
    }
}

TEST_F(PointedDifferential, APointedEqualityIsSearchedInTheLinkedTable) {
    WhereResolver resolver(smart_ptr<I_Table>(orders.get()), Cmp(Through("score_x"), kPred_Equal, Int(3)));
    resolver.ResolveWhere(nullptr);
    auto* point = dynamic_cast<PNode_Field_Point*>(resolver.get_Plan()->mRoot.get());
    ASSERT_TRUE(point);
    EXPECT_TRUE(dynamic_cast<PNode_Field_Value*>(point->get_SubNode()));
    smart_ptr<Node_Explain> root(new Node_Explain());
    WhereResolver none(smart_ptr<I_Table>(orders.get()), Cmp(Through("score_x"), kPred_Equal, Int(999)));
    EXPECT_EQ(none.ResolveWhere(root.get()), nullptr);
    const Node_Explain& step = *root->mSteps[0]->mSteps[0];
    EXPECT_EQ(Narrow(step.mAction), "FindRanges");
    EXPECT_EQ(step.mRows, 0u);
}

}  // namespace pointed
}  // namespace brik::plantest
