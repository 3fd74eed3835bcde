// The key-value stores and links a table holds, its renaming, kind answers and index figures.
#include <gtest/gtest.h>

#include "Resources/MessageTexts.h"
#include "Services/Notifications/Notifications.h"
#include "TableWritesKit.h"

namespace brik::test::writes {

class KeyValuesTest : public WritesTest {
  protected:
    void SetUp() override {
        WritesTest::SetUp();
        rules = std::make_unique<RecordingRules>(journal);
        rules->keyValueMaker = [this](u32 id, const String& name) {
            smart_ptr<TestKeyValue> kv(new TestKeyValue(journal, id, name, kind));
            kv->failCreate = failCreate;
            return smart_ptr<I_KeyValue>(kv.get());
        };
    }
    void TearDown() override {
        rules = nullptr;
        WritesTest::TearDown();
    }
    u32 CodeOf(const String& name, u32 flags = 0) {
        try {
            table->CreateKeyValue(name, flags);
        } catch (xException& e) {
            return e.get_ErrorCode();
        }
        return 0;
    }

    std::unique_ptr<RecordingRules> rules;
    u32 kind = 4;
    bool failCreate = false;
};

TEST_F(KeyValuesTest, NamesAreCheckedAndUniqueWithoutCase) {
    const struct {
        std::string name;
        u32 code;
    } cases[] = {{std::string(129, 'k'), 0x69501}, {std::string(128, 'k'), 0}, {"-a", 0x69501},
                 {"", 0x69501},                   {"_a", 0},                     {"1a", 0}};
    for (const auto& c : cases) EXPECT_EQ(CodeOf(String(c.name.c_str())), c.code) << c.name;
    WarningsCapture warnings;
    EXPECT_EQ(CodeOf(String("Kv")), 0u);
    EXPECT_EQ(CodeOf(String("kv")), 0x69506u);
    EXPECT_TRUE(warnings.Lines().empty());
    EXPECT_EQ(table->get_KeyValueCount(), 4u);
}

TEST_F(KeyValuesTest, SubscribersHearOfKeyValuesMadeAndDropped) {
    smart_ptr<NotificationQueue> queue = GetLocalNotificationQueue();
    while (queue->GetNotification()) {
    }
    // Nobody listening: nothing is queued.
    smart_ptr<I_KeyValue> quiet = table->CreateKeyValue(String("quiet"), 0);
    EXPECT_EQ(queue->get_Count(), 0u);

    smart_ptr<NotificationCenter> centre = GetNotificationCenterEx();
    centre->Subscribe(String("schemaChanges"));
    smart_ptr<I_KeyValue> kv = table->CreateKeyValue(String("Kv"), 0);
    // A refused store announces nothing.
    EXPECT_EQ(CodeOf(String("kv")), 0x69506u);
    table->DropKeyValue(kv);
    centre->UnSubscribe(String("schemaChanges"));

    std::vector<std::u16string> texts;
    while (smart_ptr<Notification> n = queue->GetNotification()) texts.push_back(n->mMessage.c_str());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], CreateMessage(kCreateActionType, kKeyValueObjectType, String("Kv")).c_str());
    EXPECT_EQ(texts[1], CreateMessage(kDeleteActionType, kKeyValueObjectType, String("Kv")).c_str());
}

TEST_F(KeyValuesTest, IdsCountUpFromOneAndTemporaryOnesDown) {
    smart_ptr<I_KeyValue> first = table->CreateKeyValue(String("p1"), 0);
    EXPECT_EQ(first->get_ID(), 1u);
    EXPECT_EQ(table->CreateKeyValue(String("p2"), 2)->get_ID(), 2u);
    // A table in memory makes its stores in memory.
    EXPECT_EQ(journal[0], "make kv p1 1 memory");
    // Persistent tables take no temporary stores; temporary tables only those.
    EXPECT_THROW(table->CreateKeyValue(String("t"), 4), xFeatureError);
    smart_ptr<Table> tmp = MakeMemoryTable(db.get(), "tmp", 0x80000004u, kTblTemporary);
    EXPECT_EQ(tmp->CreateKeyValue(String("t1"), 4)->get_ID(), 0xFFFFFFFFu);
    EXPECT_EQ(tmp->CreateKeyValue(String("t2"), 4)->get_ID(), 0xFFFFFFFEu);
    try {
        tmp->CreateKeyValue(String("p"), 0);
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(MessageOf(e), "\"Create persistent KeyValue for tmp table\" is not supported.");
    }
    EXPECT_EQ(table->GetKeyValueByID(2)->get_Name().compare(String("p2")), 0);
    EXPECT_EQ(table->get_KeyValue(String("P1")).get(), first.get());
}

TEST_F(KeyValuesTest, PersistentIdsRunOutWithoutHandingOutZero) {
    for (u32 i = 1; i < 0xFFFF; ++i) ASSERT_EQ(table->GetNextKeyValueID(false), i);
    EXPECT_EQ(table->GetNextKeyValueID(false), 0u);
    const u32 before = table->get_KeyValueCount();
    EXPECT_THROW(table->CreateKeyValue(String("late"), 0), xFeatureError);
    EXPECT_EQ(table->get_KeyValueCount(), before);
}

TEST_F(KeyValuesTest, AFailedCreateLeavesNothingListed) {
    failCreate = true;
    EXPECT_THROW(table->CreateKeyValue(String("kv"), 0), xFeatureError);
    EXPECT_EQ(table->get_KeyValueCount(), 0u);
    EXPECT_EQ(journal.back(), "kv kv throw out");
    failCreate = false;
    // The id was not spent.
    EXPECT_EQ(table->CreateKeyValue(String("kv"), 0)->get_ID(), 1u);
}

TEST_F(KeyValuesTest, DropsAreRefusedByKind) {
    const struct {
        u32 kind;
        const char* text;
    } refused[] = {{5, "Drop KeyValue_ForLink"},
                   {1, "Drop KeyValue_ForDatabase"},
                   {3, "Drop KeyValue_ForTables"},
                   {2, "Drop KeyValue_ForDatabase_WithKey"}};
    for (const auto& r : refused) {
        smart_ptr<TestKeyValue> kv(new TestKeyValue(journal, 9, String("x"), r.kind));
        try {
            table->DropKeyValue(smart_ptr<I_KeyValue>(kv.get()));
            FAIL() << r.kind;
        } catch (xException& e) {
            EXPECT_EQ(MessageOf(e), "\"" + std::string(r.text) + "\" is not supported.");
        }
    }
    smart_ptr<I_KeyValue> mine = table->CreateKeyValue(String("mine"), 0);
    table->CreateKeyValue(String("other"), 0);
    table->DropKeyValue(mine);
    EXPECT_EQ(table->get_KeyValueCount(), 1u);
    EXPECT_EQ(journal.back(), "kv mine throw out");
    table->DropAllKeyValues();
    EXPECT_EQ(table->get_KeyValueCount(), 0u);
    EXPECT_EQ(table->get_Statistics().Get(13), 2);
    EXPECT_EQ(table->get_Statistics().Get(14), 2);
}

TEST_F(KeyValuesTest, LookupsThatMissWarn) {
    WarningsCapture warnings;
    EXPECT_FALSE(table->get_KeyValueAt(0));
    EXPECT_FALSE(table->get_KeyValue(String("none")));
    EXPECT_FALSE(table->GetKeyValueByID(3));
    EXPECT_EQ(warnings.Lines(), (std::vector<std::string>{"Get KeyValue : No KeyValue at 0 in table t.",
                                                          "Get KeyValue : No KeyValue with name none in table t.",
                                                          "GetKeyValueByID() : No KeyValue with ID 3 in table t."}));
}

TEST_F(WritesTest, LinksRegisterOnlyOnTheirOwnTables) {
    smart_ptr<Table> other = MakeMemoryTable(db.get(), "o", 4);
    smart_ptr<Table> third = MakeMemoryTable(db.get(), "p", 5);
    smart_ptr<TestLink> foreign(new TestLink(journal, "L", other.get(), third.get()));
    try {
        table->RegisterLink(foreign.get());
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x81505u);
        EXPECT_EQ(MessageOf(e), "The table \"t\" is not used in link \"L\".");
    }
    smart_ptr<TestLink> mine(new TestLink(journal, "M", other.get(), table.get()));
    table->RegisterLink(mine.get());
    table->RegisterLink(mine.get());
    EXPECT_EQ(table->get_LinkCount(), 1u);
    EXPECT_EQ(table->get_Link(String("m")).get(), mine.get());
    EXPECT_EQ(table->get_Link(u16(1)).get(), mine.get());
    EXPECT_FALSE(table->get_Link(u16(2)));
    table->RegisterLinkName(mine.get(), String("N"));
    EXPECT_FALSE(table->get_Link(String("M")));
    EXPECT_EQ(table->get_Link(String("N")).get(), mine.get());
}

TEST_F(WritesTest, UnregisteringAnRdbLinkTakesItsConstraint) {
    RecordingRules rules(journal);
    smart_ptr<TestLink> rdb(new TestLink(journal, "FK", table.get(), table.get(), kRdbLink));
    smart_ptr<TestLink> bin(new TestLink(journal, "B", table.get(), table.get(), kBinaryLink));
    table->RegisterLink(rdb.get());
    table->RegisterLink(bin.get());
    AddConstraint("fk", 3, {&A()});
    AddConstraint("ck", 2, {&B()});
    table->UnRegisterLink(rdb.get());
    EXPECT_FALSE(table->get_Constraint(String("FK")));
    EXPECT_TRUE(table->get_Constraint(String("ck")));
    EXPECT_EQ(table->get_LinkCount(), 1u);
    EXPECT_FALSE(table->get_Link(String("FK")));
    // The database drops the links of a dropped table; it keeps no constraint of a binary link.
    table->UnRegisterAllLinks();
    EXPECT_EQ(db->dropped, (std::vector<std::string>{"B"}));
    EXPECT_TRUE(table->get_Constraint(String("ck")));
}

TEST_F(WritesTest, RenamingChecksTheNameAndTheOtherNames) {
    const struct {
        std::string name;
        u32 code;
    } cases[] = {{std::string(129, 'n'), 0x70502}, {"-x", 0x70502}, {"", 0x70502}, {"_x", 0}};
    for (const auto& c : cases) {
        u32 code = 0;
        try {
            table->put_Name(String(c.name.c_str()));
        } catch (xException& e) {
            code = e.get_ErrorCode();
        }
        EXPECT_EQ(code, c.code) << c.name;
    }
    EXPECT_EQ(Utf8(table->get_Name()), "_x");
    table->put_Name(String("Person"));
    table->put_Name(String("PERSON"));
    EXPECT_EQ(Utf8(table->get_Name()), "Person");

    smart_ptr<TestLink> link(new TestLink(journal, "Owns", table.get(), table.get()));
    db->links.push_back(link.get());
    try {
        table->put_Name(String("owns"));
        FAIL();
    } catch (xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x70506u);
    }
    EXPECT_EQ(Utf8(table->get_Name()), "Person");
}

TEST_F(WritesTest, KindAnswersAndIndexFigures) {
    EXPECT_FALSE(table->get_IsTemporary());
    EXPECT_FALSE(table->get_IsSystem());
    smart_ptr<Table> bare(new Table(db.get(), String("bare"), 0x80000009u, kTblTemporary, kTableStorage_RAM, 0));
    EXPECT_EQ(bare->get_TableStorage(), nullptr);
    EXPECT_TRUE(bare->get_IsTemporary());
    smart_ptr<Table> bare2(new Table(db.get(), String("bare2"), 9, kTblTemporary, kTableStorage_RAM, 0));
    EXPECT_FALSE(bare2->get_IsTemporary());

    EXPECT_EQ(table->get_IndexedFieldCount(), 0u);
    EXPECT_EQ(table->get_IndexesSize(), 0u);
    for (i32 i = 0; i < 50; ++i) Add(i, i);
    A().SetIndexedFlag(true);
    EXPECT_EQ(table->get_IndexedFieldCount(), 1u);
    const u64 one = table->get_IndexesSize();
    EXPECT_GT(one, 0u);
    B().SetUniqueFlag(true);
    EXPECT_EQ(table->get_IndexedFieldCount(), 2u);
    EXPECT_GT(table->get_IndexesSize(), one);
}

}  // namespace brik::test::writes
