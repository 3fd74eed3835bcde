// Dump lists: which objects a dump sees and in which order.
#include <gtest/gtest.h>

#include "ProgramKernel.h"

#include "../Database/SchemaKit.h"
#include "MemorySchema.h"
#include "Structure/SchemaLists/SchemaLists.h"
#include "Start/KernelStart.h"
#include "Structure/Tables/StoredProcedure.h"

namespace brik::dbtest {

namespace {

[[maybe_unused]] ::testing::Environment* const kListsKernel = test::AddProgramKernel(
    "zschemalists", [] { SetTableMaker(&MakeKitTable); }, [] { SetTableMaker(nullptr); });

// Sets the process-wide order for the scope.
class ProcessOrder {
  public:
    explicit ProcessOrder(EDumpSortOrder order) : mSaved(gDumpSortOrder.load()) { gDumpSortOrder = order; }
    ~ProcessOrder() { gDumpSortOrder = mSaved; }

  private:
    EDumpSortOrder mSaved;
};

smart_ptr<I_Database> DatabaseWithSchema() {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default, false);
    Imp(db)->put_Schema(smart_ptr<I_Schema>(new test::MemorySchema()));
    return db;
}

template <class Array, class NameOf>
std::vector<std::u16string> Names(const smart_ptr<Array>& items, NameOf nameOf) {
    EXPECT_TRUE(items);
    std::vector<std::u16string> out;
    for (u32 i = 0; i < items->get_Count(); ++i) out.push_back(U(nameOf((*items)[i])));
    return out;
}

using V = std::vector<std::u16string>;

String TableName(I_Table* t) { return t->get_Name(); }
String LinkName(I_Link* l) { return l->get_LinkName(); }

}  // namespace

TEST(SchemaLists, TablesAreKeptByKind) {
    smart_ptr<I_Database> db = DatabaseWithSchema();
    Database_imp* imp = Imp(db);
    const struct {
        const char* name;
        u32 kind;
    } made[] = {{"D", kTblResultTable}, {"C", kTblSystem}, {"B", kTblTemporary}, {"A", kTblPermanent}};
    std::vector<smart_ptr<I_Table>> tables;
    for (const auto& m : made) tables.push_back(imp->MakeNewTable(String(m.name), m.kind, kStorage_Default, 0));
    EXPECT_EQ(Names(CollectPermanentTables(db.get()), TableName), (V{u"A"}));
    EXPECT_EQ(Names(CollectStoredTables(db.get()), TableName), (V{u"C", u"A"}));
    EXPECT_EQ(Names(CollectSystemTables(db.get()), TableName), (V{u"C"}));
    {
        ProcessOrder sorted(kSorted);
        EXPECT_EQ(Names(CollectStoredTablesForDump(db.get()), TableName), (V{u"A", u"C"}));
    }
    ProcessOrder schema(kSchemaDefined);
    EXPECT_EQ(Names(CollectStoredTablesForDump(db.get()), TableName), (V{u"C", u"A"}));
}

TEST(SchemaLists, TheConnectionsOrderWinsOverTheProcesss) {
    smart_ptr<I_Database> db = DatabaseWithSchema();
    Database_imp* imp = Imp(db);
    smart_ptr<I_Link> b(new KitLink("b"));
    smart_ptr<I_Link> temp(new KitLink("c", true));
    smart_ptr<I_Link> a(new KitLink("a"));
    for (I_Link* link : {b.get(), temp.get(), a.get()}) imp->RegisterLink(link);

    EXPECT_EQ(Names(CollectLinks(db.get()), LinkName), (V{u"b", u"a"}));
    smart_ptr<KitClientHandler> sorted(new KitClientHandler(1, kSorted));
    smart_ptr<KitClientHandler> schema(new KitClientHandler(2, kSchemaDefined));
    {
        ProcessOrder process(kSchemaDefined);
        AsClient client(1, sorted.get());
        EXPECT_EQ(Names(CollectLinksForDump(db.get()), LinkName), (V{u"a", u"b"}));
    }
    {
        ProcessOrder process(kSorted);
        AsClient client(2, schema.get());
        EXPECT_EQ(Names(CollectLinksForDump(db.get()), LinkName), (V{u"b", u"a"}));
    }
    ProcessOrder process(kSorted);
    EXPECT_EQ(Names(CollectLinksForDump(db.get()), LinkName), (V{u"a", u"b"}));
}

TEST(SchemaLists, TemporaryObjectsNeverAppearButEveryProcedureAndTriggerDoes) {
    smart_ptr<I_Database> db = DatabaseWithSchema();
    Database_imp* imp = Imp(db);
    ProcessOrder process(kSorted);
    smart_ptr<I_View> v2(new KitView("v2"));
    smart_ptr<I_View> tv(new KitView("tv", true));
    smart_ptr<I_View> v1(new KitView("v1"));
    for (I_View* view : {v2.get(), tv.get(), v1.get()}) imp->RegisterView(view);
    EXPECT_EQ(Names(CollectViewsForDump(db.get()), [](I_View* v) { return v->get_Name(); }), (V{u"v1", u"v2"}));

    smart_ptr<I_IndexStyle> s2 = db->CreateIndexStyle(String("s2"), false);
    smart_ptr<I_IndexStyle> s1 = db->CreateIndexStyle(String("s1"), false);
    smart_ptr<I_IndexStyle> ts = db->CreateIndexStyle(String("ts"), true);
    EXPECT_EQ(Names(CollectIndexStyles(db.get()), [](I_IndexStyle* s) { return s->get_Name(); }), (V{u"s2", u"s1"}));
    EXPECT_EQ(Names(CollectIndexStylesForDump(db.get()), [](I_IndexStyle* s) { return s->get_Name(); }),
              (V{u"s1", u"s2"}));

    smart_ptr<I_StoredProcedure> p2(new StoredProcedure(db.get(), String("p2"), kSP_SQL));
    smart_ptr<I_StoredProcedure> p1(new StoredProcedure(db.get(), String("p1"), kSP_SQL));
    imp->AddStoredProcedure(p2.get());
    imp->AddStoredProcedure(p1.get());
    const auto procName = [](I_StoredProcedure* p) { return p->get_Name(); };
    EXPECT_EQ(Names(CollectProcedures(db.get()), procName), (V{u"p2", u"p1"}));
    EXPECT_EQ(Names(CollectProceduresForDump(db.get()), procName), (V{u"p1", u"p2"}));

    smart_ptr<I_Trigger> r2(new KitTrigger("r2"));
    smart_ptr<I_Trigger> r1(new KitTrigger("r1"));
    imp->AddTrigger(r2.get());
    imp->AddTrigger(r1.get());
    EXPECT_EQ(Names(CollectTriggers(db.get()), [](I_Trigger* t) { return t->get_Name(); }), (V{u"r2", u"r1"}));
}

TEST(SchemaLists, AnEmptyDatabaseGivesEmptyArrays) {
    smart_ptr<I_Database> db = DatabaseWithSchema();
    ProcessOrder process(kSorted);
    EXPECT_EQ(CollectPermanentTables(db.get())->get_Count(), 0u);
    EXPECT_EQ(CollectStoredTablesForDump(db.get())->get_Count(), 0u);
    EXPECT_EQ(CollectSystemTables(db.get())->get_Count(), 0u);
    EXPECT_EQ(CollectIndexStylesForDump(db.get())->get_Count(), 0u);
    EXPECT_EQ(CollectLinksForDump(db.get())->get_Count(), 0u);
    EXPECT_EQ(CollectViewsForDump(db.get())->get_Count(), 0u);
    EXPECT_EQ(CollectProceduresForDump(db.get())->get_Count(), 0u);
    EXPECT_EQ(CollectTriggers(db.get())->get_Count(), 0u);
    EXPECT_EQ(CodeOf([&] { CollectAggregates(db.get()); }), 0xA000u);
}

}  // namespace brik::dbtest
