// The database's types, stored procedures, aggregates and triggers: creating, dropping, the
// database-level trigger slots, warnings, statistics and the restore of a reopened schema.
#include <gtest/gtest.h>

#include "Resources/MessageTexts.h"
#include "SchemaObjectsKit.h"
#include "Services/Notifications/Notifications.h"
#include "Structure/Database/Type_Enum.h"
#include "Structure/Tables/View.h"

namespace brik::schematest {
namespace {

long long Counter(const SchemaDb& s, unsigned int index) { return s.imp()->get_Statistics().Get(index); }

smart_ptr<I_Trigger> DatabaseTrigger(const SchemaDb& s, const char* name, u16 time, u16 events) {
    return s.imp()->CreateTrigger(String(name), nullptr, nullptr, nullptr, false, String("begin end"), true, time,
                                  events);
}

}  // namespace

TEST(DatabaseTypes, CategoryIsCheckedFirstThenTheName) {
    SchemaDb s;
    const struct {
        u32 category;
        const char* name;
        u32 code;
    } cases[] = {{1, "", 0x96508},      {12, "ok", 0x96508},  {8, "ok", 0x96508},   {11, "9bad!", 0},
                 {11, "", 0x96503},     {0, "zero", 0x96504}, {9, "nine", 0x96504}, {10, "ten", 0x96504},
                 {13, "arr", 0x96504},  {11, "color", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(CodeOf([&] { s.db->CreateType(String(c.name), c.category); }), c.code);
    }
    EXPECT_EQ(s.db->get_TypeCount(), 2u);
    EXPECT_EQ(CodeOf([&] { s.db->CreateType(String("color"), 11); }), 0x96502u);
    smart_ptr<I_Type> color = s.db->get_Type(String("color"));
    ASSERT_TRUE(color);
    EXPECT_TRUE(QueryInterfaceAs<I_Type_Enumerated>(color.get(), iid::I_Type_Enumerated));
    EXPECT_NE(StorableItem(color.get()), 0u);
    EXPECT_EQ(Counter(s, 9), 2);
    // The refused factory call took no id.
    EXPECT_EQ(s.db->GetTypeByID(color->get_ID()).get(), color.get());
    EXPECT_EQ(color->get_ID(), s.db->get_Type(String("9bad!"))->get_ID() + 1);
}

TEST(DatabaseTypes, DropRefusesDescendantsAndUsers) {
    SchemaDb s;
    smart_ptr<I_Type> base = s.db->CreateType(String("base"), 11);
    smart_ptr<I_Type> derived = s.db->CreateType(String("derived"), 11);
    derived->RegisterBaseType(base.get());
    base->RegisterDerivedType(derived.get());
    const u32 rows = s.schema->get_RowCount();
    EXPECT_EQ(CodeOf([&] { s.db->DropType(base); }), 0x96506u);
    EXPECT_EQ(s.db->get_TypeCount(), 2u);
    EXPECT_EQ(s.schema->get_RowCount(), rows);

    smart_ptr<View> user(new View(s.db.get(), 1, String("v"), String("create view v"), nullptr, nullptr, true));
    user->AddGoods(QueryInterfaceAs<I_Goods>(derived.get(), iid::I_Goods));
    EXPECT_EQ(CodeOf([&] { s.db->DropType(derived); }), 0x96509u);
    user->RemoveAllGoods();

    const u32 item = StorableItem(derived.get());
    s.db->DropType(derived);
    EXPECT_EQ(base->get_DerivedTypeCount(), 0u);
    EXPECT_FALSE(s.db->get_Type(String("derived")));
    EXPECT_EQ(s.schema->GetStringProperty(item, kPropTypeName, nullptr), String());
    EXPECT_EQ(Counter(s, 20), 1);
    s.db->DropType(base);
    EXPECT_EQ(s.db->get_TypeCount(), 0u);
}

TEST(DatabaseRoutines, AggregateNamesShareTheRoutineNameSpace) {
    SchemaDb s;
    smart_ptr<I_StoredProcedure> procedure =
        s.imp()->CreateStoredProcedure(String("proc"), String("return 1"), String("()"), kSP_SQL);
    EXPECT_EQ(Counter(s, 3), 1);
    EXPECT_EQ(CodeOf([&] { s.imp()->CreateUDF_Aggr(String("proc"), String(), nullptr); }), 0x73502u);
    EXPECT_EQ(CodeOf([&] { s.imp()->CreateUDF_Aggr(String("ABS"), String(), nullptr); }), 0x73502u);
    EXPECT_EQ(CodeOf([&] { s.imp()->CreateUDF_Aggr(String("-x"), String(), nullptr); }), 0x73503u);
    smart_ptr<I_UDF_Aggr> aggregate = s.imp()->CreateUDF_Aggr(String("agg"), String("create aggregate agg"), nullptr);
    EXPECT_EQ(Counter(s, 10), 1);
    EXPECT_EQ(CodeOf([&] { s.imp()->CreateUDF_Aggr(String("AGG"), String(), nullptr); }), 0x73502u);
    EXPECT_EQ(CodeOf([&] { s.imp()->CreateStoredProcedure(String("agg"), String(), String(), kSP_SQL); }), 0x92502u);
    EXPECT_EQ(s.imp()->get_UDF_Aggr(String("agg")).get(), aggregate.get());
    EXPECT_EQ(s.imp()->GetUDF_AggrByID(1).get(), aggregate.get());

    s.imp()->DropUDF_Aggr(aggregate.get());
    s.imp()->DropStoredProcedure(procedure.get());
    EXPECT_EQ(Counter(s, 21), 1);
    EXPECT_EQ(Counter(s, 14), 1);
    EXPECT_EQ(s.imp()->get_UDF_AggrCount(), 0u);
    EXPECT_EQ(s.db->get_ProcedureCount(), 0u);
    // Both names are free again.
    s.imp()->CreateUDF_Aggr(String("proc"), String(), nullptr);
    s.imp()->CreateStoredProcedure(String("agg"), String(), String(), kSP_SQL);
}

TEST(DatabaseTriggers, WithoutAFactoryNoTriggerIsMade) {
    SchemaDb s;
    EXPECT_EQ(CodeOf([&] { DatabaseTrigger(s, "t", kAfter, kOnDB_StartUp); }), 0xA000u);
    EXPECT_EQ(s.db->get_TriggerCount(), 0u);
}

TEST(DatabaseTriggers, DatabaseLevelRules) {
    WithTestTriggers triggers;
    SchemaDb s;
    DatabaseTrigger(s, "down", kBefore, kOnDB_Shutdown);
    EXPECT_EQ(CodeOf([&] { DatabaseTrigger(s, "down2", kBefore, kOnDB_Shutdown); }), 0x91506u);
    EXPECT_EQ(ParamOf([&] { DatabaseTrigger(s, "down3", kBefore, kOnDB_Shutdown); }, 2), u"DB_Shutdown");
    EXPECT_EQ(ParamOf([&] { DatabaseTrigger(s, "down4", kBefore, kOnDB_Shutdown); }, 3), u"D");
    EXPECT_EQ(CodeOf([&] { DatabaseTrigger(s, "mixed", kAfter, kOnDB_StartUp | kOnInsert); }), 0x91505u);
    EXPECT_EQ(ParamOf([&] { DatabaseTrigger(s, "mixed", kAfter, kOnDB_StartUp | kOnInsert); }, 2), u"Insert ");
    EXPECT_EQ(CodeOf([&] { DatabaseTrigger(s, "instead", kInsteadOf, kOnDB_Logon); }), 0x91504u);
    EXPECT_EQ(ParamOf([&] { DatabaseTrigger(s, "instead", kInsteadOf, kOnDB_Logon); }, 2), u"InsteadOf");
    EXPECT_EQ(CodeOf([&] { DatabaseTrigger(s, "late", kAfter, kOnDB_Shutdown); }), 0x91505u);
    EXPECT_EQ(CodeOf([&] { DatabaseTrigger(s, "-bad", kAfter, kOnDB_StartUp); }), 0x91503u);
    EXPECT_EQ(CodeOf([&] { DatabaseTrigger(s, "down", kAfter, kOnDB_StartUp); }), 0x91502u);
    EXPECT_EQ(s.db->get_TriggerCount(), 1u);
    EXPECT_EQ(Counter(s, 7), 1);
}

TEST(DatabaseTriggers, OpenAndCloseFireTheirSlots) {
    WithTestTriggers triggers;
    SchemaDb s;
    DatabaseTrigger(s, "up", kAfter, kOnDB_StartUp);
    DatabaseTrigger(s, "on", kAfter, kOnDB_Logon);
    smart_ptr<I_Trigger> off = DatabaseTrigger(s, "off", kBefore, kOnDB_Logoff);
    DatabaseTrigger(s, "down", kBefore, kOnDB_Shutdown);
    const struct {
        bool open;
        bool embedded;
        std::vector<std::u16string> fired;
    } cases[] = {{true, true, {u"up", u"on"}},
                 {true, false, {u"up"}},
                 {false, true, {u"down", u"off"}},
                 {false, false, {u"down"}}};
    for (const auto& c : cases) {
        gFired.clear();
        if (c.open) s.imp()->FireOpenTriggers(c.embedded);
        else s.imp()->FireCloseTriggers(c.embedded);
        EXPECT_EQ(gFired, c.fired);
    }
    s.imp()->EnableTriggers(false);
    EXPECT_FALSE(AsTest(off)->mAllowed);
    s.imp()->DropTrigger(off.get());
    gFired.clear();
    s.imp()->FireCloseTriggers(true);
    EXPECT_EQ(gFired, std::vector<std::u16string>{u"down"});
    EXPECT_EQ(Counter(s, 18), 1);
    EXPECT_FALSE(s.db->get_Trigger(String("off")));
}

TEST(DatabaseTriggers, TriggersOfTemporaryTargetsAreNotStored) {
    WithTestTriggers triggers;
    SchemaDb s;
    smart_ptr<I_Table> temporary = s.imp()->MakeNewTable(String("#t"), kTblTemporary, kStorage_Default, 0);
    smart_ptr<I_Table> permanent = s.imp()->MakeNewTable(String("p"), kTblPermanent, kStorage_Default, 0);
    const u32 rows = s.schema->get_RowCount();
    smart_ptr<I_Trigger> onTemporary = s.imp()->CreateTrigger(String("tt"), temporary.get(), nullptr, nullptr, true,
                                                              String(), true, kAfter, kOnInsert);
    EXPECT_EQ(s.schema->get_RowCount(), rows);
    EXPECT_EQ(s.db->get_Trigger(String("tt")).get(), onTemporary.get());
    smart_ptr<I_Trigger> onPermanent = s.imp()->CreateTrigger(String("pt"), permanent.get(), nullptr, nullptr, true,
                                                              String("body"), true, kAfter, kOnInsert);
    EXPECT_NE(StorableItem(onPermanent.get()), 0u);
    EXPECT_EQ(AsTest(onPermanent)->get_SubjectTable().get(), permanent.get());
    EXPECT_TRUE(AsTest(onPermanent)->mForEachRow);
    EXPECT_EQ(U(AsTest(onPermanent)->mText), u"body");
    EXPECT_EQ(s.schema->get_FlushCount() > 0, true);
}

TEST(DatabaseNotifications, CreatesAndDropsAreAnnouncedWithTheirObjectTypes) {
    WithTestTriggers triggers;
    SchemaDb s;
    smart_ptr<NotificationQueue> queue = GetLocalNotificationQueue();
    while (queue->GetNotification()) {
    }
    smart_ptr<NotificationCenter> centre = GetNotificationCenterEx();
    centre->Subscribe(String("schemaChanges"));
    smart_ptr<I_StoredProcedure> procedure = s.imp()->CreateStoredProcedure(String("p"), String(), String(), kSP_SQL);
    smart_ptr<I_UDF_Aggr> aggregate = s.imp()->CreateUDF_Aggr(String("g"), String(), nullptr);
    smart_ptr<I_Trigger> trigger = DatabaseTrigger(s, "t", kAfter, kOnDB_StartUp);
    EXPECT_EQ(CodeOf([&] { DatabaseTrigger(s, "t2", kAfter, kOnDB_StartUp); }), 0x91506u);
    s.imp()->DropTrigger(trigger.get());
    s.imp()->DropUDF_Aggr(aggregate.get());
    s.imp()->DropStoredProcedure(procedure.get());
    centre->UnSubscribe(String("schemaChanges"));

    std::vector<std::u16string> texts;
    while (smart_ptr<Notification> n = queue->GetNotification()) texts.push_back(n->mMessage.c_str());
    const std::vector<std::u16string> expected = {
        CreateMessage(kCreateActionType, kSPObjectType, String("p")).c_str(),
        CreateMessage(kCreateActionType, kUDF_AggrObjectType, String("g")).c_str(),
        CreateMessage(kCreateActionType, kTriggerObjectType, String("t")).c_str(),
        CreateMessage(kDeleteActionType, kTriggerObjectType, String("t")).c_str(),
        CreateMessage(kDeleteActionType, kUDF_AggrObjectType, String("g")).c_str(),
        CreateMessage(kDeleteActionType, kSPObjectType, String("p")).c_str()};
    EXPECT_EQ(texts, expected);
}

TEST(DatabaseLookups, MissesAnswerNullAndWarn) {
    WithTestTriggers triggers;
    SchemaDb s;
    dbtest::WarningsCapture warnings;
    EXPECT_FALSE(s.imp()->GetStoredProcedureByID(7));
    EXPECT_FALSE(s.db->get_Trigger(0u));
    EXPECT_FALSE(s.imp()->GetTriggerByID(4));
    EXPECT_FALSE(s.imp()->get_UDF_Aggr(2u));
    EXPECT_FALSE(s.imp()->get_UDF_Aggr(String("x")));
    EXPECT_EQ(warnings.Entries(), (std::vector<std::u16string>{u"Get SP : No SP with ID 7 in D.",
                                                               u"Get Trigger : No trigger with index 0 in D.",
                                                               u"Get Trigger : No trigger with ID 4 in D.",
                                                               u"Get UDF_Aggr : No UDF_Aggr with index 2 in D.",
                                                               u"Get UDF_Aggr : No UDF_Aggr with name x in D."}));
}

// Everything a schema holds comes back in a database opened on it, with the ids going on.
TEST(DatabaseRestore, ReopenedSchemaGivesBackEveryObject) {
    WithTestTriggers triggers;
    smart_ptr<test::MemorySchema> schema;
    {
        SchemaDb s;
        schema = s.schema;
        for (const char* name : {"color", "size", "mood"}) {
            smart_ptr<I_Type> type = s.db->CreateType(String(name), 11);
            auto* enumerated = QueryInterfaceAs<I_Type_Enumerated>(type.get(), iid::I_Type_Enumerated);
            enumerated->AddIdents(List({u"a", u"b"}));
        }
        QueryInterfaceAs<I_Type_Enumerated>(s.db->get_Type(String("mood")).get(), iid::I_Type_Enumerated)
            ->AddLocale(String("de"), List({u"c", u"d"}));
        for (const char* name : {"v1", "v2"}) {
            smart_ptr<View> view(new View(s.db.get(), s.imp()->GetNextViewID(), String(name),
                                          String("alter view x as select 1"), nullptr, nullptr, false));
            s.imp()->RegisterView(view.get());
            view->Store(false, true);
        }
        for (const char* name : {"p1", "p2", "p3"})
            s.imp()->CreateStoredProcedure(String(name), String("return 1"), String(), kSP_SQL);
        for (const char* name : {"g1", "g2"}) s.imp()->CreateUDF_Aggr(String(name), String("create aggregate"), nullptr);
        DatabaseTrigger(s, "up", kAfter, kOnDB_StartUp);
        DatabaseTrigger(s, "down", kBefore, kOnDB_Shutdown);
        DatabaseTrigger(s, "on", kAfter, kOnDB_Logon);
        DatabaseTrigger(s, "off", kBefore, kOnDB_Logoff);
    }
    SchemaDb again(schema);
    for (i32 kind : {schema_kind::kType, schema_kind::kView, schema_kind::kProcedure, schema_kind::kTrigger,
                     schema_kind::kUDF_Aggr})
        again.imp()->RestoreSchemaObjects(kind);
    EXPECT_EQ(again.db->get_TypeCount(), 3u);
    EXPECT_EQ(again.db->get_ViewCount(), 2u);
    EXPECT_EQ(again.db->get_ProcedureCount(), 3u);
    EXPECT_EQ(again.imp()->get_UDF_AggrCount(), 2u);
    EXPECT_EQ(again.db->get_TriggerCount(), 4u);

    auto* mood = QueryInterfaceAs<I_Type_Enumerated>(again.db->get_Type(String("mood")).get(), iid::I_Type_Enumerated);
    ASSERT_TRUE(mood);
    EXPECT_EQ(U(mood->get_LocaleIdentAsString(String("de"), 2)), u"d");
    EXPECT_EQ(again.db->get_Type(String("size"))->get_ID(), 2u);
    EXPECT_EQ(U(again.db->get_View(String("v2"))->get_Text()), u"CREATE view x as select 1");
    EXPECT_EQ(again.db->get_View(String("v2"))->get_ID(), 2u);
    EXPECT_EQ(U(again.db->get_StoredProcedure(String("p3"))->get_Text()), u"return 1");
    EXPECT_EQ(again.imp()->get_UDF_Aggr(String("g2"))->get_ID(), 2u);
    gFired.clear();
    again.imp()->FireOpenTriggers(true);
    again.imp()->FireCloseTriggers(true);
    EXPECT_EQ(gFired, (std::vector<std::u16string>{u"up", u"on", u"down", u"off"}));

    EXPECT_EQ(again.db->CreateType(String("next"), 11)->get_ID(), 4u);
    EXPECT_EQ(again.imp()->CreateStoredProcedure(String("p4"), String(), String(), kSP_SQL)->get_ID(), 4u);
    EXPECT_EQ(again.imp()->CreateUDF_Aggr(String("g3"), String(), nullptr)->get_ID(), 3u);
    EXPECT_EQ(again.imp()->GetNextViewID(), 3u);
    // Every database-level slot is taken again.
    EXPECT_EQ(CodeOf([&] { DatabaseTrigger(again, "more", kAfter, kOnDB_Logon); }), 0x91506u);
    smart_ptr<I_Table> table = again.imp()->MakeNewTable(String("t"), kTblPermanent, kStorage_Default, 0);
    EXPECT_EQ(again.imp()->CreateTrigger(String("more"), table.get(), nullptr, nullptr, true, String(), true, kAfter,
                                         kOnInsert)->get_ID(),
              5u);
}

}  // namespace brik::schematest
