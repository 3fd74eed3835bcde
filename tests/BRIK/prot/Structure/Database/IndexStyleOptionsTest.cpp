// Index styles in the schema: renaming, the word options and loading them back.
#include <gtest/gtest.h>

#include "MemorySchema.h"
#include "SchemaKit.h"
#include "Structure/Database/IndexStyle.h"

namespace brik::dbtest {

namespace {

struct StyleFixture {
    StyleFixture() : db(CreateDatabase(kStorage_Default, false)), schema(new test::MemorySchema()) {
        schema->Open();
        Imp(db)->put_Schema(schema);
    }
    // A style bound to the database's schema side, stored when persistent.
    smart_ptr<IndexStyle> Make(const char* name, bool temporary) {
        smart_ptr<IndexStyle> style(new IndexStyle(db.get(), String(name), temporary, temporary ? 0u : 3u));
        style->Store(false, false);
        return style;
    }
    String StringAt(IndexStyle* style, i32 property) {
        return schema->GetStringProperty(style->get_ItemID(), property, nullptr);
    }
    u32 IntAt(IndexStyle* style, i32 property) { return schema->GetIntProperty(style->get_ItemID(), property, nullptr); }

    smart_ptr<I_Database> db;
    smart_ptr<test::MemorySchema> schema;
};

}  // namespace

TEST(IndexStyleOptions, PersistentStylesWriteTheirRenameTemporaryOnesNothing) {
    StyleFixture f;
    smart_ptr<IndexStyle> style = f.Make("words", false);
    ASSERT_NE(style->get_ItemID(), 0u);
    EXPECT_EQ(f.IntAt(style.get(), kPropIndexStyleID), 3u);
    style->put_Name(String("words2"));
    EXPECT_EQ(U(style->get_Name()), u"words2");
    EXPECT_EQ(f.StringAt(style.get(), kPropIndexStyleName), String("words2"));

    smart_ptr<IndexStyle> temp = f.Make("scratch", true);
    EXPECT_EQ(temp->get_ItemID(), 0u);
    const u32 items = f.schema->get_RowCount();
    temp->put_Name(String("scratch2"));
    temp->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(3)));
    EXPECT_EQ(U(temp->get_Name()), u"scratch2");
    EXPECT_EQ(f.schema->get_RowCount(), items);
}

TEST(IndexStyleOptions, ReadOnlyDatabaseKeepsThePersistentName) {
    StyleFixture f;
    smart_ptr<IndexStyle> style = f.Make("keep", false);
    f.schema->put_IsReadOnly(true);
    EXPECT_EQ(CodeOf([&] { style->put_Name(String("other")); }), 0x51503u);
    EXPECT_EQ(U(style->get_Name()), u"keep");
    // A temporary style is not stored: it may change.
    smart_ptr<IndexStyle> temp(new IndexStyle(f.db.get(), String("t"), true, 0));
    temp->put_Name(String("t2"));
    EXPECT_EQ(U(temp->get_Name()), u"t2");
}

TEST(IndexStyleOptions, OptionsAreWrittenWholeAndLoadedBack) {
    StyleFixture f;
    smart_ptr<IndexStyle> style = f.Make("opts", false);
    style->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(2)));
    style->Add(smart_ptr<I_Property>(new Prop_IgnoreWords(String("a the of"))));
    EXPECT_EQ(f.IntAt(style.get(), kPropIndexStyleIgnoreLength), 2u);
    EXPECT_EQ(f.StringAt(style.get(), kPropIndexStyleIgnoreWords), String("a the of"));
    style->Remove(String("IgnoreWords"));
    bool found = false;
    EXPECT_EQ(f.schema->GetStringProperty(style->get_ItemID(), kPropIndexStyleIgnoreWords, &found), String(""));
    EXPECT_TRUE(found);
    EXPECT_EQ(f.IntAt(style.get(), kPropIndexStyleIgnoreLength), 2u);

    smart_ptr<IndexStyle> loaded(new IndexStyle(f.db.get(), String("opts"), false, 0));
    loaded->put_ItemID(style->get_ItemID());
    loaded->LoadSchemaItem();
    EXPECT_EQ(loaded->get_ID(), 3u);
    ASSERT_TRUE(loaded->get_Property(u"IgnoreLength"));
    EXPECT_EQ(loaded->get_Property(u"IgnoreLength")->get_Long(), 2);
    EXPECT_FALSE(loaded->get_Property(u"IgnoreWords"));

    style->Clear();
    EXPECT_EQ(f.IntAt(style.get(), kPropIndexStyleIgnoreLength), 0u);
    smart_ptr<IndexStyle> bare(new IndexStyle(f.db.get(), String("opts"), false, 0));
    bare->put_ItemID(style->get_ItemID());
    bare->LoadSchemaItem();
    EXPECT_EQ(bare->get_Count(), 0u);
}

}  // namespace brik::dbtest
