#include <gtest/gtest.h>

#include <string>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Services/Utilities/DumpSortOrder.h"
#include "Services/Utilities/RunTimeStamp.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Services/Utilities/TriggerTexts.h"

namespace brik {
namespace {

std::u16string U(const String& s) { return s.c_str() ? std::u16string(s.c_str()) : std::u16string(); }

struct NamedTable : public I_Table {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(NamedTable)
  public:
    explicit NamedTable(const char16_t* name) : mName(name) {}
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override { return nullptr; }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }
    const String& get_Name() const override { return mName; }
    String mName;
};

struct NamedView : public I_View {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(NamedView)
  public:
    const String& get_Name() const override { return mName; }
    String mName{u"v_orders"};
};

struct NamedLink : public I_Link {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(NamedLink)
  public:
    const String& get_LinkName() const override { return mName; }
    String mName{u"l_owner"};
};

struct NamedDatabase : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(NamedDatabase)
  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }
    String get_Name() const override { return String(u"sales.zdb"); }
};

struct FakeTrigger : public I_Trigger {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeTrigger)
  public:
    const String& get_Name() const override { return mName; }
    u16 get_Events() const override { return mEvents; }
    u16 get_ActionTime() const override { return mTime; }
    bool get_ForEachRow() const override { return true; }
    u16 get_SubjectKind() const override { return mKind; }
    smart_ptr<I_Table> get_SubjectTable() const override { return mKind == 1 ? mTable : nullptr; }
    smart_ptr<I_View> get_SubjectView() const override { return mKind == 2 ? mView : nullptr; }
    smart_ptr<I_Database> get_SubjectDatabase() const override { return mKind == 3 ? mDatabase : nullptr; }
    smart_ptr<I_Link> get_SubjectLink() const override { return mKind == 4 ? mLink : nullptr; }

    String mName{u"trg"};
    u16 mEvents = 0;
    u16 mTime = 0;
    u16 mKind = 0;
    smart_ptr<I_Table> mTable{new NamedTable(u"customers")};
    smart_ptr<I_View> mView{new NamedView()};
    smart_ptr<I_Database> mDatabase{new NamedDatabase()};
    smart_ptr<I_Link> mLink{new NamedLink()};
};

TEST(TriggerTexts, RefusedEventNamesTheLowestSharedBit) {
    try {
        CheckTriggerEventsAllowed(0x0005, 0x0004, String(u"t"));
        FAIL() << "no error";
    } catch (const xTriggerError& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x91505u);
        EXPECT_EQ(U(e.get_Param(1)), u"t");
        EXPECT_EQ(U(e.get_Param(2)), u"Update ");
    }
    try {
        CheckTriggerEventsAllowed(0x0F8F, 0x0F88, String(u"t2"));
        FAIL() << "no error";
    } catch (const xTriggerError& e) {
        EXPECT_EQ(U(e.get_Param(2)), u"DB_StartUp ");
    }
    EXPECT_NO_THROW(CheckTriggerEventsAllowed(0x0005, 0x0002, String(u"t")));
    EXPECT_NO_THROW(CheckTriggerEventsAllowed(0, 0xFFFF, String(u"t")));
}

TEST(TriggerTexts, EventNames) {
    const std::pair<u16, std::u16string> cases[] = {
        {0, u"Unknown"},          {0x0001, u"Insert "},   {0x0002, u"Delete "},     {0x0004, u"Update "},
        {0x0008, u"DB_StartUp "}, {0x0010, u"DB_Shutdown "}, {0x0020, u"DB_Logon "}, {0x0040, u"DB_Logoff "},
        {0x0080, u"DDL_Alter "},  {0x0100, u"DDL_Create "}, {0x0200, u"DDL_Drop "},  {0x0400, u"DDL_Grant "},
        {0x0800, u"Link "},       {0x1000, u"UnLink "},   {3, u""},                 {0x2000, u""},
        {0x8000, u""},
    };
    for (const auto& [event, name] : cases) EXPECT_EQ(U(TriggerEventName(event)), name) << event;
}

TEST(TriggerTexts, TextsOfATrigger) {
    smart_ptr<FakeTrigger> trigger(new FakeTrigger());
    trigger->mEvents = 0x1005;
    EXPECT_EQ(U(TriggerEventsText(*trigger)), u"Insert Update UnLink ");
    trigger->mEvents = 0;
    EXPECT_EQ(U(TriggerEventsText(*trigger)), u"");

    const std::u16string timings[] = {u"Unknown", u"Before", u"After", u"Instead of", u""};
    for (u16 t = 0; t < 5; ++t) {
        trigger->mTime = t;
        EXPECT_EQ(U(TriggerTimingText(*trigger)), timings[t]);
    }
    const std::u16string kinds[] = {u"Unknown", u"Table", u"View", u"Database", u"Link", u""};
    const std::u16string names[] = {u"Unknown", u"customers", u"v_orders", u"sales.zdb", u"l_owner", u""};
    for (u16 k = 0; k < 6; ++k) {
        trigger->mKind = k;
        EXPECT_EQ(U(TriggerObjectKindText(*trigger)), kinds[k]);
        EXPECT_EQ(U(TriggerObjectName(*trigger)), names[k]);
    }
}

TEST(TableOrAlias, NameIsTheAliasUnlessEmpty) {
    smart_ptr<I_Table> table(new NamedTable(u"customers"));
    smart_ptr<TableOrAlias> item(new TableOrAlias(table));
    EXPECT_EQ(table->get_RefsCount(), 2u);
    EXPECT_EQ(U(item->get_Name()), u"customers");
    item->put_Alias(String(u"c"));
    EXPECT_EQ(U(item->get_Name()), u"c");
    EXPECT_EQ(item->QueryInterface(iid::I_Table), nullptr);
    EXPECT_EQ(item->QueryInterface(iid::I_Unknown), static_cast<I_Unknown*>(item.get()));
    item = nullptr;
    EXPECT_EQ(table->get_RefsCount(), 1u);
}

TEST(DumpSortOrder, Names) {
    EXPECT_EQ(String2DumpSortOrder("KSORTED"), kSorted);
    EXPECT_EQ(String2DumpSortOrder("ksorted"), kSorted);
    EXPECT_EQ(String2DumpSortOrder("kSorted "), kSchemaDefined);
    EXPECT_EQ(String2DumpSortOrder(nullptr), kSchemaDefined);
    EXPECT_STREQ(DumpSortOrder2String(kSchemaDefined), "kSchemaDefined");
    EXPECT_STREQ(DumpSortOrder2String(kSorted), "kSorted");
    EXPECT_EQ(DumpSortOrder2String(static_cast<EDumpSortOrder>(5)), nullptr);
}

// Nothing else in this program draws a run stamp.
TEST(RunTimeStamp, CountsFromOne) {
    EXPECT_EQ(GetRunTimeStamp(), 1u);
    EXPECT_EQ(GetRunTimeStamp(), 2u);
}

}  // namespace
}  // namespace brik
