// Link aggregates over binary links of a kernel database: counts, sums, minima, maxima and averages
// of linked values, the direction over a tree, the join position and the preparation errors.
#include <gtest/gtest.h>

#include <limits>

#include "KernelObjectsKit.h"
#include "Nodes/Functions/ENode_Link.h"
#include "Services/Seams/LinkServices.h"

namespace brik {
namespace kotest {

namespace {

// owners 1..4 -> items: owner 1 has items 1-3 (n 1, NULL, 2; x 1.0, NULL, 2.0; s "b", NULL, "a"), owner 2
// none, owner 3 item 4 (all NULL), owner 4 items 5-6 (big: the 64-bit maximum and 1). other: one field.
class LinkAggregates : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) KernelDb::Insert(owners, {});
        const Cell rows[][4] = {{i64{1}, 1.0, "b", i64{0}}, {{}, {}, {}, i64{0}},      {i64{2}, 2.0, "a", i64{0}},
                                {{}, {}, {}, {}},           {i64{0}, 0.0, "c", kMax}, {i64{0}, 0.0, "c", i64{1}}};
        for (const auto& row : rows) KernelDb::Insert(items, {row[0], row[1], row[2], row[3]});
        KernelDb::Insert(other, {i64{9}});
        const LinkedPair pairs[] = {{1, 1}, {1, 2}, {1, 3}, {3, 4}, {4, 5}, {4, 6}};
        for (const LinkedPair& pair : pairs) link.LinkRecords(pair);
    }

    smart_ptr<ENode_Func> Aggregate(const char* function, smart_ptr<I_ENode> field) {
        return k.CallOver({&owners}, function, {Name("owners"), Name("L"), std::move(field)});
    }

    static constexpr i64 kMax = std::numeric_limits<i64>::max();
    KernelDb k;
    Table& owners = k.AddTable("owners", {{"tag", kTypeLong}});
    Table& items = k.AddTable("items", {{"n", kTypeLong}, {"x", kTypeDouble}, {"s", kTypeString}, {"big", kTypeLLong}});
    Table& other = k.AddTable("other", {{"f", kTypeLong}});
    Binary_Link_Imp& link = k.AddLink("L", owners, items);
};

}  // namespace

TEST_F(LinkAggregates, CountIsNeverNull) {
    smart_ptr<ENode_Func> count = k.CallOver({&owners}, "count_linked", {Name("owners"), Name("L")});
    EXPECT_EQ(count->get_Type(), kExpr_INT);
    const i64 expected[] = {3, 0, 1, 2};
    for (REC_ID r = 1; r <= 4; ++r) {
        EXPECT_EQ(count->get_LLong(r), expected[r - 1]) << r;
        EXPECT_FALSE(count->get_IsNull()) << r;
    }
    EXPECT_EQ(Narrow(count->get_String(1, -1)), "3");
}

TEST_F(LinkAggregates, ValuesSkipNullsAndNoValueIsNull) {
    struct Case {
        const char* function;
        const char* field;
        i32 type;
        const char* shown;  // record 1, read by the type
    } cases[] = {{"sum_linked", "n", kExpr_INT, "3"},    {"min_linked", "n", kExpr_INT, "1"},
                 {"max_linked", "n", kExpr_INT, "2"},    {"avg_linked", "n", kExpr_INT, "1"},
                 {"avg_linked", "x", kExpr_DOUBLE, "1.5"}, {"sum_linked", "x", kExpr_DOUBLE, "3"},
                 {"min_linked", "s", kExpr_STRING, "a"}, {"max_linked", "s", kExpr_STRING, "b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + "(" + c.field + ")");
        smart_ptr<ENode_Func> node = Aggregate(c.function, Name(c.field));
        EXPECT_EQ(node->get_Type(), c.type);
        std::string shown;
        if (c.type == kExpr_INT) shown = std::to_string(node->get_LLong(1));
        if (c.type == kExpr_DOUBLE) shown = Narrow(String().setDouble(node->get_Double(1)));
        if (c.type == kExpr_STRING) shown = Narrow(node->get_String(1, -1));
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(node->get_IsNull());
        // Nothing linked, or only NULLs: NULL in every reading.
        for (REC_ID r : {2u, 3u}) {
            node->get_LLong(r);
            EXPECT_TRUE(node->get_IsNull()) << r;
            node->get_Double(r);
            EXPECT_TRUE(node->get_IsNull()) << r;
            node->get_String(r, -1);
            EXPECT_TRUE(node->get_IsNull()) << r;
        }
    }
}

TEST_F(LinkAggregates, SumsPast64BitsAreNullAnd32BitReadsWrap) {
    smart_ptr<ENode_Func> sum = Aggregate("sum_linked", Name("big"));
    sum->get_LLong(4);
    EXPECT_TRUE(sum->get_IsNull());
    EXPECT_EQ(sum->get_Long(4), static_cast<i32>(static_cast<u32>(kMax) + 1u));
    smart_ptr<ENode_Func> avg = Aggregate("avg_linked", Name("big"));
    avg->get_LLong(4);
    EXPECT_TRUE(avg->get_IsNull());
    EXPECT_EQ(Aggregate("max_linked", Name("big"))->get_LLong(4), kMax);
}

TEST_F(LinkAggregates, DirectionOverATree) {
    Table& tree = k.AddTable("tree", {{"v", kTypeLong}});
    for (int i = 0; i < 3; ++i) KernelDb::Insert(tree, {});
    Binary_Link_Imp& parent = k.AddLink("TT", tree, tree);
    parent.LinkRecords({1, 2});
    parent.LinkRecords({1, 3});
    smart_ptr<ENode_Func> children = k.CallOver({&tree}, "count_linked", {Name("tree"), Name("TT"), Name("TOCHILD")});
    EXPECT_EQ(children->get_Long(1), 2);
    smart_ptr<ENode_Func> parents = k.CallOver({&tree}, "count_linked", {Name("tree"), Name("TT"), Name("ToParent")});
    EXPECT_EQ(parents->get_Long(2), 1);
    EXPECT_EQ(parents->get_Long(1), 0);
    ExpectMethodError([&] { k.CallOver({&tree}, "count_linked", {Name("tree"), Name("TT"), Name("sideways")}); },
                      0x9050B, "count_linked", "3");
    ExpectMethodError([&] { k.CallOver({&tree}, "sum_linked", {Name("tree"), Name("TT"), Name("v"), Str("TOCHILD")}); },
                      0x9050B, "sum_linked", "4");
}

TEST_F(LinkAggregates, TheJoinRowGivesTheFirstTablesRecord) {
    smart_ptr<ENode_Func> count = k.CallOver({&other, &owners}, "count_linked", {Name("owners"), Name("L")});
    EXPECT_EQ(count->get_JoinIndex(), (JoinIndex{JoinIndex::Kind::SingleTable, 2}));
    const REC_ID row[] = {1, 4};
    count->put_CurrentRecords(row);
    EXPECT_EQ(count->get_Long(1), 2) << "owner 4 of the row, not record 1";
    // A statement over one other table: the record handed in.
    smart_ptr<ENode_Func> alone = k.CallOver({&other}, "count_linked", {Name("owners"), Name("L")});
    EXPECT_EQ(alone->get_JoinIndex().kind, JoinIndex::Kind::NoTable);
    EXPECT_EQ(alone->get_Long(1), 3);
    // A copy binds again.
    smart_ptr<ENode_Func> sum = Aggregate("sum_linked", Name("n"));
    smart_ptr<I_ENode> copy = static_cast<I_ENode*>(sum.get())->Clone();
    Environment env(k.db, nullptr, nullptr);
    copy->Preprocess(env);
    EXPECT_EQ(copy->get_LLong(1), 3);
}

TEST_F(LinkAggregates, PreparationErrors) {
    std::string text;
    struct Case {
        std::vector<Table*> joined;
        const char* function;
        std::vector<smart_ptr<I_ENode>> arguments;
        u32 code;
        const char* inText;
    } cases[] = {
        {{&owners}, "sum_linked", {Name("owners"), Name("L"), Name("other", "f")}, 0x81505, "\"other\""},
        {{&owners}, "sum_linked", {Name("owners"), Name("L"), Name("nofield")}, 0x8050B, "\"nofield\""},
        {{&other, &items}, "count_linked", {Name("owners"), Name("L")}, 0x0A000,
         "Linked function on table which is not mentioned in join"},
        {{&owners}, "count_linked", {Name("nosuch"), Name("L")}, 0x70503, "\"nosuch\""},
        {{&other}, "count_linked", {Name("other"), Name("L")}, 0x81505, "\"other\""},
        {{&owners}, "count_linked", {Str("owners"), Name("L")}, 0x9050B, "\"1\""},
        {{&owners}, "count_linked", {Name("owners"), Str("L")}, 0x9050B, "\"2\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inText);
        const u32 code = ErrorOf(
            [&] {
                smart_ptr<FuncArgs> arguments(new FuncArgs(4));
                for (const auto& argument : c.arguments) arguments->AddItem(argument.get());
                smart_ptr<ENode_Func> node = MakeFunction(c.function, arguments);
                Environment env(k.db, nullptr, nullptr);
                env.mTables = smart_ptr<TablesInScope>(new TablesInScope());
                for (Table* table : c.joined) env.mTables->AddItem(new TableOrAlias(smart_ptr<I_Table>(table)));
                node->Preprocess(env);
            },
            &text);
        EXPECT_EQ(code, c.code);
        EXPECT_NE(text.find(c.inText), std::string::npos) << text;
    }
}

// The links of a table by name, as the link services will answer them.
smart_ptr<I_Link> TableLinkByName(I_Table* table, const String& name) {
    smart_ptr<I_Link> link = table->get_Database()->get_Link(name);
    if (link && (link->get_Table(1).get() == table || link->get_Table(2).get() == table)) return link;
    return nullptr;
}

TEST_F(LinkAggregates, ABareLinkNameResolvesToItsCarrier) {
    LinkServices services = GetLinkServices();
    services.findTableLink = &TableLinkByName;
    SetLinkServices(&services);
    Environment env(k.db, nullptr, nullptr);
    env.mTables = smart_ptr<TablesInScope>(new TablesInScope());
    env.mTables->AddItem(new TableOrAlias(smart_ptr<I_Table>(&owners)));
    smart_ptr<I_ENode> resolved = Name("L")->Preprocess_alg(env);
    SetLinkServices(nullptr);
    auto* carrier = dynamic_cast<ENode_Link*>(resolved.get());
    ASSERT_NE(carrier, nullptr);
    EXPECT_STREQ(carrier->get_DisplayName(), "LINK");
    EXPECT_EQ(carrier->get_ArgCountWord(), 0x20001u);
    EXPECT_EQ(carrier->get_Link(), static_cast<I_Link*>(&link));
    EXPECT_EQ(Narrow(carrier->get_CategoryName()), Narrow(FunctionCategoryText(kFuncCat_Link)));
    // The aggregate takes the carrier as its link argument, also in a copy.
    smart_ptr<ENode_Func> count = MakeFunction("count_linked", Args({Name("owners"), resolved}));
    smart_ptr<I_ENode> copy = static_cast<I_ENode*>(count.get())->Clone();
    for (I_ENode* node : {static_cast<I_ENode*>(count.get()), copy.get()}) {
        Environment again(k.db, nullptr, nullptr);
        node->Preprocess(again);
        EXPECT_EQ(node->get_Long(1), 3);
    }
}

}  // namespace kotest
}  // namespace brik
