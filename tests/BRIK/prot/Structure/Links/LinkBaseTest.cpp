// The link base: name, actions, refusals, read-only state, triggers and schema rows.
#include <gtest/gtest.h>

#include "LinkTestKit.h"
#include "MemorySchema.h"
#include "Start/KernelStart.h"
#include "Streams/Streams.h"
#include "Files/Location.h"
#include "ScratchFolder.h"
#include <fstream>
#include <sstream>
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Interfaces/I_View.h"

namespace brik::linktest {

class LinkKernel : public ::testing::Environment {
  public:
    void SetUp() override { ZeloraInit(1048576); }
    void TearDown() override { ZeloraShutDown(); }
};
[[maybe_unused]] ::testing::Environment* const kLinkKernel = ::testing::AddGlobalTestEnvironment(new LinkKernel);

// Records which properties were written, in order.
class RecordingSchema : public test::MemorySchema {
  public:
    // The store's own forms call each other: only the outermost call is a write.
    void PutIntProperty(I_SchemaStorable* o, i32 p, i32 v, bool c) override {
        if (mDepth++ == 0) mWrites.push_back(p);
        test::MemorySchema::PutIntProperty(o, p, v, c);
        --mDepth;
    }
    void PutStringProperty(I_SchemaStorable* o, i32 p, const String& v, bool c) override {
        if (mDepth++ == 0) mWrites.push_back(p);
        test::MemorySchema::PutStringProperty(o, p, v, c);
        --mDepth;
    }
    int mDepth = 0;
    using test::MemorySchema::PutIntProperty;
    using test::MemorySchema::PutStringProperty;
    std::vector<i32> mWrites;
};

Database_imp* Imp(const smart_ptr<I_Database>& db) { return dynamic_cast<Database_imp*>(db.get()); }

u32 CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

std::u16string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (xException& e) {
        return e.get_ErrorString().c_str();
    }
    return u"";
}

// A database with one table "T" and one link on it attached to an open schema store.
struct LinkFixture : ::testing::Test {
    void SetUp() override {
        db = CreateDatabase(kStorage_RAM, false);
        table = smart_ptr<TestTable>(new TestTable("T", 7, 5));
        link = smart_ptr<TestLink>(new TestLink(db.get(), "L", table.get(), table.get()));
        schema = smart_ptr<RecordingSchema>(new RecordingSchema());
        schema->Open();
        link->put_Schema(schema);
        link->Store(false, false);
        schema->mWrites.clear();
    }
    smart_ptr<I_Database> db;
    smart_ptr<TestTable> table;
    smart_ptr<TestLink> link;
    smart_ptr<RecordingSchema> schema;
};

TEST_F(LinkFixture, NameRuleTakes128UnitsAndRefusesBadFirstCharacters) {
    const std::u16string max(128, u'n');
    struct Case {
        std::u16string name;
        bool accepted;
    } cases[] = {{max, true}, {max + u"n", false}, {u"", false}, {u"-a", false}, {u" a", false},
                 {u"_a", true}, {u"9a", true}, {u"b c-d", true}};
    for (const Case& c : cases) {
        const String before = link->get_LinkName();
        const u32 code = CodeOf([&] { link->put_LinkName(String(c.name.c_str())); });
        if (c.accepted) {
            EXPECT_EQ(code, 0u) << c.name.size();
            EXPECT_EQ(std::u16string(link->get_LinkName().c_str()), c.name);
        } else {
            EXPECT_EQ(code, ERR_LINK_BAD_NAME) << c.name.size();
            EXPECT_EQ(link->get_LinkName(), before);
        }
    }
    EXPECT_EQ(MessageOf([&] { link->put_LinkName(String(u"-a")); }), u"Error in link name \"-a\".");
}

TEST_F(LinkFixture, SameNameUnderCaseRuleWritesNothing) {
    const u64 changes = schema->get_ChangeCount();
    link->put_LinkName(String(u"l"));  // the database compares names without case
    EXPECT_EQ(link->get_LinkName(), String(u"L"));
    EXPECT_TRUE(schema->mWrites.empty());
    EXPECT_EQ(schema->get_ChangeCount(), changes);
}

TEST_F(LinkFixture, RenameWritesRowOneHundredOne) {
    link->put_LinkName(String(u"Parents"));
    EXPECT_EQ(schema->mWrites, std::vector<i32>{link_prop::kName});
    EXPECT_EQ(schema->GetStringProperty(link.get(), link_prop::kName, nullptr), String(u"Parents"));
}

TEST(LinkBase, NameOfATableIsRefusedAndTheOldNameKept) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    smart_ptr<TestTable> t(new TestTable("Persons", 3, 1));
    Imp(db)->get_TablesRef()->AddItem(t.get());
    Imp(db)->AddTableName(t.get());
    smart_ptr<TestLink> link(new TestLink(db.get(), "L", t.get(), t.get()));
    EXPECT_EQ(CodeOf([&] { link->put_LinkName(String(u"Persons")); }), ERR_LINK_NAME_NOT_UNIQUE);
    EXPECT_EQ(link->get_LinkName(), String(u"L"));
}

TEST(LinkBase, TemporaryRenameOnlyCountsAChange) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    smart_ptr<TestTable> t(new TestTable("T", 3, 1));
    smart_ptr<TestLink> link(new TestLink(db.get(), "L", t.get(), t.get(), true));
    smart_ptr<test::MemorySchema> schema(new test::MemorySchema());
    schema->Open();
    link->put_Schema(schema);
    const u32 rows = schema->get_RowCount();
    const u64 changes = schema->get_ChangeCount();
    link->put_LinkName(String(u"M"));
    EXPECT_EQ(schema->get_RowCount(), rows);
    EXPECT_EQ(schema->get_ChangeCount(), changes + 1);
}

TEST_F(LinkFixture, ReadOnlyStoreRefusesEveryChangeFirst) {
    schema->put_IsReadOnly(true);
    // Even a bad value reports the read-only store: the guard comes first.
    EXPECT_EQ(CodeOf([&] { link->put_LinkName(String(u"-bad")); }), ERR_DB_READ_ONLY);
    EXPECT_EQ(CodeOf([&] { link->put_OnDelete(static_cast<EOnDeletion>(0)); }), ERR_DB_READ_ONLY);
    EXPECT_EQ(CodeOf([&] { link->put_OnUpdate(kOnUpdate_Cascade); }), ERR_DB_READ_ONLY);
    EXPECT_EQ(link->get_LinkName(), String(u"L"));
    EXPECT_EQ(link->get_OnUpdate(), kOnUpdate_SetNull);
}

TEST_F(LinkFixture, ActionsTakeOneToFour) {
    for (u32 v = 0; v <= 5; ++v) {
        const bool good = v >= 1 && v <= 4;
        EXPECT_EQ(CodeOf([&] { link->put_OnDelete(static_cast<EOnDeletion>(v)); }),
                  good ? 0u : ERR_LINK_WRONG_ON_DELETE_FLAG) << v;
        EXPECT_EQ(CodeOf([&] { link->put_OnUpdate(static_cast<EOnUpdate>(v)); }),
                  good ? 0u : ERR_LINK_WRONG_ON_UPDATE_FLAG) << v;
    }
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Default);
    EXPECT_EQ(schema->GetIntProperty(link.get(), link_prop::kDeletionControl, nullptr), 4u);
    EXPECT_EQ(MessageOf([&] { link->put_OnUpdate(static_cast<EOnUpdate>(5)); }),
              u"Link \"L\" - wrong OnUpdate behavior.");
}

TEST_F(LinkFixture, StoreWritesTheFiveRowsInOrder) {
    link->StoreToSchema();
    EXPECT_EQ(schema->mWrites, (std::vector<i32>{102, 101, 103, 112, 113}));
}

TEST_F(LinkFixture, LoadOfAStaticLinkChecksTheKind) {
    schema->PutIntProperty(link.get(), link_prop::kLinkType, static_cast<i32>(kRdbLink), true);
    schema->PutIntProperty(link.get(), link_prop::kLinkID, 42, true);
    EXPECT_EQ(MessageOf([&] { link->LoadFromSchema(); }), u"Link \"L\" - wrong type \"3\".");
    link->put_InheritedState(false);  // not static: the kind is not read
    link->LoadFromSchema();
    EXPECT_EQ(link->get_ID(), 42u);
}

TEST(LinkBase, StoredDescriptionIsCheckedOwnerThenTablesThenActions) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM, false);
    smart_ptr<TestTable> a(new TestTable("A", 1, 1)), b(new TestTable("B", 2, 1));
    for (TestTable* t : {a.get(), b.get()}) {
        Imp(db)->get_TablesRef()->AddItem(t);
        Imp(db)->AddTableName(t);
    }
    struct Case {
        u32 owner, left, right, onDelete, onUpdate, code;
    } cases[] = {
        {2, 1, 2, 9, 9, ERR_LINK_WRONG_OWNER},
        {0, 2, 2, 9, 9, ERR_LINK_WRONG_TABLE},
        {0, 1, 1, 9, 9, ERR_LINK_WRONG_TABLE},
        {0, 1, 2, 9, 9, ERR_LINK_WRONG_ON_DELETE_FLAG},
        {0, 1, 2, 1, 9, ERR_LINK_WRONG_ON_UPDATE_FLAG},
        {1, 1, 2, 1, 1, 0},
    };
    for (const Case& c : cases) {
        smart_ptr<TestLink> link(new TestLink(db.get(), "L", a.get(), b.get()));
        link->put_Owner(a);
        smart_ptr<test::MemorySchema> schema(new test::MemorySchema());
        schema->Open();
        link->put_Schema(schema);
        link->Store(false, false);
        const i32 rows[] = {link_prop::kLinkOwner, link_prop::kLeftTable, link_prop::kRightTable,
                            link_prop::kDeletionControl, link_prop::kUpdateControl};
        const u32 values[] = {c.owner, c.left, c.right, c.onDelete, c.onUpdate};
        for (int i = 0; i < 5; ++i) schema->PutIntProperty(link.get(), rows[i], static_cast<i32>(values[i]), true);
        EXPECT_EQ(CodeOf([&] { link->CheckStoredDescription(); }), c.code) << c.owner << c.left << c.right;
    }
}

TEST_F(LinkFixture, FixedRefusals) {
    EXPECT_EQ(MessageOf([&] { link->put_IsReadOnly(true); }),
              u"\"Read-only access for particular link\" is not supported.");
    EXPECT_EQ(MessageOf([&] { link->CreateKeyValue(String(u"k"), 0); }),
              u"\"KeyValue_ForLink for not-Binary link\" is not supported.");
    EXPECT_EQ(CodeOf([&] { link->DropKeyValue(nullptr); }), 0xA000u);
    EXPECT_EQ(link->get_KeyValueCount(), 0u);
    smart_ptr<TestLink> orphan(new TestLink(nullptr, "O", table.get(), table.get()));
    EXPECT_EQ(MessageOf([&] { orphan->get_IsReadOnly(); }),
              u"\"get_IsReadOnly() for not-inited link\" is not supported.");
    EXPECT_FALSE(link->get_IsReadOnly());
    table->Storage().put_IsReadOnly(true);
    EXPECT_TRUE(link->get_IsReadOnly());
}

class TestTrigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(TestTrigger)

  public:
    TestTrigger(u16 events, u16 time) : mEvents(events), mTime(time) {}
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return mEvents; }
    u16 get_ActionTime() const override { return mTime; }
    bool get_ForEachRow() const override { return true; }
    u16 get_SubjectKind() const override { return kTriggerOnLink; }
    smart_ptr<I_Table> get_SubjectTable() const override { return nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return nullptr; }
    String mName;
    u16 mEvents, mTime;
};

TEST_F(LinkFixture, TriggersFillTheSlotsOfTheirTimeAndEvents) {
    smart_ptr<TestTrigger> before(new TestTrigger(kOnLink | kOnUnLink, kBefore));
    smart_ptr<TestTrigger> after(new TestTrigger(kOnUnLink, kAfter));
    smart_ptr<TestTrigger> instead(new TestTrigger(kOnLink, kInsteadOf));
    link->RegisterTrigger(before.get());
    link->RegisterTrigger(after.get());
    link->RegisterTrigger(instead.get());
    EXPECT_EQ(link->get_BeforeLinkTrigger(), before.get());
    EXPECT_EQ(link->get_BeforeUnlinkTrigger(), before.get());
    EXPECT_EQ(link->get_AfterLinkTrigger(), nullptr);
    EXPECT_EQ(link->get_AfterUnlinkTrigger(), after.get());
    EXPECT_EQ(link->mAdded.size(), 3u);
    link->RemoveTrigger(before.get());
    EXPECT_EQ(link->get_BeforeLinkTrigger(), nullptr);
    EXPECT_EQ(link->get_BeforeUnlinkTrigger(), nullptr);
    EXPECT_EQ(link->get_AfterUnlinkTrigger(), after.get());
    EXPECT_EQ(link->mRemoved, std::vector<I_Trigger*>{before.get()});
}

TEST_F(LinkFixture, RenameOfARegisteredLinkMovesItInTheDatabaseMap) {
    smart_ptr<TestLink> reg(new TestLink(db.get(), "R", table.get(), table.get()));
    smart_ptr<TestLink> kept(new TestLink(db.get(), "Kept", table.get(), table.get(), false, true));
    Imp(db)->RegisterLink(kept.get());
    kept->put_LinkName(String(u"Moved"));
    WarningsModeSaver quiet(0);
    EXPECT_EQ(db->get_Link(String(u"Moved")).get(), static_cast<I_Link*>(kept.get()));
    EXPECT_EQ(db->get_Link(String(u"Kept")).get(), nullptr);
    EXPECT_EQ(CodeOf([&] { reg->put_LinkName(String(u"Moved")); }), ERR_LINK_NAME_NOT_UNIQUE);
    Imp(db)->UnregisterLink(kept.get());
}

TEST_F(LinkFixture, DiagnoseReportsTheLinkByNameAtLowAndAbove) {
    for (EVerboseLevel level : {kVerbose_None, kVerbose_Low}) {
        String text;
        smart_ptr<I_OStream> stream(static_cast<I_OStream*>(new String_Stream(&text)));
        EXPECT_TRUE(link->Diagnose(stream.get(), level));
        const std::u16string report(text.isEmpty() ? u"" : text.c_str());
        EXPECT_EQ(report.find(u"Link: L") != std::u16string::npos, level == kVerbose_Low) << level;
    }
    EXPECT_TRUE(link->Diagnose(nullptr, kVerbose_High));
}

TEST_F(LinkFixture, DiagnoseIntoAFileAndWithoutOne) {
    test::ScratchFolder folder("zlinkdiag");
    const std::string path = folder / "report.txt";
    EXPECT_TRUE(link->Diagnose(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())), kVerbose_Normal));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The text file may hold UTF-16 units: compare the characters only.
    std::string chars = text.str();
    chars.erase(std::remove(chars.begin(), chars.end(), '\0'), chars.end());
    EXPECT_NE(chars.find("Link: L"), std::string::npos) << chars;
    EXPECT_TRUE(link->Diagnose(smart_ptr<I_Location>(), kVerbose_Normal));
}

TEST_F(LinkFixture, ClosedDatabaseIsReportedByItsFile) {
    EXPECT_EQ(CodeOf([&] { link->CheckDatabaseIsOpen(); }), ERR_OS_FILE_NOT_OPEN);
}

}  // namespace brik::linktest
