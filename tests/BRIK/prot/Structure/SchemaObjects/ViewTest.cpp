// Views: the CREATE form of a definition, the INSTEAD OF trigger rules, renaming and the schema row.
#include <gtest/gtest.h>

#include "SchemaObjectsKit.h"
#include "Structure/Tables/View.h"

namespace brik::schematest {
namespace {

smart_ptr<View> NewView(const SchemaDb& s, const char* name, const String& text, bool temporary = false) {
    smart_ptr<View> view(new View(s.db.get(), 3, String(name), text, nullptr, nullptr, temporary));
    s.imp()->RegisterView(view.get());
    return view;
}

}  // namespace

TEST(View, DefinitionIsKeptInItsCreateForm) {
    const struct {
        const char16_t* given;
        const char16_t* kept;
    } cases[] = {
        {u"alter view v as select 1", u"CREATE view v as select 1"},
        {u"ALTER\t\n VIEW v as select 1", u"CREATE\t\n VIEW v as select 1"},
        {u"x\nAlter View v", u"x\nCREATE View v"},
        {u"realter view v", u"realter view v"},
        {u"alterview v", u"alterview v"},
        {u"alter\rview v", u"alter\rview v"},
        {u"alter table t", u"alter table t"},
        {u"create view v as select 'alter view'", u"create view v as select 'alter view'"},
        {u"alter", u"alter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::u16string(c.given).size());
        EXPECT_EQ(U(ViewTextInCreateForm(String(c.given))), c.kept);
    }
    SchemaDb s;
    smart_ptr<View> view = NewView(s, "v", String("alter view v as select 1"));
    EXPECT_EQ(U(view->get_Text()), u"CREATE view v as select 1");
    view->put_Text(String("alter view v as select 2"));
    EXPECT_EQ(U(view->get_Text()), u"CREATE view v as select 2");
}

TEST(View, OnlyOneInsteadOfTriggerPerEvent) {
    SchemaDb s;
    smart_ptr<View> view = NewView(s, "v", String("create view v as select 1"));
    smart_ptr<TestTrigger> before(new TestTrigger(s.db.get(), 1, String("b"), kBefore, kOnInsert));
    EXPECT_EQ(CodeOf([&] { view->CheckTrigger(before.get()); }), 0x91504u);
    EXPECT_EQ(ParamOf([&] { view->CheckTrigger(before.get()); }, 2), u"Before");

    smart_ptr<TestTrigger> update(new TestTrigger(s.db.get(), 2, String("u"), kInsteadOf, kOnUpdate));
    view->CheckTrigger(update.get());
    view->AddTrigger(update.get());
    EXPECT_EQ(view->get_Trigger(kOnUpdate).get(), update.get());
    EXPECT_EQ(update->get_ConsumerCount(), 1u);

    smart_ptr<TestTrigger> both(new TestTrigger(s.db.get(), 3, String("iu"), kInsteadOf, kOnInsert | kOnUpdate));
    EXPECT_EQ(CodeOf([&] { view->CheckTrigger(both.get()); }), 0x91506u);
    EXPECT_EQ(ParamOf([&] { view->CheckTrigger(both.get()); }, 2), u"UpdateInsteadOf");
    EXPECT_EQ(ParamOf([&] { view->CheckTrigger(both.get()); }, 3), u"v");
    smart_ptr<TestTrigger> ddl(new TestTrigger(s.db.get(), 4, String("d"), kInsteadOf, kOnDelete | kOnDDL_Drop));
    EXPECT_EQ(CodeOf([&] { view->CheckTrigger(ddl.get()); }), 0x91505u);

    EXPECT_FALSE(view->get_Trigger(3));
    EXPECT_FALSE(view->get_Trigger(kOnInsert));
    EXPECT_EQ(view->get_TriggerCount(), 1u);
    view->RemoveTrigger(update.get());
    EXPECT_EQ(view->get_TriggerCount(), 0u);
    EXPECT_EQ(update->get_ConsumerCount(), 0u);
    view->CheckTrigger(both.get());
}

TEST(View, StoredRowRoundTripsAndTemporaryViewsWriteNothing) {
    SchemaDb s;
    const u32 rowsBefore = s.schema->get_RowCount();
    smart_ptr<View> temporary = NewView(s, "t", String("create view t as select 1"), true);
    temporary->Store(false, true);
    temporary->SaveSchemaItem();
    EXPECT_EQ(s.schema->get_RowCount(), rowsBefore);
    EXPECT_EQ(temporary->get_ItemID(), 0u);

    String longText("create view v as select ");
    while (longText.length() < 600) longText += "1 + ";
    longText += "1";
    smart_ptr<View> view = NewView(s, "v", longText);
    view->Store(false, true);
    ASSERT_NE(view->get_ItemID(), 0u);
    EXPECT_TRUE(s.schema->IsTextValue(view->get_ItemID(), kPropViewText));
    view->put_Name(String("w"));
    smart_ptr<View> loaded(new View(s.db.get(), 0, String(), String(), nullptr, nullptr, false));
    loaded->put_ItemID(view->get_ItemID());
    loaded->LoadSchemaItem();
    EXPECT_EQ(loaded->get_ID(), 3u);
    EXPECT_EQ(U(loaded->get_Name()), u"w");
    EXPECT_EQ(loaded->get_Text(), longText);
}

TEST(View, RenameFollowsTheCaseRuleAndTheNameIndex) {
    SchemaDb s;
    smart_ptr<View> view = NewView(s, "v", String("create view v as select 1"));
    smart_ptr<View> other = NewView(s, "other", String("create view other as select 1"));
    view->Store(false, true);
    const u64 changes = s.schema->get_ChangeCount();
    view->put_Name(String("V"));
    EXPECT_EQ(U(view->get_Name()), u"v");
    EXPECT_EQ(s.schema->get_ChangeCount(), changes);
    EXPECT_EQ(CodeOf([&] { view->put_Name(String("OTHER")); }), 0x88502u);
    view->put_Name(String("renamed"));
    EXPECT_EQ(s.db->get_View(String("renamed")).get(), view.get());
    EXPECT_FALSE(s.db->get_View(String("v")));
    EXPECT_EQ(s.schema->GetStringProperty(view.get(), kPropViewName, nullptr), String("renamed"));
    s.schema->put_IsReadOnly(true);
    EXPECT_EQ(CodeOf([&] { view->put_Name(String("again")); }), 0x51503u);
    EXPECT_EQ(CodeOf([&] { view->put_Text(String("create view x as select 2")); }), 0x51503u);
    EXPECT_EQ(U(view->get_Name()), u"renamed");
}

}  // namespace brik::schematest
